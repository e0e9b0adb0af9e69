#pragma once
// Mix into a component to hear about its collider's contacts and trigger overlaps:
//   class Item : public Component, public PhysicsListener { void OnCollisionEnter(const Collision&) override; };
// Callbacks arrive after each physics step, in the order of the colliders' creation, to the
// enabled listeners on the collider's object and on its body's object (once each); both sides
// of a pair are told. A handler may destroy, deactivate or load a scene: every later callback
// checks again that both colliders and the listener are still there.
//
// Contacts need two solid colliders and a dynamic body on one side; trigger overlaps need a
// trigger and a body (kinematic counts) on one side. A collider that is disabled, deactivated or
// destroyed ends its pairs without an exit. While both sides of a pair sleep (or are static),
// the pair goes on without stay callbacks; it ends with an exit once they wake and part.

#include "engine/physics/Collision.h"

#include <cstdint>

namespace engine {

class Collider;

class PhysicsListener {
public:
    virtual ~PhysicsListener();

    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}

    // Changes whenever a listener is made or unmade anywhere, so the physics world re-reads which
    // components listen only then rather than on every step.
    static uint64_t generation();

protected:
    PhysicsListener();
    PhysicsListener(const PhysicsListener&);
    PhysicsListener& operator=(const PhysicsListener&) = default;
};

} // namespace engine
