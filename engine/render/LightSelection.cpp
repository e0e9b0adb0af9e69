/*
 * Decides which point and spot lights matter to one box. Select passes each light through Reaches,
 * ranks the survivors by gap, centre distance and index, and writes out the best. Both accept the
 * box corners in either order and sort them first, because the clamp in DistanceToBox needs lo <=
 * hi on each axis.
 */
#include "engine/render/LightSelection.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Distance from a point to the nearest point of the box (0 inside).
float DistanceToBox(Vec3 p, Vec3 lo, Vec3 hi) {
    Vec3 closest{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
    return Distance(p, closest);
}

} // namespace

bool LightSelection::Reaches(const LightReach& light, Vec3 boundsMin, Vec3 boundsMax) {
    if (light.type == LightType::Directional) return true;
    const Vec3 lo{std::min(boundsMin.x, boundsMax.x), std::min(boundsMin.y, boundsMax.y),
                  std::min(boundsMin.z, boundsMax.z)};
    const Vec3 hi{std::max(boundsMin.x, boundsMax.x), std::max(boundsMin.y, boundsMax.y),
                  std::max(boundsMin.z, boundsMax.z)};
    if (DistanceToBox(light.position, lo, hi) > std::max(light.range, 0.0f)) return false;
    if (light.type != LightType::Spot) return true;
    const Vec3 center = (lo + hi) * 0.5f;
    const float radius = Distance(hi, center);
    const Vec3 toCenter = center - light.position;
    const float distance = toCenter.Length();
    // The light is within the bounding sphere, so some of the sphere is in the cone whatever its
    // direction. Returning here also keeps a zero distance out of the divisions below.
    if (distance <= radius) return true;
    // The sphere is inside the cone widened by the angle it spans from the light.
    const float half = std::clamp(light.spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad;
    // With a 60 degree cone, radius 1 and distance 2, half and spread are 30 degrees each, so the
    // box centre may lie up to 60 degrees off the axis. The final dot product needs a unit-length
    // direction.
    const float spread = std::asin(std::min(radius / distance, 1.0f));
    if (half + spread >= kPi) return true;
    return Dot(toCenter, light.direction) / distance >= std::cos(half + spread);
}

int LightSelection::Select(std::span<const LightReach> lights, Vec3 boundsMin, Vec3 boundsMax, std::span<int> chosen) {
    struct Candidate {
        float gap;      // distance from the box to the light over its range: 0 when inside
        float distance; // to the box's centre
        int index;
    };
    // A short sorted list of the best so far: no allocation per object.
    constexpr size_t kMostWanted = 16;
    Candidate best[kMostWanted];
    // At most 16 lights are returned, even when chosen is longer.
    const int wanted = static_cast<int>(std::min(chosen.size(), kMostWanted));
    if (wanted == 0) return 0;
    const Vec3 lo{std::min(boundsMin.x, boundsMax.x), std::min(boundsMin.y, boundsMax.y),
                  std::min(boundsMin.z, boundsMax.z)};
    const Vec3 hi{std::max(boundsMin.x, boundsMax.x), std::max(boundsMin.y, boundsMax.y),
                  std::max(boundsMin.z, boundsMax.z)};
    const Vec3 center = (lo + hi) * 0.5f;
    auto before = [](const Candidate& a, const Candidate& b) {
        if (a.gap != b.gap) return a.gap < b.gap;
        if (a.distance != b.distance) return a.distance < b.distance;
        // The index breaks ties, so equal lights keep the same order on every call.
        return a.index < b.index;
    };
    int count = 0;
    for (size_t i = 0; i < lights.size(); ++i) {
        const LightReach& light = lights[i];
        if (light.type == LightType::Directional || !Reaches(light, lo, hi)) continue;
        // The floor on range avoids dividing by zero for a light without range.
        const Candidate c{DistanceToBox(light.position, lo, hi) / std::max(light.range, 1e-3f),
                          Distance(light.position, center), static_cast<int>(i)};
        if (count == wanted && !before(c, best[count - 1])) continue;
        // A full list gives up its last entry. With two wanted and gaps 0.5, 0.2, 0.3, the list
        // goes [0.5], [0.2, 0.5], [0.2, 0.3].
        int at = count < wanted ? count++ : count - 1;
        while (at > 0 && before(c, best[at - 1])) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = c;
    }
    // Entries of chosen from count onwards are left untouched.
    for (int i = 0; i < count; ++i) chosen[static_cast<size_t>(i)] = best[i].index;
    return count;
}

} // namespace engine
