#pragma once
// A highlight drawn around the silhouette of its object's meshes (and its children's) while the
// component is enabled: game code switches it on for the thing the player looks at.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class Outline : public Component {
public:
    Color color{1, 0.8f, 0.25f, 1};
    // Metres the outline stands out beyond the surface.
    float width = 0.03f;

    static void Reflect(TypeBuilder<Outline>& t) { t.Field("color", &Outline::color).Field("width", &Outline::width); }
};

} // namespace engine
