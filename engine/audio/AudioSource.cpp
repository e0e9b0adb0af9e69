/*
 * Turns play, pause and stop requests into voices of the world's AudioSystem. The source keeps
 * only voice ids, one in voice_ for its clip and one for each entry of oneShots_, where 0 means no
 * voice. Enabling registers it with the system, whose refresh then pushes settings to those voices
 * and drops the ids of ended ones. Starting a sound needs an active, enabled component.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

// PlayOneShot is overloaded, so the cast picks the form that takes only a path and plays at scale
// 1.
void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("mute", &AudioSource::mute)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("rolloffMode", &AudioSource::rolloffMode)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Field("isPlaying", &AudioSource::playingNow_)
        .Field("playCount", &AudioSource::playCount_)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause)
        .Operation("PlayOneShot", static_cast<void (AudioSource::*)(const std::string&)>(&AudioSource::PlayOneShot));
}

AudioSystem* AudioSource::System() const { return world().GetSubsystem<AudioSystem>(); }

void AudioSource::Awake() {
    // What scripts read is ours to keep, whatever a scene file or a copied template said.
    playingNow_ = false;
    playCount_ = 0;
}

void AudioSource::OnEnable() {
    AudioSystem::Of(world()).AddSource(*this);
    if (playOnAwake && !clip.empty()) Play();
}

void AudioSource::OnDisable() {
    // Stopped before leaving the system: its refresh reaches registered sources only, and a
    // voice's record points back at its source.
    StopAll();
    if (AudioSystem* system = System()) system->RemoveSource(*this);
}

void AudioSource::StopAll() {
    AudioSystem* system = System();
    if (!system) return;
    system->StopVoice(voice_);
    voice_ = 0;
    paused_ = false;
    for (const OneShot& o : oneShots_) system->StopVoice(o.voice);
    oneShots_.clear();
    playingNow_ = false;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        world().log().Warning("audio: cannot play the disabled audio source on '" + name() + "'");
        return;
    }
    AudioSystem& system = AudioSystem::Of(world());
    // The old voice goes first, which also frees its channel for the new one. If the clip then
    // fails to load, the source is left stopped and playCount_ unchanged.
    system.StopVoice(voice_);
    voice_ = 0;
    paused_ = false;
    std::shared_ptr<AudioClip> c = system.LoadClip(clip);
    if (c) {
        voice_ = system.StartVoice(*this, c, 1, false);
        if (voice_ != 0) ++playCount_;
    }
    playingNow_ = isPlaying();
}

void AudioSource::Stop() {
    if (AudioSystem* system = System()) system->StopVoice(voice_);
    voice_ = 0;
    // The pause is shared with the one-shots, so held ones go on at the next refresh.
    paused_ = false;
    playingNow_ = false;
}

void AudioSource::Pause() {
    paused_ = true;
    if (AudioSystem* system = System()) system->Refresh(*this);
}

void AudioSource::UnPause() {
    paused_ = false;
    if (AudioSystem* system = System()) system->Refresh(*this);
}

bool AudioSource::isPlaying() const {
    AudioSystem* system = System();
    // Looks at the source's own pause only; a listener or app pause does not count here.
    return system && !paused_ && system->VoicePlaying(voice_);
}

double AudioSource::time() const {
    AudioSystem* system = System();
    // Unlike isPlaying, this ignores paused_, so a paused clip still reports its position.
    return system && system->VoicePlaying(voice_) ? system->backend().Position(voice_) : 0.0;
}

void AudioSource::PlayOneShot(const std::string& clipPath) { PlayOneShot(clipPath, 1.0f); }

void AudioSource::PlayOneShot(const std::string& clipPath, float volumeScale) {
    if (clipPath.empty()) {
        world().log().Warning("audio: PlayOneShot on '" + name() + "' without a clip");
        return;
    }
    // Checked before loading, so a disabled source does not read and decode a file for nothing.
    if (!isActiveAndEnabled()) {
        world().log().Warning("audio: cannot play a one-shot on the disabled audio source on '" + name() + "'");
        return;
    }
    PlayOneShot(AudioSystem::Of(world()).LoadClip(clipPath), volumeScale);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShotClip, float volumeScale) {
    if (!oneShotClip) return; // a clip that failed to load has been reported already
    if (!isActiveAndEnabled()) {
        world().log().Warning("audio: cannot play a one-shot on the disabled audio source on '" + name() + "'");
        return;
    }
    AudioSystem& system = AudioSystem::Of(world());
    AudioVoiceId id = system.StartVoice(*this, oneShotClip, volumeScale, true);
    if (id == 0) return;
    // The scale is kept with the id because each refresh works the gain out again from it.
    oneShots_.push_back({id, volumeScale});
    ++playCount_;
}

int AudioSource::oneShotsPlaying() const {
    AudioSystem* system = System();
    if (!system) return 0;
    int n = 0;
    // Ended one-shots stay in the list until the next refresh, so each voice is asked.
    for (const OneShot& o : oneShots_) n += system->VoicePlaying(o.voice) ? 1 : 0;
    return n;
}

} // namespace engine
