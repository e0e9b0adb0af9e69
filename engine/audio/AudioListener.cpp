/*
 * Registers the listener with its world's AudioSystem while enabled and hands volume and pause on
 * to it.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace engine {

void AudioListener::SetVolume(float volume) { AudioSystem::Of(world()).SetVolume(volume); }

void AudioListener::SetPause(bool paused) { AudioSystem::Of(world()).SetPaused(paused); }

void AudioListener::OnEnable() { AudioSystem::Of(world()).AddListener(*this); }

void AudioListener::OnDisable() {
    // Looks the system up without creating one, so disabling never adds audio.
    if (auto* system = world().GetSubsystem<AudioSystem>()) system->RemoveListener(*this);
}

} // namespace engine
