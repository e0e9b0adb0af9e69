/*
 * Plays one clip at a time on an object and its children. The clips are loaded and bound on the
 * first lookup, into entries that share one binding and one pose. Play picks an entry and rewinds
 * the clock; each Evaluate then moves the clock, samples the clip into the pose, writes the pose
 * out and sends the events passed on the way. The component is registered with the world's
 * AnimationSystem only while enabled.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/SendAnimationEvent.h"
#include "engine/core/World.h"

#include <algorithm>

namespace engine {

void Animation::Reflect(TypeBuilder<Animation>& t) {
    t.Field("clips", &Animation::clips)
        .Field("clip", &Animation::clip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Operation("Play", &Animation::PlayByName) // an empty name plays the default clip
        .Operation("Stop", &Animation::StopAll);
}

// Returns the index of the entry for this path, or -1 with nothing added when the clip does not
// load. A path already present gives its old index, so a default clip that is also in the list is
// bound once.
int Animation::AddEntry(std::string_view path) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == path) return static_cast<int>(i);
    Entry e;
    e.path = std::string(path);
    e.clip = AnimationSystem::Of(world()).LoadClip(path);
    if (!e.clip) return -1;
    std::vector<std::string> missing;
    e.map = binding_.Bind(*e.clip, transform(), missing);
    // A missing child only warns; the clip is still added and plays on what was found.
    for (const std::string& m : missing)
        world().log().Warning("Animation on '" + name() + "': clip '" + e.clip->name + "' animates '" + m +
                              "', which is not a child of '" + name() + "'");
    entries_.push_back(std::move(e));
    // Binding another clip can add channels, so the shared pose is resized to fit before anything
    // samples into it.
    pose_.Resize(binding_.channelCount());
    return static_cast<int>(entries_.size()) - 1;
}

void Animation::EnsureLoaded() const {
    if (loaded_) return;
    // Set before loading, so a clip that fails is not tried again on every lookup.
    loaded_ = true;
    for (const std::string& path : clips) AddEntry(path);
    if (!clip.empty()) AddEntry(clip);
}

// Names are searched through all entries before paths, so a clip's name wins over another entry's
// equal path. Among equal names the first entry wins.
int Animation::Find(std::string_view clipName) const {
    EnsureLoaded();
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].clip->name == clipName) return static_cast<int>(i);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == clipName) return static_cast<int>(i);
    return -1;
}

bool Animation::AddClip(std::string_view path) {
    EnsureLoaded();
    return AddEntry(path) >= 0;
}

bool Animation::HasClip(std::string_view clipName) const { return Find(clipName) >= 0; }

const AnimationClip* Animation::GetClip(std::string_view clipName) const {
    int i = Find(clipName);
    if (i < 0) {
        // The prefix keeps clip names apart from other keys: a clip called "default" becomes
        // "clip:default" and does not silence the warning in Play().
        if (warned_.First("clip:" + std::string(clipName)))
            world().log().Warning("Animation on '" + name() + "': no such clip '" + std::string(clipName) + "'");
        return nullptr;
    }
    return entries_[static_cast<size_t>(i)].clip.get();
}

float Animation::GetClipLength(std::string_view clipName) const {
    const AnimationClip* c = GetClip(clipName);
    return c ? c->length : 0.0f;
}

bool Animation::Play() {
    if (clip.empty()) {
        if (warned_.First("default")) world().log().Warning("Animation on '" + name() + "': no default clip to play");
        return false;
    }
    return Play(clip);
}

bool Animation::Play(std::string_view clipName) {
    int i = Find(clipName);
    if (i < 0) {
        GetClip(clipName); // the warning
        return false;
    }
    // Reached only when the clip was found; a failed request leaves the current clip playing.
    current_ = i;
    playing_ = true;
    time_ = 0;
    requested_ = true;
    // Evaluate compares this with the current frame to decide whether the first step counts.
    requestFrame_ = world().frameCount();
    return true;
}

// Writes no pose, so the object stays as the last Evaluate left it.
void Animation::Stop() {
    playing_ = false;
    time_ = 0;
}

void Animation::Stop(std::string_view clipName) {
    if (IsPlaying(clipName)) Stop();
}

bool Animation::IsPlaying(std::string_view clipName) const {
    if (!playing_ || current_ < 0) return false;
    const Entry& e = entries_[static_cast<size_t>(current_)];
    return e.clip->name == clipName || e.path == clipName;
}

bool Animation::isPlaying() const { return playing_; }

void Animation::Start() {
    if (playAutomatically && !clip.empty()) Play();
}

void Animation::OnEnable() {
    AnimationSystem::Of(world()).Add(*this);
    // On the first enable Start does the playing; this covers later enables, which begin the clip
    // again from 0.
    if (HasStarted() && playAutomatically && !clip.empty()) Play();
}

void Animation::OnDisable() {
    // Looked up with a null check, unlike in OnEnable, because the system may not exist at this
    // point.
    if (AnimationSystem* system = world().GetSubsystem<AnimationSystem>()) system->Remove(*this);
}

void Animation::Evaluate(float deltaTime) {
    if (!playing_ || current_ < 0) return;
    const Entry& entry = entries_[static_cast<size_t>(current_)];
    const AnimationClip& c = *entry.clip;
    const bool first = requested_;
    // A clip played and evaluated in the same frame shows its pose at time 0; if first evaluated a
    // frame later, it moves by the full deltaTime.
    const double step = requested_ && requestFrame_ == world().frameCount() ? 0.0 : deltaTime;
    requested_ = false;
    const double from = time_;
    time_ += step;
    // Only Once clips end. For the other modes time_ keeps growing and WrapTime maps it into the
    // clip.
    const bool ended = c.wrapMode == WrapMode::Once && Time::HasReached(time_, c.length);
    if (ended) time_ = std::max(time_, static_cast<double>(c.length)); // shows the exact last pose
    pose_.Clear();
    binding_.Sample(entry.map, c, c.WrapTime(time_), pose_);
    binding_.Write(pose_);
    // Cleared before the events are sent, so a handler that calls Play starts a clip that keeps
    // running.
    if (ended) playing_ = false; // the last pose stays

    if (c.events.empty()) return;
    firedEvents_.clear();
    // After a zero first step from and time_ are equal, so first is passed to mark the start of
    // playback.
    c.CollectEvents(from, time_, first, firedEvents_);
    if (firedEvents_.empty()) return;
    // Held here: an event may add clips, which moves the entries.
    std::shared_ptr<const AnimationClip> keep = entry.clip;
    for (size_t i = 0; i < firedEvents_.size(); ++i)
        SendAnimationEvent(gameObject(), *keep, keep->events[firedEvents_[i]], warned_);
}

} // namespace engine
