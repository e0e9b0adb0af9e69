/*
 * Keeps one animation system per world, which caches clips and controllers by path and evaluates
 * the enabled players and animators. A component's systemSlot_ is its index in the matching list,
 * or -1 when it is not listed. Removal leaves a null in the list, and Compact closes such gaps at
 * the start of the next pass, so indices stay put while a pass is running.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/AssetSource.h"

namespace engine {

AnimationSystem& AnimationSystem::Of(World& world) {
    if (AnimationSystem* existing = world.GetSubsystem<AnimationSystem>()) return *existing;
    return world.AddSubsystem(std::make_unique<AnimationSystem>(world));
}

namespace {

// "anim/DoorOpen.json" -> "DoorOpen": the name of a clip file that gives none.
std::string_view Stem(std::string_view path) {
    // The directory goes first, so a dot in a folder name does no harm. The name then ends at its
    // first dot: "anim/Door.open.json" gives "Door".
    size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    size_t dot = path.find('.');
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

} // namespace

std::shared_ptr<const AnimationClip> AnimationSystem::LoadClip(std::string_view path) {
    std::string key(path);
    if (auto it = clips_.find(key); it != clips_.end()) return it->second;
    std::shared_ptr<const AnimationClip> clip;
    const AssetSource& assets = world_.assets();
    if (path.empty()) {
        world_.log().Error("Animation clip: no file named (empty path)");
    } else if (std::optional<std::string> text = assets.ReadText(path)) {
        std::string error;
        clip = AnimationClip::Parse(*text, Stem(path), error);
        if (!clip) world_.log().Error("Animation clip '" + key + "' (" + assets.Describe(path) + "): " + error);
    } else {
        world_.log().Error("Animation clip '" + key + "' not found (" + assets.Describe(path) + ")");
    }
    // A failure is stored too, as null, so later requests for the path return at once without
    // reading or logging again.
    clips_.emplace(std::move(key), clip);
    return clip;
}

std::shared_ptr<const AnimatorController> AnimationSystem::LoadController(std::string_view path) {
    std::string key(path);
    if (auto it = controllers_.find(key); it != controllers_.end()) return it->second;
    std::shared_ptr<AnimatorController> controller;
    const AssetSource& assets = world_.assets();
    if (path.empty()) {
        world_.log().Error("Animator controller: no file named (empty path)");
    } else if (std::optional<std::string> text = assets.ReadText(path)) {
        std::string error;
        controller = AnimatorController::Parse(*text, error);
        if (!controller)
            world_.log().Error("Animator controller '" + key + "' (" + assets.Describe(path) + "): " + error);
    } else {
        world_.log().Error("Animator controller '" + key + "' not found (" + assets.Describe(path) + ")");
    }
    // Clips are attached before the controller is shared as const. Going through LoadClip gives
    // states with the same path the same clip object, which Animator::Bind relies on to share
    // bindings.
    if (controller)
        for (AnimatorState& state : controller->states)
            if (!state.clipPath.empty()) state.clip = LoadClip(state.clipPath);
    controllers_.emplace(std::move(key), controller);
    return controller;
}

void AnimationSystem::Add(Animation& player) {
    if (player.systemSlot_ >= 0) return;
    player.systemSlot_ = static_cast<int>(players_.size());
    players_.push_back(&player);
}

void AnimationSystem::Remove(Animation& player) {
    if (player.systemSlot_ < 0) return;
    // Nulled rather than erased, because an event receiver may disable a component while
    // EvaluateAnimation walks this list.
    players_[static_cast<size_t>(player.systemSlot_)] = nullptr;
    player.systemSlot_ = -1;
    ++removedPlayers_;
}

void AnimationSystem::Add(Animator& animator) {
    if (animator.systemSlot_ >= 0) return;
    animator.systemSlot_ = static_cast<int>(animators_.size());
    animators_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
    if (animator.systemSlot_ < 0) return;
    animators_[static_cast<size_t>(animator.systemSlot_)] = nullptr;
    animator.systemSlot_ = -1;
    ++removedAnimators_;
}

// Moves survivors forward in order and renumbers their slots: [A, null, C] becomes [A, C], with
// C's slot going from 2 to 1.
void AnimationSystem::Compact() {
    if (removedPlayers_) {
        size_t n = 0;
        for (Animation* p : players_)
            if (p) {
                p->systemSlot_ = static_cast<int>(n);
                players_[n++] = p;
            }
        players_.resize(n);
        removedPlayers_ = 0;
    }
    if (removedAnimators_) {
        size_t n = 0;
        for (Animator* a : animators_)
            if (a) {
                a->systemSlot_ = static_cast<int>(n);
                animators_[n++] = a;
            }
        animators_.resize(n);
        removedAnimators_ = 0;
    }
}

void AnimationSystem::EvaluateAnimation(World& world) {
    // A nested call would advance members twice and could compact the lists under the outer loop.
    if (evaluating_) return;
    evaluating_ = true;
    Compact();
    const float dt = world.time().deltaTime();
    // Members enabled during the pass (by an event, say) wait for the next frame.
    for (size_t i = 0, n = players_.size(); i < n; ++i)
        if (Animation* p = players_[i]) p->Evaluate(dt);
    // The count is taken after the clip players have run, so an animator enabled by one of their
    // events is still evaluated this frame.
    for (size_t i = 0, n = animators_.size(); i < n; ++i)
        if (Animator* a = animators_[i]) a->Evaluate(dt);
    evaluating_ = false;
}

} // namespace engine
