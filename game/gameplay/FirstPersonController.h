#pragma once
// The player's first-person body: look, zoom, sprint, jump, crouch and head bob.
// (Skeleton: the movement switches other components write; the controller itself follows.)
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class FirstPersonController : public engine::Component {
public:
    // Written by respawn, hiding, bed hiding and the pipe escape to take movement or look away.
    bool playerCanMove = true;
    bool cameraCanMove = true;

    static void Reflect(engine::TypeBuilder<FirstPersonController>& t) {
        t.Field("playerCanMove", &FirstPersonController::playerCanMove).Field("cameraCanMove", &FirstPersonController::cameraCanMove);
    }
};

} // namespace zorvik
