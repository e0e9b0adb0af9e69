#pragma once
// Shared by the tween tests: a plain float to tween and a fixed-step clock.

#include "engine/tween/TweenManager.h"

#include <cmath>

namespace engine::tweentest {

struct Box {
    float value = 0;
};

inline Tween FloatTween(TweenManager& m, Box& box, float end, float duration) {
    return m.To([&box] { return box.value; }, [&box](float v) { box.value = v; }, end, duration, TweenTarget(&box))
        .SetEase(Ease::Linear);
}

// Advances in quarter seconds (exact in binary, so loop boundaries land where the test says).
inline void AdvanceFor(TweenManager& m, double seconds, float step = 0.25f) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / step)); i < n; ++i) m.Advance(step, step);
}

} // namespace engine::tweentest
