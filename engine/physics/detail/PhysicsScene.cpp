/*
 * Keeps a Bullet dynamics world in step with the engine's Collider and Rigidbody components. Add
 * and Remove maintain one entry per component, and Sync does the bulk of the work in a fixed
 * order: bodies are created or checked first, then colliders find their body and build shapes,
 * then bodies are reshaped and placed. A solid collider under a body becomes a child of that
 * body's shape, while triggers, static colliders and meshes on kinematic bodies get a collision
 * object of their own. Dirty flags, version stamps and removal counts let a sync skip what has not
 * changed. Bullet holds raw pointers into the entries, so objects leave the world before their
 * memory goes.
 */
#include "engine/physics/detail/PhysicsScene.h"

#include "engine/core/AssetSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/mesh/ObjReader.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Bullet multiplies the two frictions of a contact: this gives 0.6 between two of ours.
constexpr float kFriction = 0.7745967f;
// Below these speeds for a while a body falls asleep (about the energy at which common engines do).
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// A kinematic body that jumps further than this in one step was placed, not moved: it takes no
// velocity from the jump, so it does not fling what it lands in.
constexpr float kKinematicTeleport = 1.0f;

// Bullet asks this callback instead of doing its own group and mask test, so that test is repeated
// here first. A pair refused here gets no contacts and no trigger overlap.
class OverlapFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        const auto* t0 = static_cast<const ObjectTag*>(
            static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const auto* t1 = static_cast<const ObjectTag*>(
            static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        // An object without a tag is judged by the masks alone.
        if (!t0 || !t1) return true;
        // A body's own triggers and meshes never meet the body.
        if (t0->ownerSerial != 0 && t0->ownerSerial == t1->ownerSerial) return false;
        // Equal non-zero groups ignore each other: 3 against 3 is refused, while 3 against 4, or 0
        // against 0, may collide.
        uint64_t group0 = Group(*t0);
        return group0 == 0 || group0 != Group(*t1);
    }

private:
    // A body's own tag names the body, and a collider's tag leads to its owner, so whatever rides
    // on a body shares the body's group. A static collider has no owner and gets 0, which excludes
    // nothing.
    static uint64_t Group(const ObjectTag& t) {
        const BodyEntry* b = t.body ? t.body : t.collider ? t.collider->owner : nullptr;
        return b && b->rb ? b->rb->collisionGroup : 0;
    }
};

// Bodies and colliders live apart from their components; the sync fetches this many entries ahead.
constexpr size_t kPrefetchAhead = 4;

// A quaternion and its negative are the same rotation, hence the absolute value of w. With w =
// cos(angle / 2), the limit lets through turns of up to about 0.003 radians.
bool IsIdentity(const btQuaternion& q) { return std::fabs(std::fabs(q.w()) - 1.0f) < 1e-6f; }

// Equal within a distance of 1e-6, since the limit applies to the squared length. The dot product
// is near 1 or -1 for equal rotations, and both count as the same.
bool SamePose(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-12f) return false;
    return std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

// Looser than SamePose, with a distance of 1e-5: a difference here can cost a rebuild of the
// body's shape, so rounding in the transform chain must not trigger it.
bool SamePlacement(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    return std::fabs(std::fabs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

template <class T>
void EraseValue(std::vector<T*>& v, T* value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

} // namespace

// Bullet needs both sides to accept a pair, so these masks must stay symmetric: if one category
// lists another, that one must list it back. Static solids, for example, leave out kinematic
// objects, and kinematic objects leave out static solids.
int CategoryMask(int category) {
    constexpr int all = kStaticSolid | kStaticTrigger | kKinematic | kDynamic | kBodyTrigger;
    switch (category) {
    case kStaticSolid: return kDynamic | kBodyTrigger;
    case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger;
    case kKinematic: return kDynamic | kStaticTrigger | kBodyTrigger;
    case kDynamic:
    case kBodyTrigger: return all;
    default: return 0;
    }
}

// ---- small helpers ----------------------------------------------------------------------------

bool Stamp::Matches(const Transform& from, const Transform* stop) const {
    // Walks from the transform up to the stop, which is left out, comparing versions in the order
    // Capture stored them. A null stop means up to the root.
    size_t i = 0;
    for (const Transform* t = &from; t && t != stop; t = t->parent(), ++i)
        if (i >= count_ || At(i) != t->version()) return false;
    // The chain may have become shorter while its remaining versions still agree, so the length
    // has to match too.
    return i == count_;
}

void Stamp::Capture(const Transform& from, const Transform* stop) {
    // The first versions go into the fixed array and deeper ones spill into the vector. count_
    // covers both, so it has to restart together with more_.
    count_ = 0;
    more_.clear();
    for (const Transform* t = &from; t && t != stop; t = t->parent(), ++count_) {
        if (count_ < inline_.size()) inline_[count_] = t->version();
        else more_.push_back(t->version());
    }
}

// The listeners are gathered again only when the global generation has moved on, so the object
// argument is not looked at on a hit. A cache must therefore be used with one and the same object.
const std::vector<ListenerCache::Entry>& ListenerCache::Get(const GameObject& object) {
    uint64_t generation = PhysicsListener::generation();
    if (generation_ == generation) return listeners_;
    generation_ = generation;
    listeners_.clear();
    // Both pointers are kept because the component and its listener interface are different base
    // parts of one object and may have different addresses.
    for (const auto& c : object.components())
        if (auto* l = dynamic_cast<PhysicsListener*>(c.get())) listeners_.push_back({c.get(), l});
    return listeners_;
}

// ---- the scene --------------------------------------------------------------------------------

PhysicsScene::PhysicsScene(World& world) : world_(world) {
    // Bullet's default pools hold 4096 contact manifolds and pair algorithms, about 4 MB taken at
    // once; a house has a few hundred pairs at most, and past the pools Bullet allocates as needed.
    btDefaultCollisionConstructionInfo info;
    // Lowering the two pool sizes takes effect only if done before the configuration is built from
    // this info.
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>(info);
    // The parts are built in dependency order, because the dispatcher, broadphase, solver and
    // configuration are passed on by raw pointer. They must outlive the dynamics world.
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    filter_ = std::make_unique<OverlapFilter>();
    // The pair cache stores just the pointer, so filter_ keeps the callback alive for as long as
    // the broadphase may ask it.
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                          configuration_.get());
    dynamics_->setGravity(ToBt(gravity_));
    // Static objects are re-boxed by us when they move; Bullet only re-boxes what is awake.
    dynamics_->setForceUpdateAllAabbs(false);
}

// Objects are taken out of the Bullet world before the entries that own them are freed. The
// components may outlive the scene, so their entry_ is cleared to leave no dangling pointer, and a
// later Add can register them again.
PhysicsScene::~PhysicsScene() {
    for (auto& c : colliders_) {
        if (c->inWorld) dynamics_->removeCollisionObject(c->object.get());
        c->inWorld = false;
        c->collider->entry_ = nullptr;
    }
    for (auto& b : bodies_) {
        if (b->inWorld) dynamics_->removeRigidBody(b->body.get());
        b->inWorld = false;
        b->rb->entry_ = nullptr;
    }
    colliders_.clear();
    bodies_.clear();
}

void PhysicsScene::SetGravity(Vec3 g) {
    gravity_ = g;
    // Bodies opt out of the world's gravity in CreateBody, so the new value reaches them by this
    // counter: SyncBodies sees that gravitySeen is behind and calls ApplySettings.
    ++gravityGeneration_;
    dynamics_->setGravity(ToBt(g));
    // Bodies pick it up in their next settings check.
}

// Makes only the bookkeeping entry; shape, owner and Bullet object wait for the next Sync. Entries
// live on the heap, so pointers to them stay valid while colliders_ grows or is reordered. Adding
// twice does nothing.
void PhysicsScene::Add(Collider& collider) {
    if (collider.entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &collider;
    e->id = collider.InstanceId();
    e->serial = nextSerial_++;
    e->index = colliders_.size();
    // The type is found once by dynamic_cast, so that SameShape can use a cheap static_cast during
    // each sync. Other collider types keep the default kind.
    if (dynamic_cast<BoxCollider*>(&collider)) e->kind = ColliderEntry::Kind::Box;
    else if (dynamic_cast<SphereCollider*>(&collider)) e->kind = ColliderEntry::Kind::Sphere;
    else if (dynamic_cast<CapsuleCollider*>(&collider)) e->kind = ColliderEntry::Kind::Capsule;
    collider.entry_ = e.get();
    liveColliders_[e->serial] = e.get();
    colliders_.push_back(std::move(e));
    structureDirty_ = true;
}

void PhysicsScene::Remove(Collider& collider) {
    ColliderEntry* e = collider.entry_;
    if (!e) return;
    // Leave must run while the entry is whole: it takes the shape out of the body or the object
    // out of the world, and both still point into this entry.
    Leave(*e);
    liveColliders_.erase(e->serial);
    ++removals_;
    collider.entry_ = nullptr;
    // The last entry fills the gap, so removal needs no shifting. Removing index 1 of 4 moves
    // entry 3 to place 1, and its stored index must follow or its own removal would hit the wrong
    // slot.
    size_t index = e->index;
    if (index + 1 != colliders_.size()) {
        colliders_[index] = std::move(colliders_.back());
        colliders_[index]->index = index;
    }
    colliders_.pop_back();
}

void PhysicsScene::Add(Rigidbody& rb) {
    if (rb.entry_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = &rb;
    b->id = rb.InstanceId();
    b->serial = nextSerial_++;
    b->index = bodies_.size();
    rb.entry_ = b.get();
    bodies_.push_back(std::move(b));
    // A new body may sit between a collider and its former owner, so topologyDirty_ makes the next
    // sync look up owners again.
    structureDirty_ = topologyDirty_ = writeOrderDirty_ = true;
}

void PhysicsScene::Remove(Rigidbody& rb) {
    BodyEntry* b = rb.entry_;
    if (!b) return;
    // Colliders let go of the body first, since their owner pointer would dangle once the entry is
    // freed. They stay registered, and the next Sync finds them another body or makes them static.
    for (auto& c : colliders_)
        if (c->owner == b) DetachFromBody(*c);
    RemoveBodyFromWorld(*b);
    ++removals_;
    rb.entry_ = nullptr;
    size_t index = b->index;
    if (index + 1 != bodies_.size()) {
        bodies_[index] = std::move(bodies_.back());
        bodies_[index]->index = index;
    }
    bodies_.pop_back();
    structureDirty_ = topologyDirty_ = writeOrderDirty_ = true;
}

// ---- membership -------------------------------------------------------------------------------

BodyEntry* PhysicsScene::FindOwner(const Collider& c) const {
    // The nearest registered body wins, starting with the collider's own object and going up to
    // the root. A Rigidbody without an entry is passed over. Null means the collider is static.
    for (const Transform* t = &c.gameObject().transform(); t; t = t->parent())
        for (const auto& component : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(component.get()); rb && rb->entry_) return rb->entry_;
    return nullptr;
}

btTransform PhysicsScene::ObjectPose(const Transform& t) const {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// Gives the shape's scale and its pose. Without an owner the pose is in world space; with one it
// is relative to the body's object. The scale is made positive because it sizes the shape, while
// mirroring still acts on the position of the centre.
void PhysicsScene::ComputePlacement(ColliderEntry& c, Vec3& scale, btTransform& local) const {
    const Transform& t = c.collider->gameObject().transform();
    Vec3 s = t.lossyScale();
    scale = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    if (!c.owner) {
        local.setOrigin(ToBt(t.TransformPoint(c.desc.center)));
        local.setRotation(ToBt(t.rotation()));
        return;
    }
    // Up the local chain to the body's object, so nothing is lost to rounding when the body has
    // turned: the same chain always gives the same bits.
    const Transform* stop = &c.owner->rb->gameObject().transform();
    Vec3 p = c.desc.center;
    Quat q = Quat::Identity();
    for (const Transform* u = &t; u && u != stop; u = u->parent()) {
        // Each level scales, turns and shifts the point into its parent's space. With a centre of
        // (1, 0, 0), a local scale of 2, no rotation and a local position of (3, 0, 0), the point
        // becomes (5, 0, 0).
        p = u->localPosition() + u->localRotation() * Scale(u->localScale(), p);
        q = u->localRotation() * q;
    }
    // The body's pose carries rotation and position but no scale, so the scale of the body's
    // object is worked into the offset here.
    local.setOrigin(ToBt(Scale(stop->lossyScale(), p)));
    local.setRotation(ToBt(q.Normalized()));
}

// Returns null after a warning when the path is empty, the file cannot be read or it holds no
// triangles. Such a collider has no shape and does not enter the world.
std::shared_ptr<MeshShape> PhysicsScene::LoadMesh(const std::string& path, const Collider& c) {
    std::string who = "MeshCollider on '" + c.gameObject().name() + "'";
    if (path.empty()) {
        world_.log().Warning(who + " names no mesh; it collides with nothing");
        return nullptr;
    }
    // The cache holds weak pointers, so a mesh is shared while some collider uses it and freed
    // with the last one. An expired entry falls through to a fresh load, which overwrites it.
    if (auto found = meshes_.find(path); found != meshes_.end())
        if (auto shared = found->second.lock()) return shared;
    ObjReadResult read = LoadObj(world_.assets(), path);
    if (!read.ok()) {
        world_.log().Warning(who + ": " + read.error);
        return nullptr;
    }
    if (read.mesh.triangleCount() == 0) {
        world_.log().Warning(who + ": " + world_.assets().Describe(path) + " has no triangles");
        return nullptr;
    }
    auto mesh = std::make_shared<MeshShape>();
    const MeshData& m = read.mesh;
    // Triples of indices become triangles, and an incomplete triple at the end is dropped. The
    // last argument turns off the search for duplicate vertices.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        mesh->triangles.addTriangle(ToBt(m.positions[m.indices[i]]), ToBt(m.positions[m.indices[i + 1]]),
                                    ToBt(m.positions[m.indices[i + 2]]), false);
    // The tree refers to the triangle data rather than copying it, so both live together in
    // MeshShape.
    mesh->bvh = std::make_unique<btBvhTriangleMeshShape>(&mesh->triangles, true, true);
    meshes_[path] = mesh;
    return mesh;
}

void PhysicsScene::BuildShape(ColliderEntry& c) {
    using Kind = Collider::ShapeDesc::Kind;
    // The scaled mesh shape points into c.mesh, so the shape is released first. Callers must
    // already have detached the old shape from the world and from its body, or moved it to the
    // graveyard.
    c.shape.reset();
    c.mesh.reset();
    c.volume = 0;
    // Set even if no shape results, so a mesh that failed to load is not read again on each sync.
    c.shapeBuilt = true;
    const Collider::ShapeDesc& d = c.desc;
    const Vec3 s = c.scale;
    // Zero or negative sizes are turned into a small positive one, so Bullet is not handed a
    // degenerate shape.
    auto positive = [](float v) { return std::max(std::fabs(v), 1e-4f); };
    switch (d.kind) {
    case Kind::Box: {
        // Bullet takes half extents. A side of 0.1 gives 0.05, and if that is the thinnest one the
        // margin becomes 0.025 instead of 0.04.
        btVector3 half(positive(d.size.x * s.x) * 0.5f, positive(d.size.y * s.y) * 0.5f,
                       positive(d.size.z * s.z) * 0.5f);
        auto box = std::make_unique<btBoxShape>(half);
        // The margin lies inside the box; keep it well inside thin boxes.
        box->setMargin(std::min(0.04f, 0.5f * half[half.minAxis()]));
        c.volume = 8 * half.x() * half.y() * half.z();
        c.shape = std::move(box);
        break;
    }
    case Kind::Sphere: {
        float r = positive(d.radius * std::max({s.x, s.y, s.z}));
        c.shape = std::make_unique<btSphereShape>(r);
        c.volume = 4.0f / 3.0f * kPi * r * r * r;
        break;
    }
    case Kind::Capsule: {
        // A direction outside 0 to 2 falls back to the y axis.
        int axis = d.direction >= 0 && d.direction <= 2 ? d.direction : 1;
        const float scales[3] = {s.x, s.y, s.z};
        float along = scales[axis];
        float across = std::max(scales[(axis + 1) % 3], scales[(axis + 2) % 3]);
        float r = positive(d.radius * across);
        // The height includes both round caps, but Bullet wants just the part between them. Height
        // 2 with radius 0.5 leaves 1; height 0.6 would leave less than nothing, so it becomes 0
        // and the capsule turns into a sphere.
        float cylinder = std::max(0.0f, std::fabs(d.height * along) - 2 * r);
        if (axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        else c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        c.volume = kPi * r * r * (4.0f / 3.0f * r + cylinder);
        break;
    }
    case Kind::Mesh: {
        c.mesh = LoadMesh(d.mesh, *c.collider);
        // The wrapper applies the scale, so colliders of different sizes can share one tree.
        // c.mesh keeps that tree alive. The volume stays 0, as meshes take no part in a body's
        // centre of mass.
        if (c.mesh) c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(c.mesh->bvh.get(), ToBt(s));
        break;
    }
    }
}

// Puts the collider where its owner, trigger flag and shape kind say it belongs. It expects the
// collider to have left its former place. joined is set even when nothing enters the world, so a
// shapeless or refused collider is not joined again each sync.
void PhysicsScene::Join(ColliderEntry& c) {
    if (!c.shapeBuilt) BuildShape(c);
    c.joined = true;
    c.role = ColliderEntry::Role::None;
    c.category = 0;
    if (!c.shape) return;
    BodyEntry* o = c.owner;
    bool mesh = c.desc.kind == Collider::ShapeDesc::Kind::Mesh;
    if (o) {
        if (c.trigger) {
            c.category = kBodyTrigger;
        } else if (mesh) {
            if (!o->kinematic) {
                if (!c.refusedWarned)
                    world_.log().Warning(
                        "MeshCollider on '" + c.collider->gameObject().name() + "' is under the dynamic body '" +
                        o->rb->gameObject().name() +
                        "': triangle meshes only work on static or kinematic objects, so it is left out");
                c.refusedWarned = true;
                return;
            }
            c.category = kKinematic;
        } else {
            c.role = ColliderEntry::Role::Child;
            o->solids.push_back(&c);
            // Several children may join in one sync, so the shape is marked here and rebuilt once
            // in PlaceBodies.
            o->shapeDirty = true;
            return;
        }
        o->attached.push_back(&c);
    } else {
        c.category = c.trigger ? kStaticTrigger : kStaticSolid;
    }

    c.role = ColliderEntry::Role::Own;
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& obj = *c.object;
    obj.setCollisionShape(c.shape.get());
    int flags = c.category == kKinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Overlaps are still reported for a trigger, but the solver pushes nothing apart.
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj.setCollisionFlags(flags);
    // The owner's serial equals the one in the body's own tag, which is how OverlapFilter keeps
    // the two apart. Without an owner it is 0, which matches nothing.
    c.tag = {nullptr, &c, o ? o->serial : 0};
    obj.setUserPointer(&c.tag);
    obj.setFriction(kFriction);
    obj.setRestitution(0);
    PlaceOwnObject(c);
    // What follows a body is always checked; what stands still is checked by what moves into it.
    obj.forceActivationState(o ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    dynamics_->addCollisionObject(&obj, c.category, CategoryMask(c.category));
    c.inWorld = true;
    // A sleeping body would not notice a static object that appears beside it. This comes after
    // adding, because WakeAround needs the broadphase box.
    if (!o) WakeAround(obj);
}

void PhysicsScene::Leave(ColliderEntry& c) {
    if (c.role == ColliderEntry::Role::Child) {
        BodyEntry* o = c.owner;
        EraseValue(o->solids, &c);
        // The body still points at this collider's shape, which the caller may free next, so the
        // rebuild happens at once instead of waiting for PlaceBodies.
        if (o->body) RebuildBodyShape(*o);
        else o->shapeDirty = true;
    } else if (c.role == ColliderEntry::Role::Own) {
        if (c.inWorld) {
            // Bodies resting on a static object must wake to fall. This has to come before the
            // removal, which takes away the broadphase box that WakeAround reads.
            if (!c.owner) WakeAround(*c.object);
            dynamics_->removeCollisionObject(c.object.get());
            c.inWorld = false;
        }
        if (c.owner) EraseValue(c.owner->attached, &c);
    }
    c.role = ColliderEntry::Role::None;
    c.category = 0;
    c.joined = false;
}

// The entry's lists are left alone because the body entry is about to be destroyed. Clearing
// ownerKnown and joined makes the next sync find a new place for the collider.
void PhysicsScene::DetachFromBody(ColliderEntry& c) {
    // The body is going away with its shape: take the collider out without rebuilding it.
    if (c.role == ColliderEntry::Role::Own && c.inWorld) {
        dynamics_->removeCollisionObject(c.object.get());
        c.inWorld = false;
    }
    c.role = ColliderEntry::Role::None;
    c.category = 0;
    c.owner = nullptr;
    c.ownerKnown = false;
    c.ownerOnSameObject = false;
    c.joined = false;
}

void PhysicsScene::PlaceOwnObject(ColliderEntry& c) {
    // With an owner, local is relative to the body's object, not to its centre of mass, so the
    // object's pose is used. Without one, local is already in world space.
    btTransform world = c.owner ? ObjectPose(c.owner->rb->gameObject().transform()) * c.local : c.local;
    c.object->setWorldTransform(world);
    c.object->setInterpolationWorldTransform(world);
    if (c.inWorld) dynamics_->updateSingleAabb(c.object.get());
}

// ---- bodies -----------------------------------------------------------------------------------

void PhysicsScene::CreateBody(BodyEntry& b) {
    // The body starts with the empty shape and provisional mass and inertia, which ApplySettings
    // replaces at once. SyncColliders runs afterwards and fills in the solids.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape_, btVector3(0.1f, 0.1f, 0.1f));
    info.m_friction = kFriction;
    info.m_restitution = 0;
    info.m_linearSleepingThreshold = kSleepLinear;
    info.m_angularSleepingThreshold = kSleepAngular;
    b.body = std::make_unique<btRigidBody>(info);
    b.shape = &emptyShape_;
    // Without this flag Bullet would put the world's gravity on the body when it is added,
    // overriding useGravity.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.tag = {&b, nullptr, b.serial};
    b.body->setUserPointer(&b.tag);
    // Copied beforehand so that the forced ApplySettings does not see a change of kind and rejoin
    // meshes.
    b.kinematic = b.rb->isKinematic;
    ApplySettings(b, true);
    PlaceBody(b);
    // Makes PlaceBodies capture the first stamp and lets colliders below the body place
    // themselves.
    b.moved = true;
}

void PhysicsScene::AddBodyToWorld(BodyEntry& b) {
    if (b.inWorld) return;
    // Bullet fixes the category when the body is added, so switching between kinematic and dynamic
    // means taking it out and adding it again.
    int category = b.kinematic ? kKinematic : kDynamic;
    b.body->forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    dynamics_->addRigidBody(b.body.get(), category, CategoryMask(category));
    b.inWorld = true;
}

void PhysicsScene::RemoveBodyFromWorld(BodyEntry& b) {
    if (!b.inWorld) return;
    // Neighbours that leaned on the body must wake, and its broadphase box exists only until the
    // removal.
    WakeAround(*b.body);
    dynamics_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

// Sets all that depends on mass, shape or kind. It must run again whenever one of these changes,
// with b.shape and b.kinematic already up to date.
void PhysicsScene::UpdateMass(BodyEntry& b) {
    btRigidBody& body = *b.body;
    if (b.kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        btVector3 inertia(0, 0, 0);
        // A body without solids has no shape to take inertia from, and Bullet reads zero inertia
        // as unable to turn. A mass of 2 gives 0.2 on each axis.
        if (b.shape == &emptyShape_) inertia = btVector3(1, 1, 1) * (0.1f * b.mass);
        else b.shape->calculateLocalInertia(b.mass, inertia);
        body.setMassProps(b.mass, inertia);
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    body.updateInertiaTensor();
    // Bullet stores gravity as a force, mass times acceleration, so it has to be set again after
    // the mass.
    body.setGravity(b.useGravity && !b.kinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    b.gravity = ToBt(gravity_);
    // Fast small bodies sweep a sphere between steps rather than pass through thin walls.
    btVector3 lo, hi;
    b.shape->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    // The sweep starts once a step covers more than the smallest half extent. A sphere of radius
    // 0.5 gets a threshold of 0.5 and a swept radius of 0.4. A threshold of 0 turns the sweep off
    // for kinematic bodies.
    float r = std::max(0.01f, half[half.minAxis()]);
    body.setCcdMotionThreshold(b.kinematic ? 0 : r);
    body.setCcdSweptSphereRadius(r * 0.8f);
}

uint16_t PhysicsScene::SettingsFlags(const Rigidbody& rb) {
    // Packs the switches into one number, so SyncBodies can spot a change with a single
    // comparison. Gravity plus a frozen z rotation gives 1 + 128 = 129. A new switch needs its own
    // bit here.
    return static_cast<uint16_t>(rb.useGravity | rb.isKinematic << 1 | rb.freezePositionX << 2 |
                                 rb.freezePositionY << 3 | rb.freezePositionZ << 4 | rb.freezeRotationX << 5 |
                                 rb.freezeRotationY << 6 | rb.freezeRotationZ << 7);
}

bool PhysicsScene::SameShape(const ColliderEntry& c) {
    const Collider& col = *c.collider;
    const Collider::ShapeDesc& d = c.desc;
    // A shape not yet built counts as different, so it cannot be skipped by the fast path in
    // SyncColliders.
    if (!c.shapeBuilt || !(d.center == col.center)) return false;
    // The same comparisons RefreshShapeDesc makes first, inline.
    switch (c.kind) {
    case ColliderEntry::Kind::Box:
        return d.kind == Collider::ShapeDesc::Kind::Box && d.size == static_cast<const BoxCollider&>(col).size;
    case ColliderEntry::Kind::Sphere:
        return d.kind == Collider::ShapeDesc::Kind::Sphere &&
               d.radius == static_cast<const SphereCollider&>(col).radius;
    case ColliderEntry::Kind::Capsule: {
        const auto& capsule = static_cast<const CapsuleCollider&>(col);
        return d.kind == Collider::ShapeDesc::Kind::Capsule && d.radius == capsule.radius &&
               d.height == capsule.height && d.direction == capsule.direction;
    }
    // Other kinds, such as meshes, have no quick comparison and go on to RefreshShapeDesc.
    case ColliderEntry::Kind::Other: break;
    }
    return false;
}

void PhysicsScene::ApplySettings(BodyEntry& b, bool force) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    float mass = rb.mass;
    // Written as a negation so that NaN is caught as well as zero and negative values. The warning
    // appears once per entry.
    if (!(mass > 0) || !std::isfinite(mass)) {
        if (!b.massWarned)
            world_.log().Warning("Rigidbody on '" + rb.gameObject().name() + "' has mass " + std::to_string(rb.mass) +
                                 "; using 0.0001");
        b.massWarned = true;
        mass = 1e-4f;
    }
    btVector3 lf(rb.freezePositionX ? 0.f : 1.f, rb.freezePositionY ? 0.f : 1.f, rb.freezePositionZ ? 0.f : 1.f);
    btVector3 af(rb.freezeRotationX ? 0.f : 1.f, rb.freezeRotationY ? 0.f : 1.f, rb.freezeRotationZ ? 0.f : 1.f);

    bool kinematicChanged = rb.isKinematic != b.kinematic;
    if (force || kinematicChanged) {
        bool wasIn = b.inWorld;
        // Removal must come before b.kinematic changes and the new mass is set, since
        // AddBodyToWorld picks the category and activation state from the new kind.
        if (wasIn) RemoveBodyFromWorld(b);
        b.kinematic = rb.isKinematic;
        b.mass = mass;
        b.useGravity = rb.useGravity;
        UpdateMass(b);
        AddBodyToWorld(b);
        // The last pose is set equal to the present one, so Bullet derives no velocity from an
        // older pose.
        body.setInterpolationWorldTransform(body.getWorldTransform());
        b.awake = true;
        if (b.kinematic) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            // Multiplying by the factors removes speed along frozen axes. The written values are
            // noted next to the component's own.
            body.setLinearVelocity(ToBt(rb.velocity) * lf);
            body.setAngularVelocity(ToBt(rb.angularVelocity) * af);
            b.writtenVelocity = rb.velocity;
            b.writtenAngularVelocity = rb.angularVelocity;
            body.activate(true);
        }
        // Triangle meshes ride only on kinematic bodies.
        if (kinematicChanged)
            for (auto& c : colliders_)
                if (c->owner == &b && !c->trigger && c->desc.kind == Collider::ShapeDesc::Kind::Mesh && c->ownerKnown) {
                    // Join reads the owner's new kind: a mesh refused under a dynamic body can now
                    // come in, and one that rode on a kinematic body is taken out.
                    Leave(*c);
                    Join(*c);
                }
    } else {
        if (mass != b.mass) {
            b.mass = mass;
            UpdateMass(b);
            body.activate(true);
            b.awake = true;
        }
        if (rb.useGravity != b.useGravity || b.gravity != ToBt(gravity_)) {
            b.useGravity = rb.useGravity;
            b.gravity = ToBt(gravity_);
            body.setGravity(b.useGravity && !b.kinematic ? b.gravity : btVector3(0, 0, 0));
            body.activate(true);
            b.awake = true;
        }
    }
    if (force || lf != b.linearFactor) {
        b.linearFactor = lf;
        body.setLinearFactor(lf);
    }
    if (force || af != b.angularFactor) {
        b.angularFactor = af;
        body.setAngularFactor(af);
    }
    // The raw mass is remembered, not the corrected one. A mass of 0 is used as 0.0001, but the
    // next sync compares 0 with 0 and leaves the body alone.
    b.massSeen = rb.mass;
    b.flagsSeen = SettingsFlags(rb);
    b.gravitySeen = gravityGeneration_;
}

void PhysicsScene::PlaceBody(BodyEntry& b) {
    btRigidBody& body = *b.body;
    // Bullet places a body by its centre of mass, so the object's pose is shifted by com in the
    // body's own axes.
    btTransform pose = ObjectPose(b.rb->gameObject().transform()) * btTransform(btQuaternion::getIdentity(), b.com);
    // A transform may count as changed although it already agrees with Bullet, for instance after
    // the simulation's result was written to it. Returning here keeps such a body from being
    // woken.
    if (SamePose(pose, body.getWorldTransform())) return;
    if (b.kinematic) {
        body.setWorldTransform(pose);
        // Bullet gives a kinematic body the velocity from its last pose to this one.
        if ((pose.getOrigin() - body.getInterpolationWorldTransform().getOrigin()).length() > kKinematicTeleport)
            body.setInterpolationWorldTransform(pose);
    } else {
        body.setCenterOfMassTransform(pose);
        body.activate(true);
        b.awake = true;
    }
    if (b.inWorld) dynamics_->updateSingleAabb(&body);
}

void PhysicsScene::RebuildBodyShape(BodyEntry& b) {
    b.shapeDirty = false;
    // Ordering by id makes the compound independent of the order in which colliders joined.
    std::sort(b.solids.begin(), b.solids.end(),
              [](const ColliderEntry* x, const ColliderEntry* y) { return x->id < y->id; });
    // The body goes on pointing at the old compound until setCollisionShape below, so it is kept
    // alive to the end of the method.
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    btVector3 com(0, 0, 0);
    if (b.solids.empty()) {
        b.shape = &emptyShape_;
    } else if (b.solids.size() == 1 && IsIdentity(b.solids[0]->local.getRotation())) {
        // A single unrotated solid needs no compound: its shape is used directly and its offset
        // becomes the centre of mass.
        b.shape = b.solids[0]->shape.get();
        com = b.solids[0]->local.getOrigin();
    } else {
        float total = 0;
        btVector3 sum(0, 0, 0);
        for (const ColliderEntry* s : b.solids) {
            total += s->volume;
            // The centre is weighted by volume. Volumes 1 at x = 0 and 3 at x = 4 give 12 / 4 = 3,
            // and the children then sit at -3 and 1 around it.
            sum += s->local.getOrigin() * s->volume;
        }
        if (total > 0) {
            com = sum / total;
        } else {
            for (const ColliderEntry* s : b.solids) com += s->local.getOrigin();
            com /= static_cast<float>(b.solids.size());
        }
        b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        for (ColliderEntry* s : b.solids)
            b.compound->addChildShape(btTransform(s->local.getRotation(), s->local.getOrigin() - com), s->shape.get());
        b.shape = b.compound.get();
    }
    b.com = com;
    // Before CreateBody has run there is no Bullet body to update; the chosen shape and com are
    // kept in the entry.
    if (!b.body) return;
    b.body->setCollisionShape(b.shape);
    // Cached pairs hold collision algorithms chosen for the old shape type, so they are dropped
    // and found again.
    if (b.inWorld)
        broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), dispatcher_.get());
    // Needs the new b.shape, because inertia and sweep radius are taken from it.
    UpdateMass(b);
    // Where the object is stays put; the centre of mass may have moved within it.
    btTransform pose = ObjectPose(b.rb->gameObject().transform()) * btTransform(btQuaternion::getIdentity(), b.com);
    if (b.kinematic) {
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
    } else {
        b.body->setCenterOfMassTransform(pose);
        b.body->activate(true);
        b.awake = true;
    }
    if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
}

void PhysicsScene::WakeInAabb(const btVector3& lo, const btVector3& hi) {
    struct Waker final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (auto* body = btRigidBody::upcast(object); body && !body->isStaticOrKinematicObject()) {
                body->activate(true);
                // The flag tells PlaceBodies that a body judged to be resting earlier in this sync
                // is awake after all.
                if (auto* tag = static_cast<ObjectTag*>(body->getUserPointer()); tag && tag->body)
                    tag->body->awake = true;
            }
            // Returning true continues the search through the remaining objects.
            return true;
        }
    } waker;
    // The box is widened a little, so bodies that merely touch it or hover just beside it are
    // reached too.
    btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase_->aabbTest(lo - pad, hi + pad, waker);
}

void PhysicsScene::WakeAround(const btCollisionObject& object) {
    // An object outside the world has no broadphase handle, hence no box to search.
    if (!object.getBroadphaseHandle()) return;
    WakeInAabb(object.getBroadphaseHandle()->m_aabbMin, object.getBroadphaseHandle()->m_aabbMax);
}

void PhysicsScene::RefreshWriteOrder() {
    writeOrderDirty_ = false;
    writeOrder_.clear();
    for (auto& b : bodies_) {
        // Depth counts the ancestors, so sorting by it puts parents before their children. The id
        // settles ties, since the order of bodies_ changes whenever a removal moves the last entry
        // into a gap.
        b->depth = 0;
        for (const Transform* t = b->rb->gameObject().transform().parent(); t; t = t->parent()) ++b->depth;
        writeOrder_.push_back(b.get());
    }
    std::stable_sort(writeOrder_.begin(), writeOrder_.end(), [](const BodyEntry* x, const BodyEntry* y) {
        return x->depth != y->depth ? x->depth < y->depth : x->id < y->id;
    });
}

// ---- sync -------------------------------------------------------------------------------------

void PhysicsScene::Sync(bool stepping) {
    if (topologyDirty_) {
        for (auto& c : colliders_) c->ownerKnown = false;
        topologyDirty_ = false;
        writeOrderDirty_ = true;
    }

    // Nothing can have been moved by code when no transform changed since we last looked.
    const bool transformsChanged = world_.transformChangeCount() != seenTransformChanges_;
    // A removal since the last sync may have left a body's shape to rebuild.
    bool quiet = stepping && !structureDirty_ && removals_ == syncedRemovals_;
    // Bodies go first because SyncColliders reads their moved flags, and both precede PlaceBodies,
    // which acts on the shapeDirty marks they leave.
    bool bodiesQuiet = SyncBodies(stepping, transformsChanged);
    bool collidersQuiet = SyncColliders(transformsChanged);
    quiet = quiet && bodiesQuiet && collidersQuiet;
    // Nothing to place when every body rests, none carries objects and no collider changed.
    if (!quiet) PlaceBodies();

    quietSync_ = quiet;
    syncedRemovals_ = removals_;
    // Shapes replaced during this sync can go now, as PlaceBodies has pointed the bodies at their
    // new ones.
    graveyard_.clear();
    graveyardMeshes_.clear();
    // Comes after PlaceBodies, which may itself find that a body's depth has changed.
    if (writeOrderDirty_) RefreshWriteOrder();
    structureDirty_ = false;
    // Any change after this point, our own write-back included, makes the next sync look again.
    seenTransformChanges_ = world_.transformChangeCount();
}

// Bodies: their fields, and whether code moved them since we last looked. The components live
// elsewhere in memory, so they are fetched a few bodies ahead.
bool PhysicsScene::SyncBodies(bool stepping, bool transformsChanged) {
    bool quiet = true;
    for (size_t i = 0; i < bodies_.size(); ++i) {
        // The entry is fetched eight places ahead and its component four ahead, because reading
        // the component's address needs the entry to have arrived.
        if (i + 2 * kPrefetchAhead < bodies_.size()) __builtin_prefetch(bodies_[i + 2 * kPrefetchAhead].get());
        if (i + kPrefetchAhead < bodies_.size()) {
            const Rigidbody* next = bodies_[i + kPrefetchAhead]->rb;
            __builtin_prefetch(&next->hasPending_);
            __builtin_prefetch(&next->maxAngularVelocity);
        }
        BodyEntry& b = *bodies_[i];
        if (!b.body) {
            CreateBody(b);
            quiet = false;
            continue;
        }
        const Rigidbody& rb = *b.rb;
        if (!(rb.mass == b.massSeen) || SettingsFlags(rb) != b.flagsSeen || b.gravitySeen != gravityGeneration_)
            ApplySettings(b, false);
        // The stamp reaches up to the root, so moving a parent also counts as moving the body. The
        // cheap global test comes first and avoids the walk when nothing changed.
        b.moved = transformsChanged && !b.stamp.Matches(rb.gameObject().transform(), nullptr);
        // A sleeping body nobody touched needs nothing more this step.
        b.resting = stepping && !b.moved && IsResting(b);
        if (b.resting) {
            b.preStepVelocity = Vec3{};
            b.wasActive = false;
        } else {
            quiet = false;
        }
        // Attached objects follow their body through PlaceBodies, which a quiet sync would skip.
        if (!b.attached.empty()) quiet = false;
    }
    return quiet;
}

// Colliders: which body they belong to, their shape and where it sits.
bool PhysicsScene::SyncColliders(bool transformsChanged) {
    bool quiet = true;
    for (size_t i = 0; i < colliders_.size(); ++i) {
        if (i + 2 * kPrefetchAhead < colliders_.size()) __builtin_prefetch(colliders_[i + 2 * kPrefetchAhead].get());
        if (i + kPrefetchAhead < colliders_.size()) {
            const ColliderEntry& next = *colliders_[i + kPrefetchAhead];
            __builtin_prefetch(&next.collider->center);
            if (next.owner) __builtin_prefetch(next.owner);
        }
        ColliderEntry& c = *colliders_[i];
        Collider& col = *c.collider;
        // Unchanged and not moved, the common case: nothing to do.
        if (c.ownerKnown && !(c.owner && c.owner->moved) && col.isTrigger == c.trigger && SameShape(c) &&
            (!transformsChanged ||
             c.stamp.Matches(col.gameObject().transform(), c.owner ? &c.owner->rb->gameObject().transform() : nullptr)))
            continue;
        quiet = false;
        const Transform& t = col.gameObject().transform();
        bool rejoin = false;
        bool place = false;
        if (!c.ownerKnown ||
            (transformsChanged && !c.stamp.Matches(t, c.owner ? &c.owner->rb->gameObject().transform() : nullptr))) {
            BodyEntry* owner = FindOwner(col);
            if (!c.joined || owner != c.owner) {
                // Leave works on the old owner's lists, so it must run before c.owner is replaced.
                Leave(c);
                c.owner = owner;
                c.ownerOnSameObject = owner && &owner->rb->gameObject() == &col.gameObject();
                rejoin = true;
            }
            c.ownerKnown = true;
            place = true;
        }
        if (c.owner && c.owner->moved) place = true;
        // RefreshShapeDesc stands first so that it runs even when the shape is still unbuilt;
        // BuildShape reads the description it fills in.
        bool reshape = col.RefreshShapeDesc(c.desc) || !c.shapeBuilt;
        if (col.isTrigger != c.trigger) {
            // Leaves only if that has not happened above. The trigger flag decides role and
            // category, so the collider has to join afresh.
            if (!rejoin) Leave(c);
            c.trigger = col.isTrigger;
            rejoin = true;
        }
        if (place || reshape) {
            Vec3 scale;
            btTransform local;
            ComputePlacement(c, scale, local);
            c.stamp.Capture(t, c.owner ? &c.owner->rb->gameObject().transform() : nullptr);
            if (!(scale == c.scale)) {
                c.scale = scale;
                reshape = true;
            }
            // Compared with the last accepted placement, which is kept when the difference is
            // tiny. Slow creeping thus adds up until it counts as a move.
            bool moved = !SamePlacement(local, c.local);
            if (moved || reshape || rejoin) c.local = local;
            if (reshape) {
                if (c.role == ColliderEntry::Role::Child && !rejoin) {
                    // The body's shape still points at the old one until it is rebuilt below.
                    graveyard_.push_back(std::move(c.shape));
                    graveyardMeshes_.push_back(std::move(c.mesh));
                    BuildShape(c);
                    if (c.shape) c.owner->shapeDirty = true;
                    else {
                        // The new shape could not be built, so Leave rebuilds the body without
                        // this collider.
                        Leave(c);
                        rejoin = true;
                    }
                } else {
                    // The collision object points at the old shape, so it leaves the world before
                    // BuildShape frees it.
                    if (!rejoin) Leave(c);
                    rejoin = true;
                    BuildShape(c);
                }
            } else if (moved && !rejoin) {
                if (c.role == ColliderEntry::Role::Child) {
                    c.owner->shapeDirty = true;
                } else if (c.role == ColliderEntry::Role::Own) {
                    // Woken twice: at the old place for bodies that lose their support, and at the
                    // new one for bodies it now touches.
                    if (!c.owner) WakeAround(*c.object);
                    PlaceOwnObject(c);
                    if (!c.owner) WakeAround(*c.object);
                }
            }
        }
        // Joining comes last, when owner, trigger flag, shape and local placement are settled.
        if (rejoin) Join(c);
    }
    return quiet;
}

// Bodies again: rebuilt shapes, poses, and the objects that ride on them.
void PhysicsScene::PlaceBodies() {
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (i + kPrefetchAhead < bodies_.size()) {
            __builtin_prefetch(bodies_[i + kPrefetchAhead].get());
            __builtin_prefetch(&bodies_[i + kPrefetchAhead]->attached);
        }
        BodyEntry& b = *bodies_[i];
        // A rebuild also places the body, so PlaceBody is needed only when the shape stays.
        if (b.shapeDirty) RebuildBodyShape(b);
        else if (b.moved) PlaceBody(b);
        if (b.moved) {
            // A different chain length means the body now sits at another depth, which may change
            // its place in the write order.
            size_t depth = b.stamp.size();
            b.stamp.Capture(b.rb->gameObject().transform(), nullptr);
            if (b.stamp.size() != depth) writeOrderDirty_ = true;
        }
        for (ColliderEntry* a : b.attached) PlaceOwnObject(*a);
        if (b.awake) b.resting = false; // woken meanwhile (a collider came or went beside it)
        // Cleared only here, because SyncColliders and the steps above still needed it.
        b.moved = false;
    }
}

} // namespace engine::detail
