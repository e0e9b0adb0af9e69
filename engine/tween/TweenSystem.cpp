/*
 * Gives a world its tween manager, added by the first Tweens call that finds none, and passes it
 * the world's scaled and unscaled frame times.
 */
#include "engine/tween/TweenSystem.h"

#include <memory>

namespace engine {

TweenSystem::TweenSystem(World& world) : manager_(&world.log(), world.options().seed) {}

void TweenSystem::AdvanceTweens(World& world) {
    manager_.Advance(world.time().deltaTime(), world.time().unscaledDeltaTime());
}

TweenManager& Tweens(World& world) {
    if (auto* system = world.GetSubsystem<TweenSystem>()) return system->manager();
    return world.AddSubsystem(std::make_unique<TweenSystem>(world)).manager();
}

} // namespace engine
