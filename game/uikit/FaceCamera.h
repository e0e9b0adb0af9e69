#pragma once
// A billboard for flat signs and sprites: after every other per-frame step it turns its object
// to look the same way as the main camera, so its front shows without tilting towards the
// camera's position. Without a main camera it leaves the object alone.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class FaceCamera : public engine::Component {
public:
    static void Reflect(engine::TypeBuilder<FaceCamera>& t);

protected:
    void LateUpdate() override;
};

} // namespace zorvik
