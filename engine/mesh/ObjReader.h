#pragma once
// Reads Wavefront OBJ text into MeshData: positions, texture coordinates, normals and faces
// (polygons are split into triangle fans; negative indices count back from the last vertex).
// Groups, objects, smoothing groups and materials are skipped. A broken file gives an error that
// names the file and the line, never a half-read mesh.

#include "engine/mesh/MeshData.h"

#include <string>
#include <string_view>

namespace engine {

class AssetSource;

struct ObjReadResult {
    MeshData mesh;
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

// `describe` names the text in messages ("content/meshes/wall.obj").
ObjReadResult ReadObj(std::string_view text, std::string_view describe);
// Reads a content path through the world's asset source.
ObjReadResult LoadObj(const AssetSource& assets, std::string_view path);

} // namespace engine
