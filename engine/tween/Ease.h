#pragma once
// The standard Penner easing curves: stateless maps from linear progress to shaped progress, so a
// tween's value at any time is a pure function of its elapsed time.

#include <span>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic, // amplitude 1, period 0.3 (0.45 for in-out)
    InBack,
    OutBack,
    InOutBack, // overshoot 1.70158 (times 1.525 for in-out)
    InBounce,
    OutBounce,
    InOutBounce,
};

// What a tween uses when nobody names an ease: fast start, gentle arrival.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The overshoot of the Back eases.
inline constexpr float kBackOvershoot = 1.70158f;

// Shaped progress for `t` in [0, 1] (clamped; NaN reads as 0). Every ease gives exactly 0 at 0 and 1 at 1;
// Back and Elastic leave [0, 1] in between.
float Evaluate(Ease ease, float t);

// Names in enum order, so scene files and reflection can name an ease ("OutBack").
std::span<const std::string_view> EnumNames(Ease);

} // namespace engine
