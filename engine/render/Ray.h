#pragma once
// A half-line from an origin along a unit direction: what cameras hand to physics queries.

#include "engine/core/Math.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};

    constexpr Ray() = default;
    Ray(Vec3 origin_, Vec3 direction_) : origin(origin_), direction(direction_.Normalized()) {}
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

} // namespace engine
