#include "game/weapons/Bomb.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <vector>

namespace zorvik {

namespace {
constexpr float kMinThrowDirection = 0.00001f;
}

void Bomb::Reflect(engine::TypeBuilder<Bomb>& t) {
    t.Field("throwForce", &Bomb::throwForce)
        .Field("blastDelay", &Bomb::blastDelay)
        .Field("destroyDelayAfterBlast", &Bomb::destroyDelayAfterBlast)
        .Field("blastRadius", &Bomb::blastRadius)
        .Field("blastForce", &Bomb::blastForce)
        .Field("blastEffect", &Bomb::blastEffect)
        .Field("BlastSound", &Bomb::BlastSound)
        .Property("isFuseRunning", &Bomb::IsFuseRunning)
        .Property("hasBlown", &Bomb::HasBlown);
}

void Bomb::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    // A bomb lies still until thrown.
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    else world().log().Warning("Bomb '" + name() + "' has no Rigidbody; it will not fly when thrown.");
}

void Bomb::PickUp(engine::Transform* holdPosition) {
    if (!holdPosition) {
        world().log().Warning("Bomb '" + name() + "' was picked up without a hold position; it stays where it is.");
        return;
    }
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    engine::Transform& t = transform();
    t.SetParent(holdPosition, true);
    t.SetLocalPosition({});
    t.SetLocalRotation(engine::Quat::Identity());
}

void Bomb::Throw(engine::Vec3 direction) {
    transform().SetParent(nullptr, true);
    if (engine::Rigidbody* body = rb.Get()) {
        body->isKinematic = false;
        if (direction.Length() > kMinThrowDirection)
            body->AddForce(direction.Normalized() * throwForce, engine::ForceMode::Impulse);
    }
    // One fuse per bomb: thrown again while it burns (or while the blown bomb lingers) it still
    // goes by the first throw, and never blows twice.
    if (!fuse.IsRunning() && !hasBlown) fuse = StartSequence(BlastSequence());
}

engine::Sequence Bomb::BlastSequence() {
    co_await engine::WaitSeconds(blastDelay);
    // Taken by another blast in this very frame: a destroyed bomb never blows.
    if (gameObject().IsDestroyPending()) co_return;
    Blast();
    co_await engine::WaitSeconds(destroyDelayAfterBlast);
    if (engine::GameObject* effect = effectInstance.Get()) world().Destroy(effect);
    world().Destroy(&gameObject());
}

void Bomb::Blast() {
    hasBlown = true;
    const engine::Vec3 centre = transform().position();
    if (engine::GameObject* effect = blastEffect.Get()) {
        engine::GameObject* copy = world().Instantiate(*effect, centre, engine::Quat::Identity());
        if (copy) {
            // Templates kept in the scene are usually switched off; the copy must show.
            copy->SetActive(true);
            effectInstance = copy;
        }
        if (engine::AudioSource* sound = BlastSound.Get()) sound->Play();
        else world().log().Warning("Bomb '" + name() + "' has a blast effect but no BlastSound; it blows silently.");
    }

    const float radius = std::max(0.0f, blastRadius);
    std::vector<engine::Collider*> hits = engine::PhysicsWorld::Of(world()).OverlapSphere(centre, radius);
    // A body made of several colliders is pushed once, not once per collider.
    std::vector<const engine::Rigidbody*> pushed;
    for (engine::Collider* collider : hits) {
        engine::Rigidbody* body = collider->attachedRigidbody();
        if (body && body != rb.Get() && std::find(pushed.begin(), pushed.end(), body) == pushed.end()) {
            pushed.push_back(body);
            body->AddExplosionForce(blastForce, centre, radius, 0, engine::ForceMode::Force);
        }

        engine::GameObject& object = collider->gameObject();
        if (!object.CompareTag("Item") && !object.CompareTag("Bomb")) continue;
        // The bomb meets its own collider too: it stays until its sequence removes it with its
        // effect, instead of cutting that sequence short here.
        if (object.transform().IsChildOf(transform())) continue;
        for (Bomb* other : object.GetComponentsInChildren<Bomb>(true)) other->Defuse();
        world().Destroy(&object);
    }
}

void Bomb::Defuse() {
    StopSequence(fuse);
    fuse.Reset();
    // A blown bomb still showing its effect takes the effect along; nothing else would remove it.
    if (engine::GameObject* effect = effectInstance.Get()) world().Destroy(effect);
}

} // namespace zorvik
