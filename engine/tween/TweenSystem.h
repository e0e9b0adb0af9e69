#pragma once
// The world's tweens: a subsystem that advances its TweenManager once a frame (after the
// per-frame step, before the late step) with the world's scaled and unscaled frame times.

#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

namespace engine {

class TweenSystem : public Subsystem {
public:
    // Warnings go to the world's log; shakes are seeded from the world's seed.
    explicit TweenSystem(World& world);

    TweenManager& manager() { return manager_; }
    void AdvanceTweens(World& world) override;

private:
    TweenManager manager_;
};

// The world's tween manager; adds the tween subsystem on first use.
TweenManager& Tweens(World& world);

} // namespace engine
