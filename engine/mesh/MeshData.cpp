/*
 * Finds the corners of a mesh's axis-aligned bounding box by scanning every position on each call.
 */
#include "engine/mesh/MeshData.h"

#include <algorithm>

namespace engine {

Vec3 MeshData::BoundsMin() const {
    if (positions.empty()) return {};
    // Starting from a real vertex, not zero, keeps x values 5 to 9 at minimum 5.
    Vec3 m = positions.front();
    for (const Vec3& p : positions) m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
    return m;
}

Vec3 MeshData::BoundsMax() const {
    if (positions.empty()) return {};
    Vec3 m = positions.front();
    for (const Vec3& p : positions) m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
    return m;
}

} // namespace engine
