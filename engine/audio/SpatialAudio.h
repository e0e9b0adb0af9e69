#pragma once
// How a 3D sound is heard from the listener: its loudness falls off with distance between the
// source's minimum and maximum distance, and it pans towards the side of the listener it is on.

#include "engine/core/Math.h"

#include <span>
#include <string_view>

namespace engine {

enum class AudioRolloffMode {
    Logarithmic, // minDistance / distance: natural, still faintly heard at maxDistance
    Linear,      // straight down from full at minDistance to silence at maxDistance
};
std::span<const std::string_view> EnumNames(AudioRolloffMode);

// 1 within minDistance; beyond maxDistance it stays at its value there. A minDistance below a
// millimetre counts as one, a maxDistance below minDistance as minDistance.
float RolloffGain(AudioRolloffMode mode, float distance, float minDistance, float maxDistance);

// -1 (fully left) .. 1 (fully right): where the source lies along the listener's right vector.
// A source at the listener is centred.
float StereoPan(Vec3 listenerPosition, Vec3 listenerRight, Vec3 sourcePosition);

// Balance, not panning law: the centre is full on both sides (so 2D sounds are not dimmed), and
// moving to one side fades the other out.
struct StereoGains {
    float left = 1, right = 1;
};
StereoGains PanToGains(float pan);

struct SpatialSettings {
    float spatialBlend = 0; // 0 = 2D (no distance, no pan) .. 1 = fully 3D
    AudioRolloffMode rolloff = AudioRolloffMode::Logarithmic;
    float minDistance = 1;
    float maxDistance = 500;
};
struct SpatialResult {
    float gain = 1;
    float pan = 0;
};
// The distance gain and pan of a source for a listener, blended by spatialBlend.
SpatialResult Spatialize(const SpatialSettings& settings, Vec3 listenerPosition, Vec3 listenerRight,
                         Vec3 sourcePosition);

} // namespace engine
