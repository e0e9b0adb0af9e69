/*
 * Resizes and indexes a line's point list within its bounds, and passes the points through the
 * object's transform when they are local.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

// Shrinking drops points from the end; growing keeps the existing ones in place.
void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<size_t>(std::max(count, 0))); }

void LineRenderer::SetPosition(int index, Vec3 position) {
    if (index >= 0 && index < positionCount()) positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<size_t>(index)] : Vec3{};
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
    if (useWorldSpace) return positions;
    std::vector<Vec3> out;
    out.reserve(positions.size());
    for (Vec3 p : positions) out.push_back(transform().TransformPoint(p));
    return out;
}

} // namespace engine
