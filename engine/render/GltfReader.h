#pragma once
// Reads the meshes of a glTF 2.0 file (.gltf text with embedded base64 or side .bin buffers, or a
// binary .glb) into one MeshData: positions, normals (computed when absent), first texture
// coordinates and indices of every triangle primitive the default scene places, with node
// transforms applied, plus the first material's base colour and base-colour image path.
// glTF is right-handed with counter-clockwise fronts; X is mirrored into our left-handed space
// and the triangles are re-wound to our clockwise fronts.
// A broken file gives an error naming the file and an empty mesh, never a half-read one.

#include "engine/core/Math.h"
#include "engine/mesh/MeshData.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetSource;

struct GltfReadResult {
    MeshData mesh;
    Color baseColor{1, 1, 1, 1};
    // Content path of the base-colour image, resolved next to the file; empty when none.
    std::string baseColorTexture;
    std::vector<std::string> warnings; // things skipped (lines, points, embedded images)
    std::string error;                 // empty on success
    bool ok() const { return error.empty(); }
};

// `readFile` reads a path relative to the file's folder (side buffers); `describe` names the
// file in messages.
GltfReadResult ReadGltf(std::string_view bytes, std::string_view describe,
                        const std::function<std::optional<std::string>(std::string_view relativePath)>& readFile);
// Reads a content path through the world's asset source.
GltfReadResult LoadGltf(const AssetSource& assets, std::string_view path);

} // namespace engine
