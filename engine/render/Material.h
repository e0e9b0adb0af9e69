#pragma once
// How a surface looks: a colour (alpha is its opacity when transparent), an optional PNG texture
// from content, light it gives off, and whether the lights touch it at all. Written inline in a
// renderer's fields; renderers with equal materials and meshes are drawn in one call.

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <string>

namespace engine {

struct Material {
    Color color{1, 1, 1, 1};
    // Content path of a PNG, e.g. "textures/Floorboards.png"; empty draws the colour alone.
    std::string texture;
    // How many times the texture repeats across the surface's 0..1 texture coordinates.
    Vec2 textureScale{1, 1};
    // Added to the lit colour, unaffected by lights and darkness.
    Color emission{0, 0, 0, 1};
    // Blended over what is behind by the colour's alpha, and drawn after every opaque surface.
    bool transparent = false;
    // Shown at its own colour, as if fully lit (screens, glowing signs).
    bool unlit = false;

    static void Reflect(TypeBuilder<Material>& t) {
        t.Field("color", &Material::color)
            .Field("texture", &Material::texture)
            .Field("textureScale", &Material::textureScale)
            .Field("emission", &Material::emission)
            .Field("transparent", &Material::transparent)
            .Field("unlit", &Material::unlit);
    }
    bool operator==(const Material&) const = default;
};

} // namespace engine
