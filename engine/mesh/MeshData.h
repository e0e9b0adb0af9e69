#pragma once
// Triangle mesh data as read from a mesh asset: shared vertices and an index list, three indices a
// triangle. Physics builds triangle-mesh colliders from it; a renderer can upload the same arrays.

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {

struct MeshData {
    std::vector<Vec3> positions;
    // Either empty or one per position.
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<uint32_t> indices;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
    bool empty() const { return indices.empty(); }
    // Smallest and largest corner of the positions; both zero for an empty mesh.
    Vec3 BoundsMin() const;
    Vec3 BoundsMax() const;
};

} // namespace engine
