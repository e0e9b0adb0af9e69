#pragma once
// The clip player: holds named clips and plays one at a time from its start on the object and its
// children, evaluated each frame in scaled time (time scale 0 holds it). Doors and other props
// play their clips by name and time their logic with the clip's length.
//
//   door.GetComponent<Animation>()->Play("DoorOpen");
//   float seconds = door.GetComponent<Animation>()->GetClipLength("DoorOpen");

#include "engine/anim/AnimationClip.h"
#include "engine/anim/PoseBinding.h"
#include "engine/anim/detail/WarnOnce.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationSystem;

class Animation : public Component {
public:
    // Content paths of the clips it holds; `clip` is the default one and joins them if unlisted.
    // Read at first use; later additions go through AddClip.
    std::vector<std::string> clips;
    std::string clip;
    // Plays the default clip when the component starts, and again each time it is re-enabled.
    bool playAutomatically = true;

    // Plays the default clip, or the clip of that name (or content path), from its start,
    // stopping the others. False, with a warning, when there is no such clip.
    bool Play();
    bool Play(std::string_view name);
    // Stops playback where it is; the pose stays as last evaluated.
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;
    // Whether it holds a clip of that name (or path); never warns.
    bool HasClip(std::string_view name) const;
    // The clip of that name (or path); null with a warning "no such clip 'X'" when it has none.
    const AnimationClip* GetClip(std::string_view name) const;
    // The named clip's length in seconds; 0 with the same warning when it has none.
    float GetClipLength(std::string_view name) const;
    // Adds a clip by content path; false when the file cannot be read (the error is logged).
    bool AddClip(std::string_view path);
    // Seconds the current clip has played (unwrapped).
    double time() const { return time_; }

    // One frame of playback; the animation system calls it after the late per-frame step.
    void Evaluate(float deltaTime);

    static void Reflect(TypeBuilder<Animation>& t);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct Entry {
        std::string path;
        std::shared_ptr<const AnimationClip> clip;
        int map = -1; // in binding_
    };
    void EnsureLoaded() const;
    int AddEntry(std::string_view path) const;
    int Find(std::string_view name) const;
    void PlayByName(const std::string& name) { name.empty() ? Play() : Play(name); }
    void StopAll() { Stop(); }

    mutable bool loaded_ = false;
    mutable std::vector<Entry> entries_;
    mutable PoseBinding binding_;
    mutable PoseBuffer pose_;
    mutable detail::WarnOnce warned_;
    int current_ = -1;
    bool playing_ = false;
    double time_ = 0;
    // Play takes effect at once: a call made during a frame shows the clip's start in that frame.
    bool requested_ = false;
    int64_t requestFrame_ = -1;
    std::vector<uint16_t> firedEvents_;
    int systemSlot_ = -1;
};

} // namespace engine
