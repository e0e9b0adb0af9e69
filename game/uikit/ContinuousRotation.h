#pragma once
// A constant spinner for scene dressing: turns the other way to a positive angle about its local Z axis, at
// rotationSpeed degrees per second of game time (a paused game stops it).

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class ContinuousRotation : public engine::Component {
public:
    float rotationSpeed = 50; // degrees per second

    static void Reflect(engine::TypeBuilder<ContinuousRotation>& t);

protected:
    void Update() override;
};

} // namespace zorvik
