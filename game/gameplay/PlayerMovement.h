#pragma once
// A simple mover: walks its object from the on-screen joystick, with footsteps. (Skeleton.)
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class PlayerMovement : public engine::Component {
public:
    float speed = 5.0f;

    static void Reflect(engine::TypeBuilder<PlayerMovement>& t) { t.Field("speed", &PlayerMovement::speed); }
};

} // namespace zorvik
