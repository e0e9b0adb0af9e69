#pragma once
// Where sound goes: the SDL2_mixer device, or nowhere (the silent backend of headless runs, which
// still keeps time so that what plays and for how long can be asked). The audio system talks to
// a backend in voices: one playing instance of a clip, with its gain, pan, pitch, loop and pause.

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

using AudioVoiceId = uint64_t; // 0 is no voice

struct AudioVoiceSettings {
    float gain = 1;  // 0..1, everything included (source volume, listener volume, distance)
    float pan = 0;   // -1 left .. 1 right
    float pitch = 1; // playback speed; a clip lasts length / pitch
    bool loop = false;
    bool paused = false;
};

// Where a voice is in its clip, kept from the audio clock: pitch p moves p clip seconds per second.
struct AudioVoiceTime {
    double elapsed = 0; // clip seconds played, not wrapped

    void Advance(double seconds, const AudioVoiceSettings& s) {
        if (!s.paused && seconds > 0) elapsed += seconds * s.pitch;
    }
    // A microsecond of slack absorbs the rounding of summed frame times.
    bool Ended(double length, bool loop) const { return !loop && elapsed >= length - 1e-6; }
    double Position(double length, bool loop) const;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;

    // The clip for a file's bytes; null, with `error` saying why, when they are no playable sound.
    virtual std::shared_ptr<AudioClip> Decode(const std::string& path, std::string_view bytes, std::string& error) = 0;
    // A new voice, or 0 when it cannot sound now (every channel busy).
    virtual AudioVoiceId Start(const std::shared_ptr<AudioClip>& clip, const AudioVoiceSettings& settings) = 0;
    virtual void Apply(AudioVoiceId voice, const AudioVoiceSettings& settings) = 0;
    virtual void Stop(AudioVoiceId voice) = 0;
    // Until it ends or is stopped; a paused voice still counts.
    virtual bool IsPlaying(AudioVoiceId voice) const = 0;
    // Seconds into the clip (a looping voice wraps around).
    virtual double Position(AudioVoiceId voice) const = 0;
    // Real time passing for the audio clock (not called while the listener is paused).
    virtual void Advance(double seconds) = 0;
};

} // namespace engine
