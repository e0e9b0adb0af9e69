/*
 * Maps a progress value to an eased one and lists the curve names. Evaluate settles both ends and
 * NaN first, so the formulas see only t strictly between 0 and 1. Power and bounce curves share
 * the helpers above it, while the others are written out in place. Only t is clamped, not the
 * result, so callers must accept values outside 0 to 1 from the elastic curves.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPiF = 3.14159265358979323846f;

float Pow(float base, int exponent) {
    float r = 1;
    for (int i = 0; i < exponent; ++i) r *= base;
    return r;
}

float InPower(float t, int n) { return Pow(t, n); }
float OutPower(float t, int n) { return 1 - Pow(1 - t, n); }
// The halves meet at 0.5, which the factor Pow(2, n - 1) makes the first one reach. With n = 2, t
// = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
float InOutPower(float t, int n) { return t < 0.5f ? Pow(2, n - 1) * Pow(t, n) : 1 - Pow(-2 * t + 2, n) / 2; }

// Four parabolas of equal curvature, each shifted to its own lowest point. The added constants
// make neighbours meet at 1: at t = 2 / d the second gives n * (0.5 / d)^2 + 0.75 = 0.25 + 0.75.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

} // namespace

float Evaluate(Ease ease, float t) {
    if (!(t > 0)) return 0; // also NaN
    // Exact ends matter because some formulas miss them: OutExpo tends to 1 - 2^-10, about 0.999,
    // as t nears 1.
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * kHalfPi);
    case Ease::OutSine: return std::sin(t * kHalfPi);
    case Ease::InOutSine: return -(std::cos(kPiF * t) - 1) / 2;
    case Ease::InQuad: return InPower(t, 2);
    case Ease::OutQuad: return OutPower(t, 2);
    case Ease::InOutQuad: return InOutPower(t, 2);
    case Ease::InCubic: return InPower(t, 3);
    case Ease::OutCubic: return OutPower(t, 3);
    case Ease::InOutCubic: return InOutPower(t, 3);
    case Ease::InQuart: return InPower(t, 4);
    case Ease::OutQuart: return OutPower(t, 4);
    case Ease::InOutQuart: return InOutPower(t, 4);
    case Ease::InQuint: return InPower(t, 5);
    case Ease::OutQuint: return OutPower(t, 5);
    case Ease::InOutQuint: return InOutPower(t, 5);
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(-20 * t + 10)) / 2;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InElastic: {
        constexpr float c = 2 * kPiF / 3; // period 0.3
        // Dips below zero on the way: t = 0.9 gives about -0.5 * 0.5 = -0.25.
        return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * c);
    }
    case Ease::OutElastic: {
        constexpr float c = 2 * kPiF / 3;
        return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * c) + 1;
    }
    case Ease::InOutElastic: {
        constexpr float c = 2 * kPiF / 4.5f; // period 0.45
        return t < 0.5f ? -(std::exp2(20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                        : std::exp2(-20 * t + 10) * std::sin((20 * t - 11.125f) * c) / 2 + 1;
    }
    case Ease::InBack: {
        constexpr float c1 = kBackOvershoot, c3 = c1 + 1;
        // c3 - c1 is 1, so the curve arrives at 1 whatever the overshoot.
        return c3 * t * t * t - c1 * t * t;
    }
    case Ease::OutBack: {
        constexpr float c1 = kBackOvershoot, c3 = c1 + 1;
        float u = t - 1;
        return 1 + c3 * u * u * u + c1 * u * u;
    }
    case Ease::InOutBack: {
        constexpr float c2 = kBackOvershoot * 1.525f;
        // The c2 terms cancel in the middle, where u is 1 or, after the shift, -1, so both halves
        // give 0.5 there.
        float u = 2 * t;
        if (t < 0.5f) return u * u * ((c2 + 1) * u - c2) / 2;
        u -= 2;
        return (u * u * ((c2 + 1) * u + c2) + 2) / 2;
    }
    // The In form is OutBounce turned about the point (0.5, 0.5); InOutBounce joins half-size
    // copies of both.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t; // an out-of-range enum value falls back to linear
}

// The argument only selects the overload. The array is static so that the returned span stays
// valid after the call. Names follow the order of the cases in Evaluate.
std::span<const std::string_view> EnumNames(Ease) {
    static constexpr std::array<std::string_view, 31> names{
        "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
        "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
        "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
        "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
    };
    return names;
}

} // namespace engine
