/*
 * Each frame turns the stick into a step along the object's own axes and moves the transform
 * directly. Start decides once whether there is a joystick; without one Update does nothing.
 */
#include "game/gameplay/PlayerMovement.h"

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"

namespace zorvik {

void PlayerMovement::Reflect(engine::TypeBuilder<PlayerMovement>& t) {
    t.Field("speed", &PlayerMovement::speed).Field("footstepAudio", &PlayerMovement::footstepAudio);
}

void PlayerMovement::Start() {
    // The stick lives in the device input's on-screen controls; without them there is nothing to follow.
    engine::InputDevices* devices = world().GetSubsystem<engine::InputDevices>();
    joystick = devices && devices->touchLayout().enabled ? devices : nullptr;
}

void PlayerMovement::Update() {
    if (!joystick) return;
    engine::Vec2 stick = world().input().GetJoystick();
    // Scaled by frame time, so the pace does not hang on the frame rate: speed 5 over 0.02 s gives
    // 0.1, and a half-pushed stick moves 0.05.
    float step = speed * world().time().deltaTime();
    engine::Vec3 local{stick.x * step, 0, stick.y * step};
    transform().Translate(transform().TransformDirection(local));

    engine::AudioSource* steps = footstepAudio.Get();
    if (!steps) return;
    if (stick.Length() > kFootstepThreshold) {
        if (!steps->isPlaying()) steps->Play();
    } else {
        steps->Stop();
    }
}

} // namespace zorvik
