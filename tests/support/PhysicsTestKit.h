#pragma once
// Shared pieces of the physics tests: a listener that journals every callback ("Item.CollisionEnter
// Floor"), builders for floors, boxes and spheres (mesh files come from support/MemoryAssets.h).

#include "engine/core/AssetSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/MemoryAssets.h"
#include "support/TestWorld.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine::physicstest {

using testing::MemoryAssets;
using testing::TestWorld;
using testing::UseMemoryAssets;

// Every callback it hears, as "<own object>.<event> <other collider's object>", into a shared list.
class Journal final : public Component, public PhysicsListener {
public:
    std::vector<std::string>* lines = nullptr;
    std::vector<Collision> collisions; // copies of every collision record, in order
    // Runs after recording, with the event name ("CollisionEnter", "TriggerExit", ...).
    std::function<void(Journal& self, const std::string& event, Collider& other)> react;

    void OnCollisionEnter(const Collision& c) override { Hear("CollisionEnter", c); }
    void OnCollisionStay(const Collision& c) override { Hear("CollisionStay", c); }
    void OnCollisionExit(const Collision& c) override { Hear("CollisionExit", c); }
    void OnTriggerEnter(Collider& other) override { Heard("TriggerEnter", other); }
    void OnTriggerStay(Collider& other) override { Heard("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Heard("TriggerExit", other); }

    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events)
            if (e == event) ++n;
        return n;
    }
    std::vector<std::string> events; // this journal's own event names, in order

private:
    void Hear(const std::string& event, const Collision& c) {
        collisions.push_back(c);
        Heard(event, *c.collider);
    }
    void Heard(const std::string& event, Collider& other) {
        events.push_back(event);
        if (lines) lines->push_back(gameObject().name() + "." + event + " " + other.gameObject().name());
        if (react) react(*this, event, other);
    }
};

inline Journal& Listen(GameObject& object, std::vector<std::string>* lines = nullptr) {
    auto* j = object.AddComponent<Journal>();
    j->lines = lines;
    return *j;
}

// A static slab whose top face is at y = 0.
inline GameObject& Floor(TestWorld& tw, std::string name = "Floor") {
    GameObject& floor = tw.Create(std::move(name));
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>()->size = {40, 1, 40};
    return floor;
}

inline GameObject& Box(TestWorld& tw, std::string name, Vec3 position, Vec3 size = {1, 1, 1},
                       GameObject* parent = nullptr) {
    GameObject& o = tw.Create(std::move(name), parent);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>()->size = size;
    return o;
}

inline Rigidbody& Body(GameObject& o, float mass = 1, bool gravity = true) {
    auto* rb = o.AddComponent<Rigidbody>();
    rb->mass = mass;
    rb->useGravity = gravity;
    return *rb;
}

inline PhysicsWorld& Physics(TestWorld& tw) { return PhysicsWorld::Of(tw.world()); }

} // namespace engine::physicstest
