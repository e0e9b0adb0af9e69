/*
 * Maps the state of a world's sources and listener to backend voices. StartVoice records a voice
 * in voices_ under the id the backend gave, Refresh updates it, and StopVoice or a Refresh that
 * finds it ended drops it. PollInput moves the backend's clock on, and Render recomputes the
 * settings of the registered sources; volume and pause changes refresh at once. Sources hold ids
 * while the system holds the records, so both must be cleared together.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/SilentAudioBackend.h"
#include "engine/audio/SpatialAudio.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Creates the system when there is none. Code that must not create one, such as a component being
// disabled, calls GetSubsystem and accepts null.
AudioSystem& AudioSystem::Of(World& world) {
    if (auto* system = world.GetSubsystem<AudioSystem>()) return *system;
    return world.AddSubsystem(std::make_unique<AudioSystem>(world));
}

// The clock starts at the world's current time, so the first advance covers only the time since
// the system was made, not the world's whole age.
AudioSystem::AudioSystem(World& world, Output output) : world_(world), clock_(world.time().unscaledTime()) {
    ChooseBackend(output);
    pauseListener_ = world_.application().AddPauseListener([this](bool paused) {
        appPaused_ = paused;
        RefreshAll();
    });
    // The callback above brings later changes; this covers an app that is already paused.
    appPaused_ = world_.application().IsPaused();
}

AudioSystem::AudioSystem(World& world, std::unique_ptr<AudioBackend> backend)
    : world_(world), backend_(std::move(backend)), clock_(world.time().unscaledTime()) {
    // A null backend falls back to the automatic choice, so backend_ is set after either
    // constructor.
    if (!backend_) ChooseBackend(Output::Automatic);
    pauseListener_ = world_.application().AddPauseListener([this](bool paused) {
        appPaused_ = paused;
        RefreshAll();
    });
    appPaused_ = world_.application().IsPaused();
}

AudioSystem::~AudioSystem() {
    // The callback captures this, so it must be gone before the object is.
    world_.application().RemovePauseListener(pauseListener_);
    // Sources outlive us only in a world torn down out of order; they must not reach back.
    for (AudioSource* s : sources_) {
        s->voice_ = 0;
        s->oneShots_.clear();
    }
    // Goes straight to the backend, because StopVoice would erase from the map being walked.
    for (const auto& [id, meta] : voices_) backend_->Stop(id);
    voices_.clear();
    clips_.clear();
}

// Leaves backend_ set on every path: a mixer that cannot be created falls through to the silent
// backend.
void AudioSystem::ChooseBackend(Output output) {
    if (output == Output::Automatic) output = world_.options().headless ? Output::Silent : Output::Mixer;
    if (output == Output::Mixer) {
        std::string error;
        backend_ = MixerAudioBackend::Create(world_.log(), error);
        if (backend_) return;
        world_.log().Warning("audio: " + error + "; the game runs without sound");
    }
    backend_ = std::make_unique<SilentAudioBackend>();
}

// ---- clips ------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> AudioSystem::LoadClip(std::string_view path) {
    if (path.empty()) return nullptr;
    std::string key(path);
    // A remembered failure is found here as a null clip and returned without reading the file
    // again.
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    std::shared_ptr<AudioClip> clip;
    std::string why;
    std::optional<std::string> bytes = world_.assets().Read(path, kMaxClipFileBytes, why);
    if (!bytes) {
        if (!world_.assets().Exists(path))
            world_.log().Warning("audio: clip '" + key + "' not found (" + world_.assets().Describe(path) + ")");
        else
            world_.log().Warning("audio: clip '" + key + "' cannot be read (" + world_.assets().Describe(path) + ": " +
                                 why + ")");
    } else {
        std::string error;
        clip = backend_->Decode(key, *bytes, error);
        if (!clip) world_.log().Warning("audio: clip '" + key + "' cannot be played: " + error);
    }
    clips_[key] = clip; // a failure is remembered too, so it is reported once
    return clip;
}

// ---- listener ---------------------------------------------------------------------------------

void AudioSystem::SetVolume(float volume) {
    // NaN and infinity leave the old volume in force, so neither reaches the gain of every source.
    if (!std::isfinite(volume)) {
        world_.log().Warning("audio: listener volume is not a number; keeping " + std::to_string(volume_));
        return;
    }
    volume_ = Clamp01(volume);
    RefreshAll();
}

void AudioSystem::SetPaused(bool paused) {
    paused_ = paused;
    RefreshAll();
}

void AudioSystem::AddListener(AudioListener& listener) {
    // Erasing first moves a listener that is added again to the end, so the last entry is the one
    // enabled last and none is listed twice.
    std::erase(listeners_, &listener);
    listeners_.push_back(&listener);
    if (listeners_.size() > 1 && !warnedListeners_) {
        warnedListeners_ = true;
        world_.log().Warning("audio: " + std::to_string(listeners_.size()) +
                             " audio listeners are enabled; the one enabled last hears");
    }
}

// When the hearing listener leaves, the one enabled before it, if still listed, hears again.
void AudioSystem::RemoveListener(AudioListener& listener) { std::erase(listeners_, &listener); }

// ---- sources and voices -----------------------------------------------------------------------

void AudioSystem::AddSource(AudioSource& source) {
    if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::RemoveSource(AudioSource& source) { std::erase(sources_, &source); }

// Gain is source volume x scale x listener volume x distance gain: 0.5 x 1 x 0.8 x 0.5 gives 0.2.
// Without a listener the distance gain stays 1 and the pan keeps its default.
AudioVoiceSettings AudioSystem::SettingsFor(AudioSource& source, float volumeScale, bool loop) const {
    AudioVoiceSettings s;
    float spatialGain = 1;
    if (AudioListener* l = listener()) {
        SpatialSettings spatial{source.spatialBlend, source.rolloffMode, source.minDistance, source.maxDistance};
        const Transform& at = l->transform();
        SpatialResult r = Spatialize(spatial, at.position(), at.right(), source.transform().position());
        spatialGain = r.gain;
        s.pan = r.pan;
    }
    float sourceVolume = std::isfinite(source.volume) ? Clamp01(source.volume) : 0.0f;
    // The scale may exceed 1, as only the product is clamped: volume 0.25 with scale 2 gives 0.5,
    // and volume 0.5 with scale 3 would give 1.5 and is held at 1.
    float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 0.0f;
    s.gain = source.mute ? 0.0f : Clamp01(sourceVolume * scale * volume_ * spatialGain);
    float pitch = source.pitch;
    if (!std::isfinite(pitch) || pitch < 0.1f || pitch > 4.0f) {
        // The warning comes once per source, but the correction applies on each call: pitch 8
        // plays at 4, and NaN at 1.
        if (!source.warnedPitch_) {
            source.warnedPitch_ = true;
            world_.log().Warning("audio: pitch " + std::to_string(pitch) + " of the audio source on '" + source.name() +
                                 "' is outside 0.1..4; playing at " +
                                 std::to_string(std::isfinite(pitch) ? std::clamp(pitch, 0.1f, 4.0f) : 1.0f));
        }
        pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.1f, 4.0f) : 1.0f;
    }
    s.pitch = pitch;
    s.loop = loop;
    // The three pauses are independent, so lifting one leaves the voice held while another is on.
    s.paused = source.paused_ || paused_ || appPaused_;
    return s;
}

AudioVoiceId AudioSystem::StartVoice(AudioSource& source, const std::shared_ptr<AudioClip>& clip, float volumeScale,
                                     bool oneShot) {
    AudioVoiceSettings settings = SettingsFor(source, volumeScale, oneShot ? false : source.loop);
    AudioVoiceId id = backend_->Start(clip, settings);
    if (id == 0) {
        world_.log().Info("audio: no free channel for '" + clip->path() + "'; it is not heard");
        return 0;
    }
    // The record shares ownership of the clip and keeps the starting settings, whose loop and
    // pitch Refresh reuses.
    voices_[id] = VoiceMeta{&source, clip, oneShot, settings};
    return id;
}

// Drops the voice and its record but not the source's copy of the id, which the caller must clear.
// An id of 0 is ignored.
void AudioSystem::StopVoice(AudioVoiceId voice) {
    if (voice == 0) return;
    backend_->Stop(voice);
    voices_.erase(voice);
}

void AudioSystem::Refresh(AudioSource& source) {
    auto push = [&](AudioVoiceId id, float volumeScale) {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        // Loop comes from the voice's record and not from the source, so changing the source's
        // loop field does not affect a voice already playing.
        AudioVoiceSettings s = SettingsFor(source, volumeScale, it->second.settings.loop);
        s.pitch = it->second.settings.pitch; // pitch and loop hold from the start, as the mixer plays them
        it->second.settings = s;
        backend_->Apply(id, s);
    };
    if (source.voice_ != 0 && !VoicePlaying(source.voice_)) {
        voices_.erase(source.voice_);
        source.voice_ = 0;
        source.paused_ = false;
    }
    if (source.voice_ != 0) push(source.voice_, 1);
    // Ended one-shots leave both the source's list and voices_, so neither grows with every sound
    // played.
    std::erase_if(source.oneShots_, [this](const AudioSource::OneShot& o) {
        if (VoicePlaying(o.voice)) return false;
        voices_.erase(o.voice);
        return true;
    });
    for (const AudioSource::OneShot& o : source.oneShots_) push(o.voice, o.volumeScale);
    source.playingNow_ = source.isPlaying();
}

void AudioSystem::RefreshAll() {
    for (AudioSource* s : sources_) Refresh(*s);
}

std::vector<AudioSystem::VoiceInfo> AudioSystem::Voices() const {
    std::vector<VoiceInfo> out;
    for (const auto& [id, meta] : voices_) {
        // Voices that ended since the last refresh are still recorded, so the backend is asked
        // about each.
        if (!VoicePlaying(id)) continue;
        out.push_back({meta.source, meta.clip->path(), meta.oneShot, meta.settings, backend_->Position(id)});
    }
    return out;
}

bool AudioSystem::IsClipPlaying(std::string_view path) const {
    for (const auto& [id, meta] : voices_)
        if (meta.clip->path() == path && VoicePlaying(id)) return true;
    return false;
}

// ---- the frame --------------------------------------------------------------------------------

void AudioSystem::PollInput(World& world) {
    // From the double clock: float frame times would add up short of a clip's exact length.
    double now = world.time().unscaledTime();
    double elapsed = now - clock_;
    // Moved on even while paused, so the pause is not handed over afterwards: paused from 10 s to
    // 15 s, a next frame at 15.02 s advances 0.02 s and not 5.02.
    clock_ = now;
    if (paused_ || appPaused_) return;
    backend_->Advance(elapsed);
}

// Because every registered source is recomputed here, writing a public field such as volume or
// mute is enough to change what is heard.
void AudioSystem::Render(World&) { RefreshAll(); }

} // namespace engine
