/*
 * Plays a sound and passes this object's position to the enemy when the player enters the volume.
 */
#include "game/interaction/NoiseTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemy/Hexmora.h"

namespace zorvik {

void NoiseTrigger::Reflect(engine::TypeBuilder<NoiseTrigger>& t) {
    t.Field("playerTag", &NoiseTrigger::playerTag)
        .Field("soundSource", &NoiseTrigger::soundSource)
        .Field("triggerOnlyOnce", &NoiseTrigger::triggerOnlyOnce);
}

void NoiseTrigger::OnTriggerEnter(engine::Collider& other) {
    if (triggerOnlyOnce && hasTriggered) return;
    // The player's collider may sit on a child of the tagged body.
    const engine::Rigidbody* body = other.attachedRigidbody();
    const bool isPlayer = other.gameObject().CompareTag(playerTag) ||
                          (body && body->gameObject().CompareTag(playerTag));
    if (!isPlayer) return;

    if (engine::AudioSource* sound = soundSource.Get()) sound->Play();
    Hexmora* enemy = Hexmora::instance.Get();
    if (enemy && enemy->isAlive && !enemy->isAttacking) enemy->OnSoundHeard(transform().position());
    // Set only on a player's entry, so another body passing through does not use up a once-only
    // trigger. It is set even when no enemy was there to hear.
    hasTriggered = true;
}

} // namespace zorvik
