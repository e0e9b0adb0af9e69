/*
 * Puts a per-world subsystem in front of the physics scene it owns, and hands each call on to that
 * scene. Queries first fold the layer mask, the caller's trigger choice and the scene-wide trigger
 * setting into one filter. Gravity and the trigger setting are kept in the scene, with no second
 * copy here to fall out of step.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/detail/PhysicsScene.h"

namespace engine {

PhysicsWorld& PhysicsWorld::Of(World& world) {
    // The lookup comes first so that the bodies and colliders of a world, which call this each
    // time they are enabled, share one scene.
    if (PhysicsWorld* existing = world.GetSubsystem<PhysicsWorld>()) return *existing;
    return world.AddSubsystem(std::make_unique<PhysicsWorld>(world));
}

PhysicsWorld::PhysicsWorld(World& world) : scene_(std::make_unique<detail::PhysicsScene>(world)) {}

// Defined here, where PhysicsScene is a complete type, because the unique_ptr needs that to delete
// it.
PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::gravity() const { return scene_->gravity(); }
void PhysicsWorld::SetGravity(Vec3 gravity) { scene_->SetGravity(gravity); }
bool PhysicsWorld::queriesHitTriggers() const { return scene_->queriesHitTriggers; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) { scene_->queriesHitTriggers = hit; }

void PhysicsWorld::SyncTransforms() { scene_->Sync(); }

namespace {
detail::QueryFilter Filter(uint32_t layerMask, QueryTriggerInteraction triggers, bool globalHitsTriggers) {
    detail::QueryFilter f;
    f.layerMask = layerMask;
    // Collide takes triggers whatever the global setting is, and Ignore leaves them out even when
    // it is on. Only UseGlobal reads the setting.
    f.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                    (triggers == QueryTriggerInteraction::UseGlobal && globalHitsTriggers);
    return f;
}
} // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                QueryTriggerInteraction triggers) {
    return scene_->Raycast(origin, direction, maxDistance, Filter(layerMask, triggers, scene_->queriesHitTriggers));
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                                 QueryTriggerInteraction triggers) {
    return scene_->RaycastAll(origin, direction, maxDistance, Filter(layerMask, triggers, scene_->queriesHitTriggers));
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                   uint32_t layerMask, QueryTriggerInteraction triggers) {
    return scene_->SphereCast(origin, radius, direction, maxDistance,
                              Filter(layerMask, triggers, scene_->queriesHitTriggers));
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
    return scene_->OverlapSphere(center, radius, Filter(layerMask, triggers, scene_->queriesHitTriggers));
}

int PhysicsWorld::bodyCount() const { return scene_->bodyCount(); }
int PhysicsWorld::colliderCount() const { return scene_->colliderCount(); }

// The world argument goes unused, since the scene was given its world when it was built.
void PhysicsWorld::PhysicsStep(World&, double fixedDeltaTime) { scene_->Step(fixedDeltaTime); }

} // namespace engine
