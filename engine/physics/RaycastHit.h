#pragma once
// The answer of a ray or sphere cast, and the switch for whether queries see trigger volumes.

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// UseGlobal follows PhysicsWorld::queriesHitTriggers (on by default).
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Pointers stay valid until the end of the frame (destroys happen there).
struct RaycastHit {
    Vec3 point;
    Vec3 normal;
    float distance = 0; // along the cast, from its origin
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // the collider's body; null for a static collider
    Transform* transform = nullptr; // the body's transform when it has one, else the collider's
};

} // namespace engine
