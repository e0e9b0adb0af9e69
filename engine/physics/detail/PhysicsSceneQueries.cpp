// Ray, sphere and overlap queries. The layer and trigger filters live in the Bullet callbacks, so
// Bullet skips what the caller does not want rather than us sorting through its answers.

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsScene.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Past this a query is clipped to the physics scene's bounds, so float precision holds.
constexpr float kLongQuery = 1000.0f;

// Coarse filter the callbacks run on a whole Bullet object before its shape is tested. It
// overrides Bullet's own group and mask check, so the categories used for stepping play no part in
// queries; an object without a tag is left out.
bool MayPass(const btBroadphaseProxy* proxy, const PhysicsScene& scene, const QueryFilter& filter) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
    if (!tag) return false;
    // A collider with its own object gets its full answer here. A body's solids may sit on
    // different layers, so the body goes through if it has one at all, and addSingleResult settles
    // each child.
    if (tag->collider) return scene.Passes(*tag->collider, filter);
    return tag->body && !tag->body->solids.empty(); // children are filtered one by one
}

// Where a ray of `length` along `dir` (unit) from `from` leaves the box; false when it misses it.
bool ClipToBox(const btVector3& from, const btVector3& dir, const btVector3& lo, const btVector3& hi, float& length) {
    // Slab test: t0 to t1 is the stretch of the ray inside the slabs seen so far. From x = -5
    // along +x with a box from -1 to 1 on each axis, a = 4 and b = 6, so a length of 5000 becomes
    // 6.
    float t0 = 0, t1 = length;
    for (int axis = 0; axis < 3; ++axis) {
        // Nearly parallel to this slab: dividing would blow up, and the ray is either between the
        // two planes for its whole length or outside them.
        if (std::fabs(dir[axis]) < 1e-9f) {
            if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
            continue;
        }
        float a = (lo[axis] - from[axis]) / dir[axis];
        float b = (hi[axis] - from[axis]) / dir[axis];
        // Going towards the negative side the ray enters through `hi`, so the two crossings swap.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    // Written on success alone; a miss leaves the caller's length as it was. The start is not
    // moved, so fractions are still measured from the ray's origin.
    length = t1;
    return true;
}

} // namespace

// Turns Bullet's answer into one of our colliders. The index matters just for a compound, whose
// children stand in the same order as `solids`; reordering one without the other would name the
// wrong collider.
ColliderEntry* PhysicsScene::Resolve(const btCollisionObject* object, int childIndex) {
    const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    if (!tag->body) return nullptr;
    const auto& solids = tag->body->solids;
    if (solids.empty()) return nullptr;
    // Must come before the index check: a ray or sweep that hits a plain shape brings no shape
    // info, so the callbacks pass -1, which the check would refuse.
    if (!tag->body->compound) return solids.front();
    if (childIndex < 0 || childIndex >= static_cast<int>(solids.size())) return nullptr;
    return solids[static_cast<size_t>(childIndex)];
}

// The exact filter for one collider, shared by the coarse test and the result callbacks.
bool PhysicsScene::Passes(const ColliderEntry& c, const QueryFilter& filter) const {
    if (c.role == ColliderEntry::Role::None) return false;
    if (c.trigger && !filter.hitTriggers) return false;
    const GameObject& object = c.collider->gameObject();
    int layer = object.layer();
    // The range is checked before the shift, since shifting by a negative count or by 32 and more
    // is undefined. Layer 3 tests bit 8 of the mask; a layer outside 0 to 31 matches no mask.
    if (layer < 0 || layer > 31 || !(filter.layerMask & (1u << layer))) return false;
    // An object waiting to be destroyed may still have its shape in Bullet; queries stop seeing it
    // at once.
    return !object.IsDestroyPending();
}

const BodyEntry* PhysicsScene::EntryOf(const Rigidbody& rb) { return rb.entry_; }
BodyEntry* PhysicsScene::EntryOf(Rigidbody& rb) { return rb.entry_; }

// Without a body, or with a kinematic one, the answer is zero, so a torque has no effect there.
Vec3 PhysicsScene::ApplyInverseInertia(const Rigidbody& rb, Vec3 v) {
    const BodyEntry* b = rb.entry_;
    if (!b || !b->body || b->kinematic) return {};
    // The tensor is applied first, then the factor axis by axis: a factor of (1, 0, 1) drops the y
    // part of the result.
    return FromBt(b->body->getInvInertiaTensorWorld() * ToBt(v) * b->angularFactor);
}

// Takes the smallest distance over the solids, each measured in its own frame. A point inside a
// box, sphere or capsule gives 0.
float PhysicsScene::DistanceToBody(const Rigidbody& rb, Vec3 point) {
    const BodyEntry* b = rb.entry_;
    if (!b || b->solids.empty()) return Distance(point, rb.worldCenterOfMass());
    const Transform& t = rb.transform();
    // Built from the Transform rather than the Bullet body, so it follows a move not yet synced.
    // Scale is left out because `local` is already in world units.
    btTransform objectPose(ToBt(t.rotation()), ToBt(t.position()));
    btVector3 p = ToBt(point);
    float best = BT_LARGE_FLOAT;
    for (const ColliderEntry* s : b->solids) {
        btTransform frame = objectPose * s->local;
        // Both frames are rigid, so a length measured in the shape's frame is also the length in
        // the world.
        btVector3 q = frame.invXform(p);
        float d = 0;
        const btCollisionShape* shape = s->shape.get();
        switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            // Clamping to the half extents gives the box's nearest point. With halves of 1 and q =
            // (3, 0.5, 0) that is (1, 0.5, 0), so d = 2.
            btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            btVector3 c(btClamped(q.x(), -half.x(), half.x()), btClamped(q.y(), -half.y(), half.y()),
                        btClamped(q.z(), -half.z(), half.z()));
            d = (q - c).length();
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            d = std::max(0.0f, q.length() - static_cast<const btSphereShape*>(shape)->getRadius());
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            int up = capsule->getUpAxis();
            btVector3 c(0, 0, 0);
            // The nearest point on the capsule's inner segment; the half height leaves out the
            // round caps. With half height 1, radius 0.5, y up and q = (2, 3, 0), c is (0, 1, 0)
            // and d is about 2.83 - 0.5 = 2.33.
            c[up] = btClamped(q[up], -capsule->getHalfHeight(), capsule->getHalfHeight());
            d = std::max(0.0f, (q - c).length() - capsule->getRadius());
            break;
        }
        // Other shapes are measured by their world bounding box, hence `p` and not `q`. The box
        // encloses the shape, so the result can be shorter than the true distance.
        default: {
            btVector3 lo, hi;
            shape->getAabb(frame, lo, hi);
            btVector3 c(btClamped(p.x(), lo.x(), hi.x()), btClamped(p.y(), lo.y(), hi.y()),
                        btClamped(p.z(), lo.z(), hi.z()));
            d = (p - c).length();
            break;
        }
        }
        best = std::min(best, d);
    }
    return best;
}

// ---- rays -------------------------------------------------------------------------------------

namespace {

// A hit before it becomes a RaycastHit: `fraction` runs from 0 at the ray's start to 1 at its end,
// and `normal` is in world axes.
struct RayHitRecord {
    ColliderEntry* collider;
    float fraction;
    btVector3 normal;
};

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool normalInWorld) {
    return normalInWorld ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
}

// Keeps the nearest hit that passes. The returned fraction tells Bullet how much of the ray is
// still of interest, so each accepted hit shortens the search.
class ClosestRay final : public btCollisionWorld::RayResultCallback {
public:
    ClosestRay(const PhysicsScene& scene, const QueryFilter& filter) : scene_(scene), filter_(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MayPass(proxy, scene_, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        ColliderEntry* c = PhysicsScene::Resolve(r.m_collisionObject,
                                                 r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        // The fraction stays as it was, so a filtered collider in front does not hide one behind
        // it.
        if (!c || !scene_.Passes(*c, filter_)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = {c, r.m_hitFraction, WorldNormal(r, normalInWorld)};
        return r.m_hitFraction;
    }
    RayHitRecord hit{nullptr, 1, {0, 0, 0}};

private:
    const PhysicsScene& scene_;
    const QueryFilter& filter_;
};

// Collects every collider along the ray. m_closestHitFraction is left at its starting 1, so no hit
// shortens the ray for those that follow.
class EveryRay final : public btCollisionWorld::RayResultCallback {
public:
    EveryRay(const PhysicsScene& scene, const QueryFilter& filter) : scene_(scene), filter_(filter) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MayPass(proxy, scene_, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        ColliderEntry* c = PhysicsScene::Resolve(r.m_collisionObject,
                                                 r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!c || !scene_.Passes(*c, filter_)) return m_closestHitFraction;
        m_collisionObject = r.m_collisionObject;
        // One hit a collider: a mesh is met at several triangles, keep the nearest.
        for (RayHitRecord& h : hits) {
            if (h.collider != c) continue;
            // A mesh met at 0.6 and then at 0.4 keeps the record at 0.4, normal included.
            if (r.m_hitFraction < h.fraction) h = {c, r.m_hitFraction, WorldNormal(r, normalInWorld)};
            return m_closestHitFraction;
        }
        hits.push_back({c, r.m_hitFraction, WorldNormal(r, normalInWorld)});
        return m_closestHitFraction;
    }
    // In the order the colliders were first met, which need not be by distance.
    std::vector<RayHitRecord> hits;

private:
    const PhysicsScene& scene_;
    const QueryFilter& filter_;
};

RaycastHit MakeHit(const ColliderEntry& c, btVector3 point, btVector3 normal, float distance) {
    RaycastHit hit;
    hit.point = FromBt(point);
    // A zero normal is passed on as it is, since normalising it would divide by zero.
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
    hit.collider = c.collider;
    hit.rigidbody = c.owner ? c.owner->rb : nullptr;
    // With an owning body the hit names the body's transform, even when the collider sits on a
    // child object; `collider` still gives the exact part.
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &c.collider->transform();
    return hit;
}

} // namespace

// Normalises the direction and settles the length; false when the query cannot hit anything.
static bool PrepareCast(btDbvtBroadphase& broadphase, Vec3 origin, Vec3& direction, float& length, float pad) {
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(length > 0)) return false;
    float dirLength = direction.Length();
    if (!(dirLength > 1e-8f) || !std::isfinite(dirLength)) return false;
    // Changed in the caller's variable: the end point, and the distance as fraction times length,
    // are right only with a unit direction.
    direction = direction / dirLength;
    if (length > kLongQuery) {
        btVector3 lo, hi;
        broadphase.getBroadphaseAabb(lo, hi);
        // A sphere can touch the bounds while its centre is still a radius outside them, so the
        // box grows by `pad`, plus one unit of slack.
        btVector3 margin(pad + 1, pad + 1, pad + 1);
        // An infinite length cannot go through the clipping arithmetic, so it starts from Bullet's
        // largest float. From z = -5 along +z with bounds ending at z = 50 and no pad, the box
        // ends at 51 and the length becomes 56.
        float clipped = std::isfinite(length) ? length : BT_LARGE_FLOAT;
        if (!ClipToBox(ToBt(origin), ToBt(direction), lo - margin, hi + margin, clipped)) return false;
        length = std::min(length, clipped);
    }
    return true;
}

std::optional<RaycastHit> PhysicsScene::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                const QueryFilter& filter) {
    // Must run before anything is read from Bullet: it brings in added colliders and drops removed
    // ones. Moving a transform does not by itself set the flag it tests.
    SyncIfChanged();
    if (colliders_.empty()) return std::nullopt;
    float length = maxDistance;
    if (!PrepareCast(*broadphase_, origin, direction, length, 0)) return std::nullopt;
    btVector3 from = ToBt(origin), to = ToBt(origin + direction * length);
    ClosestRay callback(*this, filter);
    dynamics_->rayTest(from, to, callback);
    if (!callback.hit.collider) return std::nullopt;
    // A fraction of the settled length, not of maxDistance: after clipping to 56, a fraction of
    // 0.25 means a distance of 14.
    float f = callback.hit.fraction;
    return MakeHit(*callback.hit.collider, from.lerp(to, f), callback.hit.normal, f * length);
}

std::vector<RaycastHit> PhysicsScene::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                                 const QueryFilter& filter) {
    SyncIfChanged();
    std::vector<RaycastHit> out;
    if (colliders_.empty()) return out;
    float length = maxDistance;
    if (!PrepareCast(*broadphase_, origin, direction, length, 0)) return out;
    btVector3 from = ToBt(origin), to = ToBt(origin + direction * length);
    EveryRay callback(*this, filter);
    dynamics_->rayTest(from, to, callback);
    out.reserve(callback.hits.size());
    // The hits go out in the order they were collected, without sorting by distance.
    for (const RayHitRecord& h : callback.hits)
        out.push_back(MakeHit(*h.collider, from.lerp(to, h.fraction), h.normal, h.fraction * length));
    return out;
}

// ---- spheres ----------------------------------------------------------------------------------

namespace {

// Gathers the colliders a probe sphere touches. Bullet reports contact points, so one collider can
// come up several times and is kept once.
class OverlapCollector final : public btCollisionWorld::ContactResultCallback {
public:
    OverlapCollector(const PhysicsScene& scene, const QueryFilter& filter, const btCollisionObject& probe)
        : scene_(scene), filter_(filter), probe_(probe) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MayPass(proxy, scene_, filter_); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Touching counts; a near miss inside Bullet's contact margin does not.
        if (cp.getDistance() > 1e-5f) return 0;
        // Bullet may put the probe on either side, so the side is found by address, and the child
        // index is taken from the other one.
        bool firstIsProbe = w0->getCollisionObject() == &probe_;
        const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderEntry* c = PhysicsScene::Resolve(other, firstIsProbe ? index1 : index0);
        if (c && scene_.Passes(*c, filter_) && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
    std::vector<ColliderEntry*> found;

private:
    const PhysicsScene& scene_;
    const QueryFilter& filter_;
    const btCollisionObject& probe_;
};

// Like ClosestRay but for a moving sphere, with a list of colliders to pass through. It holds
// references, so the filter and the list must outlive the sweep.
class ClosestSweep final : public btCollisionWorld::ConvexResultCallback {
public:
    ClosestSweep(const PhysicsScene& scene, const QueryFilter& filter, const std::vector<ColliderEntry*>& skip)
        : scene_(scene), filter_(filter), skip_(skip) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return MayPass(proxy, scene_, filter_); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        ColliderEntry* c = PhysicsScene::Resolve(r.m_hitCollisionObject,
                                                 r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!c || !scene_.Passes(*c, filter_)) return m_closestHitFraction;
        // The fraction is left alone here too, so the sweep goes on to what lies behind a collider
        // it began in.
        if (std::find(skip_.begin(), skip_.end(), c) != skip_.end()) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = c;
        point = r.m_hitPointLocal; // Bullet gives the point in world space here
        normal = normalInWorld ? r.m_hitNormalLocal
                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    ColliderEntry* hit = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};

private:
    const PhysicsScene& scene_;
    const QueryFilter& filter_;
    const std::vector<ColliderEntry*>& skip_;
};

} // namespace

std::vector<Collider*> PhysicsScene::OverlapSphere(Vec3 center, float radius, const QueryFilter& filter) {
    SyncIfChanged();
    std::vector<Collider*> out;
    // The negated test also refuses NaN. A radius of 0 is allowed and works as a point test, with
    // the tiny radius set below.
    if (colliders_.empty() || !(radius >= 0) || !std::isfinite(radius)) return out;
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is not added to the world, so it needs no tag, and both it and the sphere can live
    // on the stack for the length of the call.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCollector collector(*this, filter, probe);
    dynamics_->contactTest(&probe, collector);
    // Ordered by id, so the result does not depend on the order in which Bullet reported the
    // contacts.
    std::sort(collector.found.begin(), collector.found.end(),
              [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; });
    out.reserve(collector.found.size());
    for (ColliderEntry* c : collector.found) out.push_back(c->collider);
    return out;
}

std::optional<RaycastHit> PhysicsScene::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                   const QueryFilter& filter) {
    // A zero, negative or NaN radius becomes a plain ray.
    if (!(radius > 0)) return Raycast(origin, direction, maxDistance, filter);
    SyncIfChanged();
    if (colliders_.empty()) return std::nullopt;
    float length = maxDistance;
    if (!PrepareCast(*broadphase_, origin, direction, length, radius)) return std::nullopt;

    // What the sphere overlaps where it starts is not hit, as a sweep only finds what it runs into.
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(origin)));
    // Uses the same filter as the sweep, so the skip list holds just colliders the sweep could
    // otherwise have reported.
    OverlapCollector start(*this, filter, probe);
    dynamics_->contactTest(&probe, start);

    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + direction * length));
    ClosestSweep sweep(*this, filter, start.found);
    dynamics_->convexSweepTest(&sphere, from, to, sweep, 0);
    if (!sweep.hit) return std::nullopt;
    // The distance is how far the centre travels, not how far the contact point is. A sphere of
    // radius 1 heading straight at a wall 10 away with a length of 20 stops at fraction 0.45:
    // distance 9, point at 10.
    return MakeHit(*sweep.hit, sweep.point, sweep.normal, sweep.m_closestHitFraction * length);
}

} // namespace engine::detail
