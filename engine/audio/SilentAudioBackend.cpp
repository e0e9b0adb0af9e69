/*
 * Keeps a table of voices and a clock for each, and plays nothing. Start puts a voice in the table
 * under a fresh id, Apply replaces its settings, and Stop or the end of its clip in Advance takes
 * it out. Being in the table is therefore what counts as playing, and calls with an id that has
 * gone do nothing or return an empty answer.
 */
#include "engine/audio/SilentAudioBackend.h"

#include "engine/audio/AudioFileInfo.h"

#include <vector>

namespace engine {

std::shared_ptr<AudioClip> SilentAudioBackend::Decode(const std::string& path, std::string_view bytes,
                                                      std::string& error) {
    std::optional<AudioFileInfo> info = AudioFileInfo::Probe(bytes, error);
    if (!info) return nullptr;
    return std::make_shared<AudioClip>(path, info->length, info->sampleRate, info->channels);
}

AudioVoiceId SilentAudioBackend::Start(const std::shared_ptr<AudioClip>& clip, const AudioVoiceSettings& settings) {
    // 0 means no voice: nextId_ starts at 1.
    if (!clip) return 0;
    AudioVoiceId id = nextId_++;
    voices_[id] = Voice{clip, settings, {}};
    return id;
}

void SilentAudioBackend::Apply(AudioVoiceId voice, const AudioVoiceSettings& settings) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.settings = settings;
}

void SilentAudioBackend::Stop(AudioVoiceId voice) { voices_.erase(voice); }

bool SilentAudioBackend::IsPlaying(AudioVoiceId voice) const { return voices_.contains(voice); }

double SilentAudioBackend::Position(AudioVoiceId voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return 0;
    return it->second.time.Position(it->second.clip->length(), it->second.settings.loop);
}

void SilentAudioBackend::Advance(double seconds) {
    // Ended voices are collected first, because erasing one inside the loop would invalidate the
    // iterator it runs on.
    std::vector<AudioVoiceId> ended;
    for (auto& [id, v] : voices_) {
        v.time.Advance(seconds, v.settings);
        if (v.time.Ended(v.clip->length(), v.settings.loop)) ended.push_back(id);
    }
    for (AudioVoiceId id : ended) voices_.erase(id);
}

// The pointer leads into the table, so it must not be kept past the Stop or Advance that removes
// the voice.
const AudioVoiceSettings* SilentAudioBackend::SettingsOf(AudioVoiceId voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second.settings;
}

} // namespace engine
