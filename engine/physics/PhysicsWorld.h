#pragma once
// The physics scene of a world (Bullet underneath): steps the bodies on each fixed step, keeps
// transforms and bodies in sync both ways, derives contact and trigger callbacks, and answers ray,
// sphere and overlap queries. One per World, created on first use; colliders and bodies join it
// while they are enabled and active, so a scene change takes their objects out with them.
//
// Queries see the physics scene as of the last step or SyncTransforms, so an object moved by code
// since is found where it was; once colliders or bodies have come or gone, the next query syncs
// everything first, so new colliders are found at once.

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/RaycastHit.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Collider;

namespace detail {
class PhysicsScene;
}

class PhysicsWorld final : public Subsystem {
public:
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The world's physics scene, added on first use. Drivers call it at start-up: adding a
    // subsystem while the world walks its subsystems (a collider first enabled from inside one of
    // their hooks) is not safe.
    static PhysicsWorld& Of(World& world);

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vec3 gravity() const;
    void SetGravity(Vec3 gravity);
    // What QueryTriggerInteraction::UseGlobal means; true unless changed.
    bool queriesHitTriggers() const;
    void SetQueriesHitTriggers(bool hit);

    // Pushes every transform (teleports, kinematic targets, moved static colliders) and every
    // changed field into the physics scene now, rather than at the next step.
    void SyncTransforms();

    // The nearest hit along the ray. `direction` need not be normalised; a zero one hits nothing.
    // Colliders the ray starts inside are not hit.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                      uint32_t layerMask = kAllLayers,
                                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray passes into, once each, in no particular order.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                       uint32_t layerMask = kAllLayers,
                                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The first collider a sphere of `radius` meets when swept from `origin` along `direction`;
    // colliders it already overlaps at the start are passed over.
    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
                                         uint32_t layerMask = kAllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider touching or inside the sphere, ordered by creation.
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Counts for tests and tools.
    int bodyCount() const;
    int colliderCount() const;

    void PhysicsStep(World& world, double fixedDeltaTime) override;

    detail::PhysicsScene& scene() { return *scene_; }

private:
    std::unique_ptr<detail::PhysicsScene> scene_;
};

} // namespace engine
