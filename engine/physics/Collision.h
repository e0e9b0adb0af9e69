#pragma once
// What a collision callback is told: the other side of the pair, the two bodies' relative velocity
// just before the step in which they first touched, and this step's contact points.

#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vec3 point;
    // Points from the other collider towards the receiving one.
    Vec3 normal;
    // Distance between the surfaces; negative while they overlap.
    float separation = 0;
};

// Pointers stay valid until the end of the frame (destroys happen there); keep a Ref to hold on longer.
struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // the other's body; null for a static collider
    // The other's body object when it has a body, else the other collider's object.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Collider* thisCollider = nullptr; // the receiving side's collider
    // Receiver's velocity minus the other's, saved before the step in which the pair first touched.
    Vec3 relativeVelocity;
    // This step's contacts; empty in an exit.
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
};

} // namespace engine
