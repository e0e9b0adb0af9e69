#include "game/interaction/Item.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"

#include <vector>

namespace zorvik {

namespace {

// The enemy comes for the player when it is there to hear and not already catching.
void TellEnemy(engine::Vec3 position) {
    Hexmora* enemy = Hexmora::instance.Get();
    if (enemy && enemy->isAlive && !enemy->isAttacking) enemy->OnSoundHeard(position);
}

void PlayDropSound() {
    if (GameManager* manager = GameManager::instance.Get()) manager->ItemDropSound();
}

// The player's body may carry the tag on its root while the touching collider sits on a child.
bool IsTagged(const engine::Collision& collision, const std::string& tag) {
    if (collision.gameObject && collision.gameObject->CompareTag(tag)) return true;
    return collision.collider && collision.collider->gameObject().CompareTag(tag);
}

} // namespace

void Item::Reflect(engine::TypeBuilder<Item>& t) {
    t.Field("breakSound", &Item::breakSound)
        .Field("IsBreakable", &Item::IsBreakable)
        .Field("breakThreshold", &Item::breakThreshold)
        .Field("throwForce", &Item::throwForce)
        .Field("noiseThreshold", &Item::noiseThreshold)
        .Field("soundCooldown", &Item::soundCooldown)
        .Field("playerPushForce", &Item::playerPushForce)
        .Field("playerCollisionNoiseThreshold", &Item::playerCollisionNoiseThreshold)
        .Field("playerTag", &Item::playerTag)
        .Operation("SetHeldState", &Item::SetHeldState)
        .Operation("ThrowItem", &Item::ThrowItem)
        .Operation("BreakItem", &Item::BreakItem);
}

void Item::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    if (!IsBreakable) return;
    // The unbroken pieces rest against their own object by design. Kinematic bodies never sleep,
    // and touching the object they would wake it on every step; until the break they pass.
    const uint64_t group = gameObject().InstanceId();
    for (engine::Rigidbody* body : gameObject().GetComponentsInChildren<engine::Rigidbody>(true))
        body->collisionGroup = group;
}

void Item::ThrowItem(engine::Vec3 direction) {
    engine::Rigidbody* body = rb.Get();
    if (!body) {
        world().log().Warning("Item '" + name() + "' has no Rigidbody to throw.");
        return;
    }
    body->isKinematic = false;
    body->AddForce(direction.Normalized() * throwForce, engine::ForceMode::Impulse);
}

void Item::OnCollisionEnter(const engine::Collision& collision) {
    // A broken item waits for the end of the frame to go; its pieces are quiet from the break on.
    if (broken || isHeld) return;
    const float impactSpeed = collision.relativeVelocity.Length();

    if (IsTagged(collision, playerTag)) {
        engine::Rigidbody* body = rb.Get();
        if (body && !body->isKinematic) {
            const engine::Vec3 playerPosition = collision.transform ? collision.transform->position()
                                                                    : collision.collider->transform().position();
            engine::Vec3 away = (transform().position() - playerPosition).Normalized();
            away.y = kPushLift;
            body->AddForce(away.Normalized() * playerPushForce, engine::ForceMode::Impulse);
        }
        if (impactSpeed >= playerCollisionNoiseThreshold) MakeNoise(collision);
    }

    // A player bump that already made noise is held back here by the cooldown.
    if (impactSpeed >= noiseThreshold) MakeNoise(collision);
    if (IsBreakable && impactSpeed >= breakThreshold) BreakItem();
}

void Item::MakeNoise(const engine::Collision& collision) {
    const double now = world().time().time();
    if (!(now - lastSoundTime > soundCooldown)) return;
    lastSoundTime = now;

    PlayDropSound();
    TellEnemy(collision.contacts.empty() ? transform().position() : collision.contacts.front().point);
}

void Item::BreakItem() {
    if (!IsBreakable || broken) return;
    broken = true;

    engine::Random& random = world().random();
    // Broken, the pieces and the object meet like any other bodies; each piece turning dynamic
    // below pairs it afresh.
    for (engine::Rigidbody* body : gameObject().GetComponentsInChildren<engine::Rigidbody>(true))
        body->collisionGroup = 0;
    for (engine::Rigidbody* piece : gameObject().GetComponentsInChildren<engine::Rigidbody>()) {
        const bool wasKinematic = piece->isKinematic;
        piece->isKinematic = false;
        piece->AddForce(random.InsideUnitSphere().Normalized() * random.RangeFloat(2, 6), engine::ForceMode::Impulse);
        const engine::Vec3 spinAxis = random.InsideUnitSphere();
        engine::Vec3 spin = spinAxis * random.RangeFloat(1, 5);
        // A body that was kinematic until now has no inertia for a torque impulse until the
        // physics takes it as dynamic, at its next step; the sequence gives it the spin then.
        if (!wasKinematic) {
            piece->AddTorque(spin, engine::ForceMode::Impulse);
            spin = engine::Vec3{};
        }
        // Owned by the piece's own body, not by this Item: the Item is removed below and would end
        // the sequence with it, while the body lives exactly as long as the piece does.
        piece->StartSequence(SettleAndFreeze(piece, spin));
    }

    if (engine::AudioSource* sound = breakSound.Get()) sound->Play();
    TellEnemy(transform().position());
    PlayDropSound();
    world().Destroy(this);
}

engine::Sequence Item::SettleAndFreeze(engine::Ref<engine::Rigidbody> piece, engine::Vec3 lateSpin) {
    engine::World& world = piece->world();
    const double due = world.time().time() + kSettleDelay;
    if (!(lateSpin == engine::Vec3{})) {
        co_await engine::WaitPhysicsStep{};
        if (piece) piece->AddTorque(lateSpin, engine::ForceMode::Impulse);
    }
    co_await engine::WaitUntil([&world, due] { return engine::Time::HasReached(world.time().time(), due); });
    auto slow = [](const engine::Rigidbody& body) {
        return body.velocity.Length() <= kSettleSpeed && body.angularVelocity.Length() <= kSettleSpeed;
    };
    double slowSince = -1;
    int slowFrames = 0;
    while (piece) {
        if (!slow(*piece)) {
            slowSince = -1;
            slowFrames = 0;
        } else {
            if (slowSince < 0) slowSince = world.time().time();
            ++slowFrames;
            if (slowFrames >= kSettleHoldFrames && world.time().time() - slowSince >= kSettleHoldSeconds) break;
        }
        co_await engine::WaitFrame{};
    }
    engine::Rigidbody* body = piece.Get();
    if (!body) co_return;
    body->velocity = engine::Vec3{};
    body->angularVelocity = engine::Vec3{};
    body->isKinematic = true;
}

} // namespace zorvik
