#pragma once
// The backend that makes sound: SDL2_mixer channels, one per voice. Opens the real audio device,
// or the dummy driver when there is none (a build machine, a container), so the game never fails
// for want of speakers. The device is shared by every world in the process and closes with the
// last backend and clip that uses it.
//
// Pitch is applied when a voice starts (the clip is resampled once per pitch and kept); a pitch
// change while a voice plays takes effect at its next start.

#include "engine/audio/AudioBackend.h"
#include "engine/core/Log.h"

#include <memory>
#include <string>
#include <unordered_map>

struct Mix_Chunk;

namespace engine {

namespace detail {
class MixerDevice;
}

class MixerAudioBackend final : public AudioBackend {
public:
    // Null, with `error` saying why, when neither the device nor the dummy driver opens.
    static std::unique_ptr<MixerAudioBackend> Create(Log& log, std::string& error);
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    std::string_view name() const override { return "mixer"; }
    // The SDL audio driver in use ("pulseaudio", "alsa", "dummy", ...).
    const std::string& driver() const;

    std::shared_ptr<AudioClip> Decode(const std::string& path, std::string_view bytes, std::string& error) override;
    AudioVoiceId Start(const std::shared_ptr<AudioClip>& clip, const AudioVoiceSettings& settings) override;
    void Apply(AudioVoiceId voice, const AudioVoiceSettings& settings) override;
    void Stop(AudioVoiceId voice) override;
    bool IsPlaying(AudioVoiceId voice) const override;
    double Position(AudioVoiceId voice) const override;
    void Advance(double seconds) override;

private:
    explicit MixerAudioBackend(std::shared_ptr<detail::MixerDevice> device);
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        int channel = -1;
        int volume = -1; // as last given to the mixer, 0..128
        int left = -1, right = -1;
        bool paused = false;
        AudioVoiceSettings settings;
        AudioVoiceTime time;
    };
    void Push(Voice& voice, const AudioVoiceSettings& settings);
    bool Owns(AudioVoiceId id, const Voice& voice) const;

    std::shared_ptr<detail::MixerDevice> device_;
    std::unordered_map<AudioVoiceId, Voice> voices_;
    AudioVoiceId nextId_ = 1;
};

} // namespace engine
