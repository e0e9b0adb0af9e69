#pragma once
// A sound emitter on an object: one clip played (and maybe looped) at a time, plus any number of
// overlapping one-shots. Heard in 2D, or in 3D from the world's audio listener (spatialBlend).
// The sound stops when the component is disabled, its object deactivated or destroyed.
//
// Time: sounds run on real (unscaled) time, so slow motion does not stretch them; pausing the
// listener (or the app) holds them. A non-looping clip ends after length / pitch seconds.

#include "engine/audio/AudioBackend.h"
#include "engine/audio/SpatialAudio.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
class AudioSystem;

class AudioSource : public Component {
public:
    std::string clip; // content path, "sounds/door-open.wav"; empty plays nothing
    float volume = 1; // 0..1
    float pitch = 1;  // 0.1..4; a change takes effect at the next Play
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true; // plays `clip` each time the component becomes enabled and active
    float spatialBlend = 0;  // 0 = 2D .. 1 = 3D
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    float minDistance = 1;
    float maxDistance = 500;

    // Starts `clip` from the beginning (a playing or paused one restarts). Ignored, with a
    // warning, while the component is disabled or its object inactive.
    void Play();
    // Stops `clip`; one-shots play on.
    void Stop();
    // Holds `clip` and the one-shots where they are; UnPause goes on from there.
    void Pause();
    void UnPause();
    // `clip` is sounding (not paused, not ended, not stopped). One-shots do not count.
    bool isPlaying() const;
    // How many Play and PlayOneShot calls started a sound since the source was created.
    int playCount() const { return playCount_; }
    bool isPaused() const { return paused_; }
    // Seconds into `clip`, 0 when it does not play.
    double time() const;

    // Plays a clip once over whatever plays, at volume x volumeScale; Stop does not end it.
    void PlayOneShot(const std::string& clipPath);
    void PlayOneShot(const std::string& clipPath, float volumeScale);
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
    int oneShotsPlaying() const;

    static void Reflect(TypeBuilder<AudioSource>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    struct OneShot {
        AudioVoiceId voice = 0;
        float volumeScale = 1;
    };
    AudioSystem* System() const; // null when the world has no audio yet
    void StopAll();

    AudioVoiceId voice_ = 0;
    bool paused_ = false;
    std::vector<OneShot> oneShots_;
    bool warnedPitch_ = false;
    // Refreshed every frame for scripts and the console to read; writing them changes nothing.
    bool playingNow_ = false;
    int playCount_ = 0; // Play and PlayOneShot calls that started a sound
};

} // namespace engine
