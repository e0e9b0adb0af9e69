#pragma once
// A one-way switch: whenever its object becomes active it hides Obj (when set). Hiding its own
// object again does not bring Obj back.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {
class GameObject;
}

namespace zorvik {

class Off_OBj : public engine::Component {
public:
    engine::Ref<engine::GameObject> Obj; // optional

    static void Reflect(engine::TypeBuilder<Off_OBj>& t);

protected:
    void OnEnable() override;
};

} // namespace zorvik
