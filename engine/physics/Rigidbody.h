#pragma once
// A rigid body: the object (with the colliders on it and its children) moves under gravity, forces
// and contacts, or, when kinematic, follows its transform and pushes what it meets.
//
// The fields are the body's state between steps: write them and the next step uses them (setting
// `velocity`, `isKinematic`, `mass` and the rest takes effect at once for the simulation). After
// each step the physics writes the new pose into the transform and the new velocities here.
// Moving the transform by code teleports the body; its velocity is kept.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

namespace detail {
struct BodyEntry;
class PhysicsScene;
} // namespace detail

// How AddForce and AddTorque read their vector: Force and Acceleration act over the next step,
// Impulse and VelocityChange change the velocity at once; Acceleration and VelocityChange ignore mass.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// The freeze flags as one value (the body keeps them as six booleans).
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

class Rigidbody final : public Component {
    // Set when a force or torque was added since the last step: declared first, beside the
    // fields a sleeping body is checked against on every step, so the pending ones stay unread.
    bool hasPending_ = false;

public:
    float mass = 1;
    float drag = 0; // linear damping: v *= 1 / (1 + drag * dt) each step
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    // Frozen axes are in world space.
    bool freezePositionX = false;
    bool freezePositionY = false;
    bool freezePositionZ = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    Vec3 velocity;        // of the centre of mass, units per second
    Vec3 angularVelocity; // radians per second, world axes
    float maxAngularVelocity = 7;
    // Bodies sharing a non-zero group never collide with each other: parts of one thing that touch
    // by design (the unbroken pieces of a breakable object and the object). Pairs are filtered when
    // they form, so set it before the body first steps, or switch kinematic with it, to re-pair.
    uint64_t collisionGroup = 0;

    RigidbodyConstraints constraints() const;
    void SetConstraints(RigidbodyConstraints constraints);
    bool freezeRotation() const { return freezeRotationX && freezeRotationY && freezeRotationZ; }
    void SetFreezeRotation(bool freeze) { freezeRotationX = freezeRotationY = freezeRotationZ = freeze; }

    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    // `force` in the object's local axes.
    void AddRelativeForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
    // A force at a world point: the part off the centre of mass also turns the body.
    void AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode = ForceMode::Force);
    // A push away from `position` (lowered by `upwardsModifier` for the direction, which lifts the
    // body), along the line to the centre of mass, of `force` scaled down linearly with the
    // distance from `position` to the nearest point of the body's colliders: full at 0, none at
    // `radius` and beyond. Radius 0 pushes with the full force at any distance.
    void AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);

    // Where the body is: its object's world pose. Setting either teleports the body.
    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);
    // Moves the object there; a kinematic body sweeps there during the next step, pushing what is
    // in its way, where a plain transform write would do the same.
    void MovePosition(Vec3 position);
    void MoveRotation(Quat rotation);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    // The centre of mass in the object's rotated frame (world units) and in the world; it follows
    // from the body's solid colliders (their volume-weighted centres).
    Vec3 centerOfMass() const;
    Vec3 worldCenterOfMass() const;
    // Velocity of a world point moving with the body.
    Vec3 GetPointVelocity(Vec3 worldPoint) const;

    static void Reflect(TypeBuilder<Rigidbody>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsScene;

    // Brings the simulation's body up to the fields now (a body turned dynamic this frame must
    // have its mass and inertia before a push), rather than at the next step.
    void CatchUp();

    detail::BodyEntry* entry_ = nullptr;
    // Forces and torques for the next step, world axes; Acceleration ones need no mass.
    Vec3 pendingForce_;
    Vec3 pendingTorque_;
    Vec3 pendingAcceleration_;
    Vec3 pendingAngularAcceleration_;
    Vec3 pendingAngularImpulse_; // when there is no body yet to ask for the inertia
};

} // namespace engine
