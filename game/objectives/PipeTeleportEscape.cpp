#include "game/objectives/PipeTeleportEscape.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/gameplay/FirstPersonController.h"

namespace zorvik {

void PipeTeleportEscape::Reflect(engine::TypeBuilder<PipeTeleportEscape>& t) {
    t.Field("suckPoint", &PipeTeleportEscape::suckPoint)
        .Field("exitPoint", &PipeTeleportEscape::exitPoint)
        .Field("playerRoot", &PipeTeleportEscape::playerRoot)
        .Field("suckDuration", &PipeTeleportEscape::suckDuration)
        .Field("cooldown", &PipeTeleportEscape::cooldown)
        .Property("busy", &PipeTeleportEscape::IsBusy);
}

void PipeTeleportEscape::Awake() {
    if (engine::Collider* own = GetComponent<engine::Collider>()) own->isTrigger = true;
    else world().log().Warning("PipeTeleportEscape '" + name() + "' has no collider; nothing can touch it.");
}

void PipeTeleportEscape::Start() {
    if (!playerRoot || !exitPoint)
        world().log().Warning("PipeTeleportEscape '" + name() + "' needs playerRoot and exitPoint; it will not react.");
}

void PipeTeleportEscape::OnTriggerEnter(engine::Collider& other) {
    if (busy || !playerRoot || !exitPoint) return;
    // The root itself or anything below it (a held item counts, a thrown one does not).
    if (!other.transform().IsChildOf(*playerRoot)) return;
    StartSequence(Teleport());
}

void PipeTeleportEscape::HoldPlayer() {
    engine::GameObject& root = playerRoot->gameObject();
    body_ = root.GetComponent<engine::Rigidbody>();
    controller_ = root.GetComponent<FirstPersonController>();
    // The engine has no character controller: the body is the only thing that moves the player.
    if (FirstPersonController* fpc = controller_.Get()) {
        fpc->playerCanMove = false;
        fpc->cameraCanMove = false;
    }
    if (engine::Rigidbody* rb = body_.Get()) {
        rb->isKinematic = true;
        rb->useGravity = false;
        rb->velocity = engine::Vec3::Zero();
        rb->angularVelocity = engine::Vec3::Zero();
    }
    holding_ = true;
}

void PipeTeleportEscape::ReleasePlayer() {
    holding_ = false;
    if (engine::Rigidbody* rb = body_.Get()) {
        rb->velocity = engine::Vec3::Zero();
        rb->angularVelocity = engine::Vec3::Zero();
        rb->useGravity = true;
        rb->isKinematic = false;
    }
    if (FirstPersonController* fpc = controller_.Get()) {
        fpc->playerCanMove = true;
        fpc->cameraCanMove = true;
    }
}

engine::Sequence PipeTeleportEscape::Teleport() {
    busy = true;
    HoldPlayer();

    const engine::Vec3 start = playerRoot->position();
    const engine::Vec3 target = suckPoint ? suckPoint->position() : transform().position();
    float timer = 0;
    // The first pass runs inside the touching physics step, where the frame time is the fixed step.
    while (timer < suckDuration) {
        timer += world().time().deltaTime();
        float u = engine::Clamp01(timer / suckDuration);
        float s = u * u * (3 - 2 * u);
        if (!playerRoot) break;
        // The last frame lands on the mouth itself, not on a rounded blend of it.
        playerRoot->SetPosition(s >= 1 ? target : start + (target - start) * s);
        co_await engine::WaitFrame{};
    }

    // A root or exit destroyed on the way ends the teleport; whatever is left gets its controls back.
    if (playerRoot && exitPoint) {
        const engine::Vec3 exitPosition = exitPoint->position();
        const engine::Quat exitRotation = exitPoint->rotation();
        co_await engine::WaitFrame{};

        if (playerRoot) {
            playerRoot->SetPositionAndRotation(exitPosition, exitRotation);
            // The body must stand at the exit before the next step, not be swept back through the pipe.
            if (engine::PhysicsWorld* physics = world().GetSubsystem<engine::PhysicsWorld>()) physics->SyncTransforms();
            co_await engine::WaitFrame{};
            if (playerRoot) playerRoot->SetPositionAndRotation(exitPosition, exitRotation);
        }
    }
    ReleasePlayer();

    co_await engine::WaitSeconds(cooldown);
    busy = false;
}

void PipeTeleportEscape::OnDisable() {
    // Going inactive ends the teleport sequence: hand the player back rather than leave it frozen,
    // and be ready again when shown. A mere disable lets the sequence run on.
    if (gameObject().activeInHierarchy()) return;
    if (holding_) ReleasePlayer();
    busy = false;
}

void PipeTeleportEscape::OnDestroy() {
    if (holding_) ReleasePlayer();
}

} // namespace zorvik
