#pragma once
// Which lights shine on one object: the renderer gives each draw only the few point and spot
// lights whose reach touches the object's world-space box, nearest first, so a pixel pays for a
// handful of lights instead of every lamp in the house. Directional lights reach everything and
// are not chosen here.

#include "engine/core/Math.h"
#include "engine/render/Light.h"

#include <span>

namespace engine {

// A light as the selection sees it, in world space.
struct LightReach {
    LightType type = LightType::Point;
    Vec3 position;
    Vec3 direction{0, 0, 1}; // spot lights: the way the cone points (unit length)
    float range = 0;
    float spotAngle = 30; // spot lights: full cone, degrees
};

class LightSelection {
public:
    static constexpr int kMaxPerObject = 4;

    // Whether a point or spot light can light any part of the axis-aligned box (a directional one
    // always can). A spot light must also have the box's bounding sphere in its cone.
    static bool Reaches(const LightReach& light, Vec3 boundsMin, Vec3 boundsMax);

    // Fills `chosen` with indices into `lights` of up to chosen.size() point and spot lights that
    // reach the box, the ones covering it most first: the gap between box and light over the
    // light's range, then the distance to the box's centre, then the lower index. Returns how many
    // were written.
    static int Select(std::span<const LightReach> lights, Vec3 boundsMin, Vec3 boundsMax, std::span<int> chosen);
};

} // namespace engine
