/*
 * Polls the enemy's alive flag and, once it is dead, runs one timed sequence that reactivates and
 * resets it; the sequence itself sets and clears isRespawning.
 */
#include "game/enemy/HexmoraRespawn.h"

#include "engine/core/GameObject.h"
#include "game/enemy/Hexmora.h"

namespace zorvik {

void HexmoraRespawn::Reflect(engine::TypeBuilder<HexmoraRespawn>& t) {
    t.Field("hexmora", &HexmoraRespawn::hexmora).Operation("RespawnHexmora", &HexmoraRespawn::RespawnHexmora);
}

void HexmoraRespawn::Update() {
    // A wait cut short (this object was hidden) must not block every later respawn.
    if (isRespawning && !respawnSequence.IsRunning()) isRespawning = false;
    Hexmora* enemy = hexmora.Get();
    // isAlive can stay false for the whole wait, so without the flag each frame would ask for
    // another respawn.
    if (enemy && !enemy->isAlive && !isRespawning) RespawnHexmora();
}

void HexmoraRespawn::RespawnHexmora() {
    if (isRespawning || !hexmora) return;
    respawnSequence = StartSequence(RespawnSequence());
}

engine::Sequence HexmoraRespawn::RespawnSequence() {
    isRespawning = true;
    co_await engine::WaitSeconds(kRespawnSeconds);

    // Fetched only after the wait: an enemy gone by then is skipped, and the flag still clears.
    if (Hexmora* enemy = hexmora.Get()) {
        if (!enemy->gameObject().activeSelf()) enemy->gameObject().SetActive(true);
        enemy->ResetHexmora();
    }
    isRespawning = false;
}

} // namespace zorvik
