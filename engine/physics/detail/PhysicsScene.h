#pragma once
// Inside the physics world: the Bullet objects that mirror the components, kept in step with the
// transforms, the pair sets events are derived from, and the query callbacks. Only the sources in
// engine/physics include this header, so Bullet stays out of game code.

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Component;
class GameObject;
class PhysicsListener;
class Rigidbody;
class Transform;
class World;

namespace detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Which pairs Bullet looks at: static solids meet dynamic bodies and body triggers; static
// triggers meet anything with a body; kinematic bodies meet dynamic ones and triggers.
enum Category : int {
    kStaticSolid = 1,
    kStaticTrigger = 2,
    kKinematic = 4,
    kDynamic = 8,
    kBodyTrigger = 16,
};
int CategoryMask(int category);

struct BodyEntry;
struct ColliderEntry;
struct DispatchItem;

// What a Bullet object's user pointer names: a body (its solid colliders are its shape's
// children) or one collider with an object of its own.
struct ObjectTag {
    BodyEntry* body = nullptr;
    ColliderEntry* collider = nullptr;
    uint64_t ownerSerial = 0; // the body it moves with; pairs within one body are skipped
};

// The transform versions from a transform up to a stop: when they no longer match, something on
// the way was moved, scaled or re-parented. Versions alone suffice: re-parenting bumps the
// version of the transform re-parented, so a changed chain always shows below the change.
struct Stamp {
    bool Matches(const Transform& from, const Transform* stop) const;
    void Capture(const Transform& from, const Transform* stop);
    size_t size() const { return count_; }

private:
    uint64_t At(size_t i) const { return i < inline_.size() ? inline_[i] : more_[i - inline_.size()]; }
    // Most objects sit at the root or one level down: their chain fits here.
    std::array<uint64_t, 3> inline_{};
    std::vector<uint64_t> more_;
    size_t count_ = 0;
};

// The physics listeners among an object's components, re-read only when its components change.
class ListenerCache {
public:
    struct Entry {
        Component* component;
        PhysicsListener* listener;
    };
    // Re-reads the components only when a listener was made or unmade since the last look.
    const std::vector<Entry>& Get(const GameObject& object);
    // Whether the object has listeners, reading the object only when the list is stale.
    bool Any(const GameObject& object) {
        return generation_ == PhysicsListener::generation() ? !listeners_.empty() : !Get(object).empty();
    }

private:
    std::vector<Entry> listeners_;
    uint64_t generation_ = 0;
};

// A triangle mesh loaded once per content path and shared by every collider that uses it.
struct MeshShape {
    btTriangleMesh triangles{true, false};
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

struct ColliderEntry {
    enum class Role { None, Child, Own };

    // Read on every step, kept together.
    Collider* collider = nullptr;
    BodyEntry* owner = nullptr;
    uint64_t id = 0;
    uint64_t serial = 0;
    bool trigger = false;
    bool ownerKnown = false;
    bool ownerOnSameObject = false;
    bool shapeBuilt = false;
    bool inWorld = false;
    bool joined = false; // placed for its current owner (role says how; None when left out)
    Role role = Role::None;
    // Which built-in collider it is, so an unchanged shape is seen without a virtual call.
    enum class Kind : uint8_t { Other, Box, Sphere, Capsule } kind = Kind::Other;
    int category = 0;
    Stamp stamp;
    Collider::ShapeDesc desc;

    size_t index = 0; // in the scene's collider list
    bool refusedWarned = false;
    Vec3 scale{1, 1, 1};
    std::shared_ptr<MeshShape> mesh; // before `shape`, which points into it
    std::unique_ptr<btCollisionShape> shape;
    float volume = 0;
    // The shape's frame: in the owner object's frame (world units) with an owner, else in the world.
    btTransform local = btTransform::getIdentity();
    std::unique_ptr<btCollisionObject> object; // Role::Own only
    ObjectTag tag;
    ListenerCache listeners;
};

struct alignas(64) BodyEntry {
    // Read on every step, kept together in one cache line: what a sleeping body is checked
    // against, and its state.
    Rigidbody* rb = nullptr;
    bool kinematic = false;
    bool useGravity = true;
    bool moved = true;
    bool wasActive = false;
    bool awake = true;    // after the last step; what has woken it since shows as a change
    bool resting = false; // asleep and untouched this step: no forces, no velocity to save
    bool inWorld = false;
    bool shapeDirty = true;
    // The Rigidbody's settings as last applied: while they match, applying them again changes nothing.
    float massSeen = std::numeric_limits<float>::quiet_NaN();
    uint16_t flagsSeen = 0xFFFF;
    uint32_t gravitySeen = ~uint32_t{0}; // the scene's gravity generation
    Vec3 writtenVelocity;
    Vec3 writtenAngularVelocity;
    Vec3 preStepVelocity;

    // Read on every step too, in the next line.
    std::unique_ptr<btCompoundShape> compound; // before `body`, which points at it
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderEntry*> attached; // own objects that follow the body
    float mass = 1;
    Stamp stamp;
    btVector3 linearFactor{1, 1, 1};
    btVector3 angularFactor{1, 1, 1};
    btVector3 gravity{0, 0, 0};

    uint64_t id = 0;
    uint64_t serial = 0;
    size_t index = 0;
    ObjectTag tag;
    btCollisionShape* shape = nullptr;
    std::vector<ColliderEntry*> solids; // the shape's children, in this order
    btVector3 com{0, 0, 0};             // centre of mass in the object's frame
    bool massWarned = false;
    int depth = 0;
    ListenerCache listeners;

    bool dynamic() const { return !kinematic; }
};

enum class PairKind : uint8_t { Collision, Trigger };

// One touching pair of colliders, lower instance id first. A pair met in several manifolds (a
// compound's children against one mesh, say) has a record for each, side by side once sorted.
struct PairRecord {
    uint64_t lo = 0;
    uint64_t hiKind = 0;        // the higher id times two, plus one for a trigger pair
    ColliderEntry* a = nullptr; // valid while the step's pairs are gathered and diffed
    ColliderEntry* b = nullptr;
    uint64_t serialA = 0;
    uint64_t serialB = 0;
    Vec3 relativeVelocity; // a's velocity minus b's, from the step the pair first touched
    const btPersistentManifold* manifold = nullptr;
    int childA = -1; // compound child index on a's side of the manifold, -1 for any
    int childB = -1;
    bool aIsBody0 = true;

    PairKind kind() const { return (hiKind & 1) ? PairKind::Trigger : PairKind::Collision; }
    bool operator<(const PairRecord& o) const { return lo != o.lo ? lo < o.lo : hiKind < o.hiKind; }
    bool SameKey(const PairRecord& o) const { return lo == o.lo && hiKind == o.hiKind; }
};

struct QueryFilter {
    uint32_t layerMask = 0xFFFFFFFFu;
    bool hitTriggers = true;
};

class PhysicsScene {
public:
    explicit PhysicsScene(World& world);
    ~PhysicsScene();
    PhysicsScene(const PhysicsScene&) = delete;
    PhysicsScene& operator=(const PhysicsScene&) = delete;

    World& world() { return world_; }

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    // Brings Bullet up to date with the components and transforms; `stepping` when a step follows.
    void Sync(bool stepping = false);
    // Sync only when colliders or bodies came or went (before a query).
    void SyncIfChanged() {
        if (structureDirty_) Sync();
    }
    void Step(double dt);

    Vec3 gravity() const { return gravity_; }
    void SetGravity(Vec3 g);
    bool queriesHitTriggers = true;

    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter);
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance, const QueryFilter& filter);
    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                         const QueryFilter& filter);
    std::vector<Collider*> OverlapSphere(Vec3 center, float radius, const QueryFilter& filter);

    int bodyCount() const { return static_cast<int>(bodies_.size()); }
    int colliderCount() const { return static_cast<int>(colliders_.size()); }

    // For Rigidbody: whether its fields (kinematic, mass, gravity use, frozen axes) changed since
    // they were last applied, and applying them now, so what is given to the body next meets what
    // it has become rather than what it was at the last sync.
    static bool Behind(const BodyEntry& b) {
        return b.body && (!(b.rb->mass == b.massSeen) || SettingsFlags(*b.rb) != b.flagsSeen);
    }
    void CatchUp(BodyEntry& b) {
        if (Behind(b)) ApplySettings(b, false);
    }

    // For Rigidbody: inverse inertia in world axes times a vector (zero without a dynamic body).
    static Vec3 ApplyInverseInertia(const Rigidbody& rb, Vec3 v);
    // Distance from a world point to the nearest point of the body's solid colliders (to the centre
    // of mass when it has none).
    static float DistanceToBody(const Rigidbody& rb, Vec3 point);
    static const BodyEntry* EntryOf(const Rigidbody& rb);
    static BodyEntry* EntryOf(Rigidbody& rb);

    // The collider a Bullet object (and a compound child index) stands for; null when none.
    static ColliderEntry* Resolve(const btCollisionObject* object, int childIndex);
    bool Passes(const ColliderEntry& c, const QueryFilter& filter) const;

private:
    // ---- structure ----
    BodyEntry* FindOwner(const Collider& c) const;
    void ComputePlacement(ColliderEntry& c, Vec3& scale, btTransform& local) const;
    void BuildShape(ColliderEntry& c);
    std::shared_ptr<MeshShape> LoadMesh(const std::string& path, const Collider& c);
    void Join(ColliderEntry& c);
    void Leave(ColliderEntry& c);
    void DetachFromBody(ColliderEntry& c);
    void RebuildBodyShape(BodyEntry& b);
    void CreateBody(BodyEntry& b);
    void ApplySettings(BodyEntry& b, bool force);
    static uint16_t SettingsFlags(const Rigidbody& rb);
    static bool SameShape(const ColliderEntry& c);
    void UpdateMass(BodyEntry& b);
    void AddBodyToWorld(BodyEntry& b);
    void RemoveBodyFromWorld(BodyEntry& b);
    void PlaceBody(BodyEntry& b);
    void PlaceOwnObject(ColliderEntry& c);
    btTransform ObjectPose(const Transform& t) const;
    void WakeInAabb(const btVector3& lo, const btVector3& hi);
    void WakeAround(const btCollisionObject& object);
    void RefreshWriteOrder();
    // The three passes of a sync. Each answers whether it found nothing to do, so a step where
    // everything rests skips the last pass.
    bool SyncBodies(bool stepping, bool transformsChanged);
    bool SyncColliders(bool transformsChanged);
    void PlaceBodies();

    // ---- the step ----
    static bool IsResting(const BodyEntry& b);
    void ApplyForcesAndVelocities(BodyEntry& b, double dt);
    void WriteBack();
    void GatherPairs();
    void AddPair(ColliderEntry* c0, ColliderEntry* c1, const btPersistentManifold* m, int child0, int child1);
    void AppendContacts(const PairRecord* first, const PairRecord* last, std::vector<ContactPoint>& out) const;
    // Events after a step: first the diff, then the calls.
    void DiffAndDispatch();
    // Compares this step's pairs with the last step's, in key order: the enter, stay and exit
    // events someone listens for. Keeps this step's pairs for the next.
    std::vector<DispatchItem> DiffPairs();
    // Calls each event's listeners on both sides, checking before every call that both sides
    // and the listener are still there (handlers destroy things).
    void Dispatch(std::vector<DispatchItem>& items);
    void Deliver(const DispatchItem& item, int side, PhysicsListener& listener, Collision& collision);

    World& world_;
    uint64_t seenTransformChanges_ = ~uint64_t{0}; // the world's transform change count at the last sync
    // The last sync found every body asleep and untouched and nothing else changed: a step that
    // leaves every body asleep cannot change the touching pairs either.
    bool quietSync_ = false;
    bool anyAwake_ = true;           // some body was awake after the last write-back
    uint32_t gravityGeneration_ = 0; // bumped on every gravity change
    uint64_t syncedRemovals_ = 0;    // removals_ at the end of the last sync
    Vec3 gravity_{0, -9.81f, 0};

    // Declared in construction order, so they are torn down in reverse.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btOverlapFilterCallback> filter_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    btEmptyShape emptyShape_;

    std::vector<std::unique_ptr<ColliderEntry>> colliders_;
    std::vector<std::unique_ptr<BodyEntry>> bodies_;
    std::vector<BodyEntry*> writeOrder_; // bodies, parents before children
    std::vector<BodyEntry*> written_;
    std::unordered_map<uint64_t, ColliderEntry*> liveColliders_; // by serial; looked up, never walked
    uint64_t nextSerial_ = 1;
    bool structureDirty_ = true;
    bool topologyDirty_ = false;
    bool writeOrderDirty_ = true;
    std::map<std::string, std::weak_ptr<MeshShape>> meshes_;
    // Shapes replaced during a sync, kept until the bodies that pointed at them are rebuilt.
    std::vector<std::unique_ptr<btCollisionShape>> graveyard_;
    std::vector<std::shared_ptr<MeshShape>> graveyardMeshes_;

    std::vector<PairRecord> pairs_;   // last step's, sorted
    std::vector<PairRecord> current_; // this step's, sorted
    std::vector<PairRecord> next_;
    uint64_t pairsRemovals_ = 0; // removals_ when pairs_ was made: its entry pointers hold while equal
    uint64_t removals_ = 0;      // colliders and bodies taken out so far; while it stands, every entry seen lives
};

// Inline: it runs for every body on every step.
inline bool PhysicsScene::IsResting(const BodyEntry& b) {
    const Rigidbody& rb = *b.rb;
    return !b.awake && !b.kinematic && rb.velocity == b.writtenVelocity &&
           rb.angularVelocity == b.writtenAngularVelocity &&
           (!rb.hasPending_ ||
            (rb.pendingForce_ == Vec3{} && rb.pendingTorque_ == Vec3{} && rb.pendingAcceleration_ == Vec3{} &&
             rb.pendingAngularAcceleration_ == Vec3{} && rb.pendingAngularImpulse_ == Vec3{}));
}

} // namespace detail
} // namespace engine
