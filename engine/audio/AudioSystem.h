#pragma once
// The world's sound: decodes and caches clips by content path, keeps the sources and the listener,
// and each frame turns their state (volume, pitch, pause, distance from the listener) into what
// the backend plays. One per world, created on first use; it holds the listener's global volume
// and pause, which therefore survive scene changes.
//
// Backends: a headless world is silent (nothing is heard, everything is timed, so tests and
// scripts can ask what plays); a windowed one plays through SDL2_mixer, on the dummy driver when
// no device opens, and silently (with a warning) if even that fails.
//
// The frame: the audio clock advances by the real frame time in the input phase (not while the
// listener or the app is paused); positions and volumes are pushed to the backend in the render
// phase, after animation has moved everything. Both run in headless worlds too.

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioListener;
class AudioSource;

class AudioSystem : public Subsystem {
public:
    enum class Output { Automatic, Silent, Mixer };
    // A sound file larger than this is refused unread (the game's longest is well under 1 MB).
    static constexpr size_t kMaxClipFileBytes = size_t{64} << 20;

    // The world's audio, added on first use with the automatic choice of output.
    static AudioSystem& Of(World& world);

    // Automatic: silent when the world is headless, the mixer otherwise.
    explicit AudioSystem(World& world, Output output = Output::Automatic);
    AudioSystem(World& world, std::unique_ptr<AudioBackend> backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    AudioBackend& backend() { return *backend_; }
    std::string_view backendName() const { return backend_->name(); }

    // The clip at a content path, decoded once and then shared. A missing or unreadable file is
    // reported once in the log and gives null every time.
    std::shared_ptr<AudioClip> LoadClip(std::string_view path);

    // The listener's global volume 0..1 and pause; every source obeys them.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    bool paused() const { return paused_; }
    void SetPaused(bool paused);
    // The listener 3D sources are heard from, or null.
    AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.back(); }

    // What is sounding right now, for tests, tools and the console.
    struct VoiceInfo {
        const AudioSource* source = nullptr;
        std::string clip; // content path
        bool oneShot = false;
        AudioVoiceSettings settings; // as last given to the backend
        double time = 0;
    };
    std::vector<VoiceInfo> Voices() const;
    // Whether any voice plays the clip at this content path.
    bool IsClipPlaying(std::string_view path) const;

    void PollInput(World& world) override;
    void Render(World& world) override;

private:
    friend class AudioSource;
    friend class AudioListener;

    struct VoiceMeta {
        AudioSource* source = nullptr;
        std::shared_ptr<AudioClip> clip;
        bool oneShot = false;
        AudioVoiceSettings settings;
    };

    void AddSource(AudioSource& source);
    void RemoveSource(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    AudioVoiceId StartVoice(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale,
                            bool oneShot);
    void StopVoice(AudioVoiceId voice);
    bool VoicePlaying(AudioVoiceId voice) const { return voice != 0 && backend_->IsPlaying(voice); }
    AudioVoiceSettings SettingsFor(AudioSource& source, float volumeScale, bool loop) const;
    // Pushes a source's settings to its voices, forgets ended ones, refreshes what scripts read.
    void Refresh(AudioSource& source);
    void RefreshAll();
    void ChooseBackend(Output output);

    World& world_;
    std::unique_ptr<AudioBackend> backend_;
    double clock_ = 0; // the world's unscaled time at the last advance
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
    std::unordered_map<AudioVoiceId, VoiceMeta> voices_;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    float volume_ = 1;
    bool paused_ = false;
    bool appPaused_ = false;
    int pauseListener_ = 0;
    bool warnedListeners_ = false;
};

} // namespace engine
