#pragma once
// Registers the audio components (AudioSource, AudioListener) for scene files, copies and the
// scenario console. Safe to call more than once.

namespace engine {

void RegisterAudioTypes();

} // namespace engine
