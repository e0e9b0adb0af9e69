/*
 * Joins colliders to their world's physics scene while they are enabled, finds the body they
 * belong to and reports their world box. Enabling creates the scene if need be, while disabling
 * only looks it up.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsScene.h"

namespace engine {

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::center)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("walkable", &Collider::walkable);
}

void Collider::OnEnable() { PhysicsWorld::Of(world()).scene().Add(*this); }

void Collider::OnDisable() {
    if (!entry_) return;
    if (PhysicsWorld* physics = world().GetSubsystem<PhysicsWorld>()) physics->scene().Remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object, so an enabled body there wins over one on a parent.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& c : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    if (!entry_ || entry_->role == detail::ColliderEntry::Role::None || !entry_->shape)
        return {transform().position(), {}};
    btTransform frame = entry_->local;
    if (entry_->owner) {
        // With an owner, `local` is relative to the body and must be composed with the body's
        // current pose; otherwise it is used as the world pose.
        const Transform& bt = entry_->owner->rb->transform();
        frame = btTransform(detail::ToBt(bt.rotation()), detail::ToBt(bt.position())) * entry_->local;
    }
    btVector3 lo, hi;
    entry_->shape->getAabb(frame, lo, hi);
    // Corners at 1 and 5 on an axis give centre 3 and half-size 2.
    return {detail::FromBt((lo + hi) * 0.5f), detail::FromBt((hi - lo) * 0.5f)};
}

} // namespace engine
