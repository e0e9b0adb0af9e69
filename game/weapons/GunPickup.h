#pragma once
// A gun lying in the house: the first time the player touches its trigger volume it switches the
// gun (or its buttons) on for this visit, tells the task chain and goes away. Nothing is stored,
// so a later visit offers it again.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsListener.h"

namespace engine {
class Collider;
}

namespace zorvik {

class GunPickup : public engine::Component, public engine::PhysicsListener {
public:
    // Optional: what the touch switches on (the gun, its buttons, or a parent of both).
    engine::Ref<engine::GameObject> gunUIOrWeapon;

    bool IsPicked() const { return picked; }

    void OnTriggerEnter(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<GunPickup>& t);

private:
    bool picked = false;
};

} // namespace zorvik
