#pragma once
// Draws a mesh at its object's placement with a material. The mesh is a built-in shape
// ("builtin:cube", "builtin:plane", "builtin:quad", "builtin:sphere", "builtin:capsule",
// "builtin:cylinder") or a glTF 2.0 file in content ("meshes/Lantern.gltf"). Switching the
// component off hides it; in a headless world it draws nothing and costs nothing.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/render/Material.h"

#include <string>

namespace engine {

class MeshRenderer : public Component {
public:
    std::string mesh;
    Material material;
    // Whether it darkens what lies behind it as seen from a shadow-casting light.
    bool castShadows = true;

    static void Reflect(TypeBuilder<MeshRenderer>& t) {
        t.Field("mesh", &MeshRenderer::mesh)
            .Field("material", &MeshRenderer::material)
            .Field("castShadows", &MeshRenderer::castShadows);
    }
};

} // namespace engine
