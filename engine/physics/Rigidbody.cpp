/*
 * Turns calls on a body into changes of its fields or into pending sums for the next step. Forces
 * and accelerations go into the pending vectors and raise `hasPending_`, while impulses and
 * velocity changes normally go straight into the velocity fields. Pushes, Sleep and WakeUp run
 * CatchUp before they act, so the simulated body matches the fields by then. The centre of mass
 * comes from the scene's entry, and the methods that deal with a world point build on it.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/PhysicsScene.h"

namespace engine {

using detail::PhysicsScene;

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("freezePositionX", &Rigidbody::freezePositionX)
        .Field("freezePositionY", &Rigidbody::freezePositionY)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Field("velocity", &Rigidbody::velocity)
        .Field("angularVelocity", &Rigidbody::angularVelocity)
        .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
        .Operation("Sleep", &Rigidbody::Sleep)
        .Operation("WakeUp", &Rigidbody::WakeUp);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(world()).scene().Add(*this); }

void Rigidbody::OnDisable() {
    if (!entry_) return;
    if (PhysicsWorld* physics = world().GetSubsystem<PhysicsWorld>()) physics->scene().Remove(*this);
}

RigidbodyConstraints Rigidbody::constraints() const {
    int c = 0;
    if (freezePositionX) c |= static_cast<int>(RigidbodyConstraints::FreezePositionX);
    if (freezePositionY) c |= static_cast<int>(RigidbodyConstraints::FreezePositionY);
    if (freezePositionZ) c |= static_cast<int>(RigidbodyConstraints::FreezePositionZ);
    if (freezeRotationX) c |= static_cast<int>(RigidbodyConstraints::FreezeRotationX);
    if (freezeRotationY) c |= static_cast<int>(RigidbodyConstraints::FreezeRotationY);
    if (freezeRotationZ) c |= static_cast<int>(RigidbodyConstraints::FreezeRotationZ);
    return static_cast<RigidbodyConstraints>(c);
}

void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    // All six flags are written, so this replaces the old set rather than adding to it:
    // FreezePosition, 14 = 2 + 4 + 8, freezes the three position axes and frees the three rotation
    // axes.
    freezePositionX = HasFlag(c, RigidbodyConstraints::FreezePositionX);
    freezePositionY = HasFlag(c, RigidbodyConstraints::FreezePositionY);
    freezePositionZ = HasFlag(c, RigidbodyConstraints::FreezePositionZ);
    freezeRotationX = HasFlag(c, RigidbodyConstraints::FreezeRotationX);
    freezeRotationY = HasFlag(c, RigidbodyConstraints::FreezeRotationY);
    freezeRotationZ = HasFlag(c, RigidbodyConstraints::FreezeRotationZ);
}

namespace {
// Zeroes the frozen axes: (3, 4, 5) with only `fy` set gives (3, 0, 5).
Vec3 Mask(Vec3 v, bool fx, bool fy, bool fz) { return {fx ? 0 : v.x, fy ? 0 : v.y, fz ? 0 : v.z}; }
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

void Rigidbody::CatchUp() {
    if (!entry_ || !PhysicsScene::Behind(*entry_)) return; // the common case, without the world lookup
    if (PhysicsWorld* physics = world().GetSubsystem<PhysicsWorld>()) physics->scene().CatchUp(*entry_);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    // A push on a kinematic body is dropped, not stored, so it does not show up if the body turns
    // dynamic later.
    if (isKinematic) return;
    // Infinities are refused as well as NaN: once in a velocity or a pending sum, neither could be
    // cancelled by later pushes.
    if (!Finite(force)) {
        world().log().Warning("Rigidbody on '" + gameObject().name() + "': a force that is not a number is ignored");
        return;
    }
    CatchUp();
    // Stands in for a zero or negative mass, which would divide by zero or reverse the push. With
    // mass 2, an impulse of 10 adds 5 to the velocity.
    float m = mass > 0 ? mass : 1e-4f;
    switch (mode) {
    case ForceMode::Force:
        // Calls made before the next step add up. Frozen axes are not masked here, unlike in the
        // two modes that write the velocity.
        pendingForce_ += force;
        hasPending_ = true;
        break;
    case ForceMode::Acceleration:
        pendingAcceleration_ += force;
        hasPending_ = true;
        break;
    case ForceMode::Impulse: velocity += Mask(force / m, freezePositionX, freezePositionY, freezePositionZ); break;
    case ForceMode::VelocityChange: velocity += Mask(force, freezePositionX, freezePositionY, freezePositionZ); break;
    }
}

// The rotation is read at the time of the call, so a pending force keeps its world direction even
// if the body turns before the step.
void Rigidbody::AddRelativeForce(Vec3 force, ForceMode mode) { AddForce(transform().rotation() * force, mode); }

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (isKinematic) return;
    if (!Finite(torque)) {
        world().log().Warning("Rigidbody on '" + gameObject().name() + "': a torque that is not a number is ignored");
        return;
    }
    // The inertia below is the Bullet body's: it must be the dynamic one already.
    CatchUp();
    switch (mode) {
    case ForceMode::Force:
        pendingTorque_ += torque;
        hasPending_ = true;
        break;
    case ForceMode::Acceleration:
        pendingAngularAcceleration_ += torque;
        hasPending_ = true;
        break;
    case ForceMode::Impulse: {
        const detail::BodyEntry* e = PhysicsScene::EntryOf(*this);
        // The change in spin depends on the body's inertia, which only the Bullet body can give;
        // without one the impulse is kept for later.
        if (e && e->body) angularVelocity += PhysicsScene::ApplyInverseInertia(*this, torque);
        else pendingAngularImpulse_ += torque; // no body yet to ask for the inertia
        hasPending_ = true;
        break;
    }
    case ForceMode::VelocityChange:
        angularVelocity += Mask(torque, freezeRotationX, freezeRotationY, freezeRotationZ);
        break;
    }
}

void Rigidbody::AddRelativeTorque(Vec3 torque, ForceMode mode) { AddTorque(transform().rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 position, ForceMode mode) {
    AddForce(force, mode);
    // The lever arm starts at the centre of mass: 1 unit along x with a force of 10 along y gives
    // a torque of 10 about z, and a force through the centre gives none.
    AddTorque(Cross(position - worldCenterOfMass(), force), mode);
}

void Rigidbody::AddExplosionForce(float force, Vec3 position, float radius, float upwardsModifier, ForceMode mode) {
    if (isKinematic || !std::isfinite(force) || !std::isfinite(radius)) return;
    float scale = 1;
    // A radius of 0 or less skips the falloff. With force 100, radius 10 and a distance of 4, the
    // scale is 0.6 and the push 60.
    if (radius > 0) {
        float distance = PhysicsScene::DistanceToBody(*this, position);
        if (distance >= radius) return;
        scale = 1 - distance / radius;
    }
    Vec3 centre = worldCenterOfMass();
    // Lowering the point tilts the push upwards: a blast level with the centre and 3 units to its
    // side, with a modifier of 4, pushes 0.6 sideways and 0.8 up.
    Vec3 direction = (centre - (position - Vec3::Up() * upwardsModifier)).Normalized();
    // A zero direction leaves no line to push along, as when the centre lies on the lowered point,
    // so the body goes straight up.
    if (direction == Vec3{}) direction = Vec3::Up();
    AddForce(direction * (force * scale), mode);
}

Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::SetPosition(Vec3 p) { transform().SetPosition(p); }
void Rigidbody::SetRotation(Quat q) { transform().SetRotation(q); }
void Rigidbody::MovePosition(Vec3 p) { transform().SetPosition(p); }
void Rigidbody::MoveRotation(Quat q) { transform().SetRotation(q); }

void Rigidbody::Sleep() {
    detail::BodyEntry* e = PhysicsScene::EntryOf(*this);
    if (isKinematic || !e || !e->body) return;
    CatchUp(); // else a switch applied at the next step would wake it again
    // The fields, the entry's written copies and Bullet's own velocities are zeroed together, so
    // all three agree that the body is at rest.
    velocity = angularVelocity = Vec3{};
    e->writtenVelocity = e->writtenAngularVelocity = Vec3{};
    e->body->setLinearVelocity(btVector3(0, 0, 0));
    e->body->setAngularVelocity(btVector3(0, 0, 0));
    e->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
    detail::BodyEntry* e = PhysicsScene::EntryOf(*this);
    if (!e || !e->body) return;
    CatchUp();
    // The forced form wakes the body even where Bullet would pass over a static or kinematic one.
    e->body->activate(true);
    e->awake = true;
}

bool Rigidbody::IsSleeping() const {
    const detail::BodyEntry* e = PhysicsScene::EntryOf(*this);
    // Both the field and the entry's flag must say dynamic, since the field can change before the
    // simulation takes it up. Without a body the answer is false.
    return e && e->body && !isKinematic && !e->kinematic && !e->body->isActive();
}

Vec3 Rigidbody::centerOfMass() const {
    const detail::BodyEntry* e = PhysicsScene::EntryOf(*this);
    // Without an entry the centre falls back to the object's origin.
    return e ? detail::FromBt(e->com) : Vec3{};
}

Vec3 Rigidbody::worldCenterOfMass() const { return transform().position() + transform().rotation() * centerOfMass(); }

Vec3 Rigidbody::GetPointVelocity(Vec3 worldPoint) const {
    // The spin adds to the linear velocity: turning at 2 radians per second about z, a point 3
    // units along x from the centre gains 6 along y.
    return velocity + Cross(angularVelocity, worldPoint - worldCenterOfMass());
}

} // namespace engine
