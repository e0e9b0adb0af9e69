#pragma once
// The backend of headless runs: no device, no sound, but every voice is kept with its settings
// and timed from the clip's length, loop and pitch, so tests and scripts can ask what plays.

#include "engine/audio/AudioBackend.h"

#include <unordered_map>

namespace engine {

class SilentAudioBackend final : public AudioBackend {
public:
    std::string_view name() const override { return "silent"; }
    // Reads only the file's headers (WAV or Ogg) for the clip's length.
    std::shared_ptr<AudioClip> Decode(const std::string& path, std::string_view bytes, std::string& error) override;
    AudioVoiceId Start(const std::shared_ptr<AudioClip>& clip, const AudioVoiceSettings& settings) override;
    void Apply(AudioVoiceId voice, const AudioVoiceSettings& settings) override;
    void Stop(AudioVoiceId voice) override;
    bool IsPlaying(AudioVoiceId voice) const override;
    double Position(AudioVoiceId voice) const override;
    void Advance(double seconds) override;

    // The settings a voice was last given, or null once it ended.
    const AudioVoiceSettings* SettingsOf(AudioVoiceId voice) const;
    int voiceCount() const { return static_cast<int>(voices_.size()); }

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        AudioVoiceSettings settings;
        AudioVoiceTime time;
    };
    std::unordered_map<AudioVoiceId, Voice> voices_;
    AudioVoiceId nextId_ = 1;
};

} // namespace engine
