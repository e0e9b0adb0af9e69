#pragma once
// The world's animation: evaluates every enabled clip player and animator once a frame, after
// the late per-frame step, in scaled time (time scale 0 holds every pose), clip players first,
// each group in the order its members were enabled. Also reads clips and controllers through the
// world's content and keeps them per path, so each file is read (and reported broken) once.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/World.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Animation;
class Animator;

class AnimationSystem : public Subsystem {
public:
    // The world's animation system, added on first use.
    static AnimationSystem& Of(World& world);
    explicit AnimationSystem(World& world) : world_(world) {}

    // A clip by content path; null, with an error in the log naming the file, when it is missing
    // or unreadable.
    std::shared_ptr<const AnimationClip> LoadClip(std::string_view path);
    // A controller by content path, with its states' clips loaded; null with an error when the
    // file is missing or unreadable. A state whose clip cannot be read poses nothing.
    std::shared_ptr<const AnimatorController> LoadController(std::string_view path);

    void EvaluateAnimation(World& world) override;

    size_t playerCount() const { return players_.size() - removedPlayers_; }
    size_t animatorCount() const { return animators_.size() - removedAnimators_; }

private:
    friend class Animation;
    friend class Animator;

    void Add(Animation& player);
    void Remove(Animation& player);
    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Compact();

    World& world_;
    std::unordered_map<std::string, std::shared_ptr<const AnimationClip>> clips_;
    std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> controllers_;
    // Disabled members leave a hole that is closed after the frame's pass, keeping the order.
    std::vector<Animation*> players_;
    std::vector<Animator*> animators_;
    size_t removedPlayers_ = 0;
    size_t removedAnimators_ = 0;
    bool evaluating_ = false;
};

} // namespace engine
