#pragma once
// The built-in shapes, sized like the usual engine primitives, each centred on its origin:
// cube 1 m, plane 10 x 10 m facing up, quad 1 x 1 m facing -Z (towards a camera looking +Z),
// sphere 1 m across, capsule and cylinder 2 m tall and 1 m across, standing on Y.
// Triangles wind clockwise seen from outside: Cross(b - a, c - a) points out of the surface.
// Texture coordinate (0, 0) is the image's top-left corner.

#include "engine/mesh/MeshData.h"

#include <optional>
#include <string_view>

namespace engine {

MeshData MakeCubeMesh();
MeshData MakePlaneMesh();
MeshData MakeQuadMesh();
MeshData MakeSphereMesh(int segments = 24, int rings = 16);
MeshData MakeCapsuleMesh(int segments = 24, int rings = 16);
MeshData MakeCylinderMesh(int segments = 24);

// "cube", "plane", "quad", "sphere", "capsule", "cylinder"; nothing for other names.
std::optional<MeshData> MakeBuiltinMesh(std::string_view shape);

// Normals from the triangles, averaged where triangles share a vertex.
void ComputeNormals(MeshData& mesh);

} // namespace engine
