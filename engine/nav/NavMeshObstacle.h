#pragma once
// A box or capsule that cuts its area out of the navigation mesh while enabled and active.
// (Skeleton: shape fields; carving through the tile cache follows.)
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class NavMeshObstacle final : public Component {
public:
    enum class Shape { Box, Capsule };

    Shape shape = Shape::Box;
    Vec3 center;
    Vec3 size{1.0f, 1.0f, 1.0f};  // box extents, in the object's local space
    float radius = 0.5f;          // capsule
    float height = 2.0f;          // capsule
    bool carve = true;

    static void Reflect(TypeBuilder<NavMeshObstacle>& t) {
        t.Field("center", &NavMeshObstacle::center).Field("size", &NavMeshObstacle::size).Field("radius", &NavMeshObstacle::radius)
            .Field("height", &NavMeshObstacle::height).Field("carve", &NavMeshObstacle::carve);
    }
};

} // namespace engine
