#pragma once
// Base of the collider components: a shape placed at `center` in its object's space, solid or a
// trigger volume. A collider belongs to the nearest enabled Rigidbody on its object or above it;
// without one it is static. Its enabled flag is the component's own.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Bounds.h"

#include <string>

namespace engine {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct ColliderEntry;
class PhysicsScene;
} // namespace detail

class Collider : public Component {
public:
    Vec3 center;
    bool isTrigger = false;
    // For the navigation bake: a static collider's upward faces may be walkable ground. Off, it
    // still blocks agents but is never stood on (ceilings, roofs, furniture tops out of reach).
    bool walkable = true;

    // The nearest enabled Rigidbody on this object or its parents; null for a static collider.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape as the physics scene has it; empty at the object's
    // position while the collider is not in the physics scene.
    Bounds bounds() const;

    static void Reflect(TypeBuilder<Collider>& t);

    // The shape a collider asks for, in its object's unscaled space.
    struct ShapeDesc {
        enum class Kind { Box, Sphere, Capsule, Mesh };
        Kind kind = Kind::Box;
        Vec3 center;
        Vec3 size{1, 1, 1};
        float radius = 0.5f;
        float height = 2;
        int direction = 1;
        std::string mesh;
        bool operator==(const ShapeDesc&) const = default;
    };

protected:
    // True when `desc` differs from what the collider asks for now, and then updates it. Runs on
    // every physics step, so it compares before it copies.
    virtual bool RefreshShapeDesc(ShapeDesc& desc) const = 0;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsScene;
    detail::ColliderEntry* entry_ = nullptr;
};

} // namespace engine
