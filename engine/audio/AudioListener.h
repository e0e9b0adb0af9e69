#pragma once
// Where the world hears from (usually on the camera): 3D sources are attenuated by their distance
// from its object and panned by its right vector. With several enabled, the one enabled last
// hears; with none, 3D sources are heard as 2D. The global volume and pause live in the world's
// AudioSystem; the operations here forward to it so scenes and scripts can reach them.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class AudioListener : public Component {
public:
    // The world's listener volume, 0..1 (every source is multiplied by it).
    void SetVolume(float volume);
    // Holds every sound of the world where it is, or lets them go on.
    void SetPause(bool paused);

    static void Reflect(TypeBuilder<AudioListener>& t) {
        t.Operation("SetVolume", &AudioListener::SetVolume).Operation("SetPause", &AudioListener::SetPause);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace engine
