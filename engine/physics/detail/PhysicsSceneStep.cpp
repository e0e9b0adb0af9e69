// One fixed step: forces in, Bullet's step, poses and velocities out, then contact and trigger
// callbacks derived by comparing this step's touching pairs with the last step's.

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsScene.h"

#include <algorithm>
#include <array>

namespace engine::detail {
namespace {
// A contact this close counts as touching; so does one the solver pushed on this step (a body
// stopped just short of the floor by Bullet's look-ahead has still hit it).
constexpr float kTouchDistance = 0.002f;
} // namespace

// One event waiting for its calls.
struct DispatchItem {
    enum class Type { Enter, Stay, Exit };
    Type type;
    PairKind kind;
    ColliderEntry* a;
    ColliderEntry* b;
    uint64_t serialA;
    uint64_t serialB;
    Vec3 relativeVelocity;
    std::vector<ContactPoint> contacts; // seen from a
};

void PhysicsScene::Step(double dt) {
    Sync(true);
    if (bodies_.empty() && pairs_.empty() && colliders_.empty()) return;
    if (!quietSync_) { // else every body rests
        for (auto& b : bodies_) {
            if (b->resting) continue; // settled in the sync, while its fields were at hand
            ApplyForcesAndVelocities(*b, dt);
        }
    }
    dynamics_->stepSimulation(static_cast<btScalar>(dt), 0, static_cast<btScalar>(dt));
    WriteBack();
    // Every body asleep before and after, nothing changed, nobody left: Bullet touched no manifold,
    // every pair of last step's carries over as it was, and sleeping pairs send no events.
    if (quietSync_ && !anyAwake_ && removals_ == pairsRemovals_) return;
    GatherPairs();
    DiffAndDispatch();
}

void PhysicsScene::ApplyForcesAndVelocities(BodyEntry& b, double dt) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const auto step = static_cast<float>(dt);
    if (b.kinematic) {
        rb.pendingForce_ = rb.pendingTorque_ = rb.pendingAcceleration_ = Vec3{};
        rb.pendingAngularAcceleration_ = rb.pendingAngularImpulse_ = Vec3{};
        rb.hasPending_ = false;
        // What Bullet will give it for this step: from its last pose to this one.
        b.preStepVelocity = FromBt(
            (body.getWorldTransform().getOrigin() - body.getInterpolationWorldTransform().getOrigin()) / step);
        b.wasActive = true;
        return;
    }
    if (IsResting(b)) {
        // Asleep and untouched: still at rest (whatever woke it since has not moved it yet).
        b.preStepVelocity = Vec3{};
        b.wasActive = false;
        return;
    }
    bool wake = false;
    if (!(rb.velocity == b.writtenVelocity)) {
        body.setLinearVelocity(ToBt(rb.velocity) * b.linearFactor);
        b.writtenVelocity = rb.velocity;
        wake = true;
    }
    if (!(rb.angularVelocity == b.writtenAngularVelocity)) {
        body.setAngularVelocity(ToBt(rb.angularVelocity) * b.angularFactor);
        b.writtenAngularVelocity = rb.angularVelocity;
        wake = true;
    }
    btVector3 force = ToBt(rb.pendingForce_ + rb.pendingAcceleration_ * b.mass);
    if (!force.isZero()) {
        body.applyCentralForce(force);
        wake = true;
    }
    if (btVector3 torque = ToBt(rb.pendingTorque_); !torque.isZero()) {
        body.applyTorque(torque);
        wake = true;
    }
    if (btVector3 alpha = ToBt(rb.pendingAngularAcceleration_); !alpha.isZero()) {
        body.setAngularVelocity(body.getAngularVelocity() + alpha * step * b.angularFactor);
        wake = true;
    }
    if (btVector3 impulse = ToBt(rb.pendingAngularImpulse_); !impulse.isZero()) {
        body.applyTorqueImpulse(impulse);
        wake = true;
    }
    rb.pendingForce_ = rb.pendingTorque_ = rb.pendingAcceleration_ = Vec3{};
    rb.pendingAngularAcceleration_ = rb.pendingAngularImpulse_ = Vec3{};
    rb.hasPending_ = false;
    if (wake) body.activate(true);
    if (body.isActive()) {
        // Our own damping, the engine contract's: v *= 1 / (1 + drag * dt).
        if (rb.drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + rb.drag * step)));
        btVector3 w = body.getAngularVelocity();
        if (rb.angularDrag > 0) w *= 1.0f / (1.0f + rb.angularDrag * step);
        float limit = std::max(0.0f, rb.maxAngularVelocity);
        if (w.length2() > limit * limit) w *= limit / w.length();
        body.setAngularVelocity(w);
    }
    b.preStepVelocity = FromBt(body.getLinearVelocity());
    b.wasActive = body.isActive();
}

void PhysicsScene::WriteBack() {
    written_.clear();
    bool anyAwake = false;
    for (size_t i = 0; i < writeOrder_.size(); ++i) {
        if (i + 4 < writeOrder_.size()) __builtin_prefetch(writeOrder_[i + 4]);
        BodyEntry* b = writeOrder_[i];
        if (b->kinematic || !b->inWorld) continue;
        btRigidBody& body = *b->body;
        b->awake = body.isActive();
        anyAwake |= b->awake;
        if (!b->wasActive && !b->awake) continue;
        const btTransform& pose = body.getWorldTransform();
        Transform& t = b->rb->gameObject().transform();
        t.SetPosition(FromBt(pose.getOrigin() - pose.getBasis() * b->com));
        t.SetRotation(FromBt(pose.getRotation()));
        b->rb->velocity = b->writtenVelocity = FromBt(body.getLinearVelocity());
        b->rb->angularVelocity = b->writtenAngularVelocity = FromBt(body.getAngularVelocity());
        written_.push_back(b);
    }
    anyAwake_ = anyAwake;
    // After all writes, so a body under another moved body does not read as teleported.
    for (BodyEntry* b : written_) b->stamp.Capture(b->rb->gameObject().transform(), nullptr);
}

namespace {

bool Touching(const btManifoldPoint& pt) { return pt.getDistance() <= kTouchDistance || pt.getAppliedImpulse() > 0; }

// Asleep (or static) before the step and after it: Bullet did not touch its manifolds this step.
bool Untouched(const btCollisionObject* o) {
    if (o->isActive()) return false;
    const auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
    return !(tag && tag->body && tag->body->wasActive);
}

} // namespace

void PhysicsScene::AddPair(ColliderEntry* c0, ColliderEntry* c1, const btPersistentManifold* m, int child0,
                           int child1) {
    bool trigger = c0->trigger || c1->trigger;
    // A trigger meets what has a body; a contact needs a dynamic body on one side.
    bool valid = trigger ? (c0->owner || c1->owner)
                         : ((c0->owner && c0->owner->dynamic()) || (c1->owner && c1->owner->dynamic()));
    if (!valid) return; // doomed objects stay in the set; they are never told, and leave silently
    bool zeroIsLo = c0->id < c1->id;
    PairRecord& r = current_.emplace_back();
    r.a = zeroIsLo ? c0 : c1;
    r.b = zeroIsLo ? c1 : c0;
    r.lo = r.a->id;
    r.hiKind = r.b->id * 2 + (trigger ? 1 : 0);
    r.serialA = r.a->serial;
    r.serialB = r.b->serial;
    r.manifold = m;
    r.aIsBody0 = zeroIsLo;
    r.childA = zeroIsLo ? child0 : child1;
    r.childB = zeroIsLo ? child1 : child0;
}

void PhysicsScene::GatherPairs() {
    current_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        // Both sides asleep or static: Bullet left the manifold as it was, and so do we (the
        // pair, if any, is carried over from the last step in the diff).
        if (Untouched(m->getBody0()) && Untouched(m->getBody1())) continue;
        const auto* t0 = static_cast<const ObjectTag*>(m->getBody0()->getUserPointer());
        const auto* t1 = static_cast<const ObjectTag*>(m->getBody1()->getUserPointer());
        if (!t0 || !t1) continue;
        bool split0 = t0->body && t0->body->compound;
        bool split1 = t1->body && t1->body->compound;
        if (!split0 && !split1) {
            // One collider a side: the pair touches when any of its points does.
            int j = 0;
            while (j < n && !Touching(m->getContactPoint(j))) ++j;
            if (j == n) continue;
            ColliderEntry* c0 = Resolve(m->getBody0(), -1);
            ColliderEntry* c1 = Resolve(m->getBody1(), -1);
            if (c0 && c1 && c0 != c1) AddPair(c0, c1, m, -1, -1);
            continue;
        }
        // A compound side: its points may belong to different children.
        std::array<std::pair<int, int>, 4> seen{};
        int distinct = 0;
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (!Touching(pt)) continue;
            std::pair<int, int> children{split0 ? pt.m_index0 : -1, split1 ? pt.m_index1 : -1};
            if (std::find(seen.begin(), seen.begin() + distinct, children) != seen.begin() + distinct) continue;
            if (distinct < static_cast<int>(seen.size())) seen[static_cast<size_t>(distinct++)] = children;
            ColliderEntry* c0 = Resolve(m->getBody0(), children.first);
            ColliderEntry* c1 = Resolve(m->getBody1(), children.second);
            if (c0 && c1 && c0 != c1) AddPair(c0, c1, m, children.first, children.second);
        }
    }
    std::sort(current_.begin(), current_.end());
}

void PhysicsScene::AppendContacts(const PairRecord* first, const PairRecord* last,
                                  std::vector<ContactPoint>& out) const {
    for (const PairRecord* r = first; r != last; ++r) {
        const btPersistentManifold& m = *r->manifold;
        int child0 = r->aIsBody0 ? r->childA : r->childB;
        int child1 = r->aIsBody0 ? r->childB : r->childA;
        for (int j = 0; j < m.getNumContacts(); ++j) {
            const btManifoldPoint& pt = m.getContactPoint(j);
            if (!Touching(pt) || (child0 >= 0 && pt.m_index0 != child0) || (child1 >= 0 && pt.m_index1 != child1))
                continue;
            // Bullet's normal points from body 1 to body 0; ours from b to a.
            btVector3 normal = r->aIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
            out.push_back({FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f), FromBt(normal),
                           pt.getDistance()});
        }
    }
}

void PhysicsScene::DiffAndDispatch() {
    std::vector<DispatchItem> items = DiffPairs();
    if (!items.empty()) Dispatch(items);
}

std::vector<DispatchItem> PhysicsScene::DiffPairs() {
    std::vector<DispatchItem> items;
    auto listening = [](ColliderEntry& c) {
        if (c.listeners.Any(c.collider->gameObject())) return true;
        return c.owner && !c.ownerOnSameObject && c.owner->listeners.Any(c.owner->rb->gameObject());
    };
    auto velocityOf = [](const ColliderEntry& c) {
        return c.owner ? ToBt(c.owner->preStepVelocity) : btVector3(0, 0, 0);
    };
    // [first, last) are the records of one pair this step (none for an exit).
    auto queue = [&](DispatchItem::Type type, const PairRecord& r, ColliderEntry& a, ColliderEntry& b,
                     const PairRecord* first, const PairRecord* last) {
        if (!listening(a) && !listening(b)) return;
        DispatchItem& item = items.emplace_back();
        item = {type, r.kind(), &a, &b, r.serialA, r.serialB, r.relativeVelocity, {}};
        // Read now: a handler may change the scene and with it Bullet's manifolds.
        if (r.kind() == PairKind::Collision) AppendContacts(first, last, item.contacts);
    };
    auto exit = [&](const PairRecord& r) {
        // Only while both are still in the physics scene: leaving it ends a pair silently.
        auto a = liveColliders_.find(r.serialA);
        auto b = liveColliders_.find(r.serialB);
        if (a == liveColliders_.end() || b == liveColliders_.end()) return;
        queue(DispatchItem::Type::Exit, r, *a->second, *b->second, nullptr, nullptr);
    };
    // A pair of last step's that nobody's manifold spoke for: still there if both sides sleep.
    auto asleep = [](const ColliderEntry& e) {
        if (e.role == ColliderEntry::Role::Child) return e.owner->inWorld && Untouched(e.owner->body.get());
        return e.role == ColliderEntry::Role::Own && e.inWorld && Untouched(e.object.get());
    };
    const bool pairsStillValid = removals_ == pairsRemovals_;
    auto carried = [&](PairRecord& r) {
        if (!pairsStillValid) {
            auto a = liveColliders_.find(r.serialA);
            auto b = liveColliders_.find(r.serialB);
            if (a == liveColliders_.end() || b == liveColliders_.end()) return false;
            r.a = a->second;
            r.b = b->second;
        }
        return asleep(*r.a) && asleep(*r.b);
    };

    // Walk last step's pairs and this step's side by side; each of this step's pairs keeps one
    // record (the first of its run) for the next step.
    size_t i = 0, j = 0;
    next_.clear();
    while (i < pairs_.size() || j < current_.size()) {
        if (j == current_.size() || (i < pairs_.size() && pairs_[i] < current_[j])) {
            PairRecord& before = pairs_[i++];
            if (carried(before)) next_.push_back(before); // no stays while both sleep, as is common
            else exit(before);
            continue;
        }
        size_t end = j + 1;
        while (end < current_.size() && current_[end].SameKey(current_[j])) ++end;
        PairRecord& now = current_[j];
        const PairRecord* first = &current_[j];
        const PairRecord* last = current_.data() + end;
        if (i < pairs_.size() && pairs_[i].SameKey(now)) {
            const PairRecord& before = pairs_[i++];
            if (now.serialA == before.serialA && now.serialB == before.serialB) {
                now.relativeVelocity = before.relativeVelocity;
                queue(DispatchItem::Type::Stay, now, *now.a, *now.b, first, last);
            } else {
                exit(before);
                now.relativeVelocity = FromBt(velocityOf(*now.a) - velocityOf(*now.b));
                queue(DispatchItem::Type::Enter, now, *now.a, *now.b, first, last);
            }
        } else {
            now.relativeVelocity = FromBt(velocityOf(*now.a) - velocityOf(*now.b));
            queue(DispatchItem::Type::Enter, now, *now.a, *now.b, first, last);
        }
        next_.push_back(now);
        j = end;
    }
    pairs_.swap(next_);
    pairsRemovals_ = removals_;
    return items;
}

void PhysicsScene::Dispatch(std::vector<DispatchItem>& items) {
    // Handlers run from here on. Entries are re-found by serial once any collider has left, and
    // listeners are re-checked once any listener was made or unmade, before every call.
    const uint64_t removalsBefore = removals_;
    auto alive = [&](ColliderEntry*& e, uint64_t serial) {
        if (removals_ != removalsBefore) {
            auto it = liveColliders_.find(serial);
            if (it == liveColliders_.end()) return false;
            e = it->second;
        }
        return !e->collider->gameObject().IsDestroyPending();
    };
    struct Receiver {
        Component* component;
        PhysicsListener* listener;
        bool onBody;
    };
    std::vector<Receiver> receivers;
    Collision collision;
    for (DispatchItem& item : items) {
        for (int side = 0; side < 2; ++side) {
            if (!alive(item.a, item.serialA) || !alive(item.b, item.serialB)) break;
            ColliderEntry* mine = side == 0 ? item.a : item.b;
            receivers.clear();
            GameObject& object = mine->collider->gameObject();
            for (const auto& l : mine->listeners.Get(object)) receivers.push_back({l.component, l.listener, false});
            if (mine->owner && &mine->owner->rb->gameObject() != &object)
                for (const auto& l : mine->owner->listeners.Get(mine->owner->rb->gameObject()))
                    receivers.push_back({l.component, l.listener, true});
            const uint64_t listenersBefore = PhysicsListener::generation();
            for (const Receiver& r : receivers) {
                if (!alive(item.a, item.serialA) || !alive(item.b, item.serialB)) break;
                mine = side == 0 ? item.a : item.b;
                if (PhysicsListener::generation() != listenersBefore) {
                    // Still one of the listeners where it was found?
                    const GameObject* where = r.onBody ? (mine->owner ? &mine->owner->rb->gameObject() : nullptr)
                                                       : &mine->collider->gameObject();
                    if (!where) continue;
                    const auto& now = r.onBody ? mine->owner->listeners.Get(*where) : mine->listeners.Get(*where);
                    if (std::none_of(now.begin(), now.end(),
                                     [&](const ListenerCache::Entry& e) { return e.component == r.component; }))
                        continue;
                }
                if (!r.component->isActiveAndEnabled()) continue;
                Deliver(item, side, *r.listener, collision);
            }
        }
    }
}

// One call: `side` 0 is the event seen from a, 1 from b (the other way round: negated velocity
// and normals).
void PhysicsScene::Deliver(const DispatchItem& item, int side, PhysicsListener& listener, Collision& collision) {
    ColliderEntry& mine = side == 0 ? *item.a : *item.b;
    ColliderEntry& theirs = side == 0 ? *item.b : *item.a;
    Collider& other = *theirs.collider;
    if (item.kind == PairKind::Trigger) {
        if (item.type == DispatchItem::Type::Enter) listener.OnTriggerEnter(other);
        else if (item.type == DispatchItem::Type::Stay) listener.OnTriggerStay(other);
        else listener.OnTriggerExit(other);
        return;
    }
    Rigidbody* otherBody = theirs.owner ? theirs.owner->rb : nullptr;
    collision.collider = &other;
    collision.rigidbody = otherBody;
    collision.gameObject = otherBody ? &otherBody->gameObject() : &other.gameObject();
    collision.transform = &collision.gameObject->transform();
    collision.thisCollider = mine.collider;
    collision.relativeVelocity = side == 0 ? item.relativeVelocity : -item.relativeVelocity;
    collision.contacts = item.contacts;
    if (side == 1)
        for (ContactPoint& p : collision.contacts) p.normal = -p.normal;
    if (item.type == DispatchItem::Type::Enter) listener.OnCollisionEnter(collision);
    else if (item.type == DispatchItem::Type::Stay) listener.OnCollisionStay(collision);
    else listener.OnCollisionExit(collision);
}

} // namespace engine::detail
