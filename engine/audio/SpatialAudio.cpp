/*
 * Turns the positions of a listener and a source into a gain and a pan, and a pan into left and
 * right gains. Spatialize combines RolloffGain and StereoPan and weakens both by the blend;
 * PanToGains is a separate step for the caller. Nothing here keeps state.
 */
#include "engine/audio/SpatialAudio.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

std::span<const std::string_view> EnumNames(AudioRolloffMode) {
    static constexpr std::array<std::string_view, 2> names{"Logarithmic", "Linear"};
    return names;
}

float RolloffGain(AudioRolloffMode mode, float distance, float minDistance, float maxDistance) {
    // The floor keeps lo above zero, and d is never below lo, so lo / d cannot divide by zero.
    float lo = std::isfinite(minDistance) ? std::max(minDistance, 0.001f) : 1.0f;
    float hi = std::isfinite(maxDistance) ? std::max(maxDistance, lo) : lo;
    // A distance that is not a number counts as the farthest. With limits 2 and 10, distance 6
    // gives 1 - 4/8 = 0.5 in Linear and 2/6 = 0.33 otherwise.
    float d = std::isnan(distance) ? hi : std::clamp(distance, lo, hi);
    if (mode == AudioRolloffMode::Linear) return hi > lo ? 1.0f - (d - lo) / (hi - lo) : 1.0f;
    return lo / d;
}

float StereoPan(Vec3 listenerPosition, Vec3 listenerRight, Vec3 sourcePosition) {
    Vec3 toSource = sourcePosition - listenerPosition;
    float length = toSource.Length();
    float rightLength = listenerRight.Length();
    // The comparisons are negated so that a NaN length also ends up centred.
    if (!(length > 1e-4f) || !(rightLength > 1e-6f) || !std::isfinite(length)) return 0;
    return std::clamp(Dot(toSource, listenerRight) / (length * rightLength), -1.0f, 1.0f);
}

StereoGains PanToGains(float pan) {
    float p = std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f;
    return {p > 0 ? 1 - p : 1.0f, p < 0 ? 1 + p : 1.0f};
}

SpatialResult Spatialize(const SpatialSettings& s, Vec3 listenerPosition, Vec3 listenerRight, Vec3 sourcePosition) {
    float blend = std::isfinite(s.spatialBlend) ? Clamp01(s.spatialBlend) : 0.0f;
    if (blend == 0) return {};
    float distance = Distance(listenerPosition, sourcePosition);
    float gain = RolloffGain(s.rolloff, distance, s.minDistance, s.maxDistance);
    float pan = StereoPan(listenerPosition, listenerRight, sourcePosition);
    // With blend 0.5, a gain of 0.2 becomes 0.6 and the pan is halved.
    return {LerpUnclamped(1.0f, gain, blend), pan * blend};
}

} // namespace engine
