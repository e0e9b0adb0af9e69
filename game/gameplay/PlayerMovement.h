#pragma once
// A simple mover: walks its object in its own local axes from the on-screen joystick, playing
// footsteps while the stick is pushed. Does nothing when the scene has no touch joystick.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace engine {
class InputDevices;
}

namespace zorvik {

class PlayerMovement : public engine::Component {
public:
    float speed = 5.0f;
    engine::Ref<engine::AudioSource> footstepAudio;
    // The touch controls the stick belongs to: the world's device input with its on-screen
    // controls on, found in the first frame.
    engine::InputDevices* joystick = nullptr;

    // Stick length above which the footsteps sound.
    static constexpr float kFootstepThreshold = 0.1f;

    static void Reflect(engine::TypeBuilder<PlayerMovement>& t);

protected:
    void Start() override;
    void Update() override;
};

} // namespace zorvik
