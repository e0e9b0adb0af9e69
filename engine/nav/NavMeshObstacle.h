#pragma once
// A box or capsule that cuts its area out of the navigation mesh while it is enabled and its
// object active (a closed door, a pushed crate). Moving it moves the cut; the tile cache rebuilds
// the touched tiles on the next navigation steps. Static colliders on its object (or above it)
// are left out of the bake: the obstacle stands for them, so switching it off really opens the way.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

class NavMeshObstacle final : public Component {
public:
    enum class Shape { Box, Capsule };
    friend std::span<const std::string_view> EnumNames(Shape) {
        static constexpr std::array<std::string_view, 2> names{"Box", "Capsule"};
        return names;
    }

    Shape shape = Shape::Box;
    Vec3 center;
    Vec3 size{1.0f, 1.0f, 1.0f}; // box extents, in the object's local space (scaled with it)
    float radius = 0.5f;         // capsule
    float height = 2.0f;         // capsule
    bool carve = true;           // off: kept in data but cuts nothing

    // Whether the obstacle currently cuts the mesh (set by the navigation update).
    bool isCarving() const { return handle_ != 0; }

    static void Reflect(TypeBuilder<NavMeshObstacle>& t) {
        t.Field("shape", &NavMeshObstacle::shape)
            .Field("center", &NavMeshObstacle::center)
            .Field("size", &NavMeshObstacle::size)
            .Field("radius", &NavMeshObstacle::radius)
            .Field("height", &NavMeshObstacle::height)
            .Field("carve", &NavMeshObstacle::carve);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationWorld;
    uint32_t handle_ = 0;           // tile-cache obstacle, 0 when none
    uint64_t meshVersion_ = 0;      // which bake the handle belongs to
    std::array<float, 8> placed_{}; // the shape as last placed, to notice moves
};

} // namespace engine
