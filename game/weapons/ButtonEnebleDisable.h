#pragma once
// Sits on the gun object and shows the on-screen fire button exactly while the gun is active.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class ButtonEnebleDisable : public engine::Component {
public:
    // Optional: the on-screen fire button.
    engine::Ref<engine::GameObject> FireButton;

    static void Reflect(engine::TypeBuilder<ButtonEnebleDisable>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetButtonShown(bool shown);
};

} // namespace zorvik
