#pragma once
// A pipe that swallows the player: touching it pulls the player's root into the pipe's mouth over
// a fraction of a second with the controls off, puts it out at the exit point, gives the controls
// back, and then ignores touches for a cooldown.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tasks/Sequence.h"

namespace zorvik {

class FirstPersonController;

class PipeTeleportEscape : public engine::Component, public engine::PhysicsListener {
public:
    // The pipe's mouth; the pipe's own position when unset.
    engine::Ref<engine::Transform> suckPoint;
    // Both required: without either the pipe never reacts.
    engine::Ref<engine::Transform> exitPoint;
    engine::Ref<engine::Transform> playerRoot;
    float suckDuration = 0.35f;
    // Counted from the moment the player is released.
    float cooldown = 2;

    // A teleport is running or cooling down.
    bool IsBusy() const { return busy; }

    void OnTriggerEnter(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<PipeTeleportEscape>& t);

protected:
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Sequence Teleport();
    // Takes walking, looking and the body away from the player for the pull.
    void HoldPlayer();
    // Gives them back; the body starts from rest.
    void ReleasePlayer();

    bool busy = false;
    // The player is held (controls off, body kinematic) and must be given back.
    bool holding_ = false;
    engine::Ref<engine::Rigidbody> body_;
    engine::Ref<FirstPersonController> controller_;
};

} // namespace zorvik
