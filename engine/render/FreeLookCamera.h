#pragma once
// Walk and look for the sample room: turns its object by the look axes ("Mouse X", "Mouse Y")
// and walks it level by the movement axes ("Horizontal", "Vertical"), faster while LeftShift is
// held. The input layer feeds those from keyboard, mouse, gamepad or touch.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class FreeLookCamera : public Component {
public:
    float moveSpeed = 2.5f; // metres per second
    float sprintMultiplier = 2;
    float lookSensitivity = 2; // degrees per unit of look axis
    float maxPitch = 85;       // degrees up or down
    bool lockCursor = true;    // asks the input layer to lock the cursor when it starts
    // When the two corners differ, the walk stays inside this box (the room's walls).
    Vec3 boundsMin;
    Vec3 boundsMax;

    static void Reflect(TypeBuilder<FreeLookCamera>& t) {
        t.Field("moveSpeed", &FreeLookCamera::moveSpeed)
            .Field("sprintMultiplier", &FreeLookCamera::sprintMultiplier)
            .Field("lookSensitivity", &FreeLookCamera::lookSensitivity)
            .Field("maxPitch", &FreeLookCamera::maxPitch)
            .Field("lockCursor", &FreeLookCamera::lockCursor)
            .Field("boundsMin", &FreeLookCamera::boundsMin)
            .Field("boundsMax", &FreeLookCamera::boundsMax);
    }

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }

protected:
    void Start() override;
    void Update() override;

private:
    float yaw_ = 0;
    float pitch_ = 0;
};

} // namespace engine
