#pragma once
// Brings a killed enemy back: 10 s of game time after it dies, reactivates it and resets it to
// the first day's start position with full health. Must sit on an object that stays active
// while the enemy's object is hidden.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/tasks/Sequence.h"

namespace zorvik {

class Hexmora;

class HexmoraRespawn : public engine::Component {
public:
    static constexpr float kRespawnSeconds = 10.0f;

    engine::Ref<Hexmora> hexmora;

    // Starts the respawn wait unless one is already waiting.
    void RespawnHexmora();
    bool IsRespawning() const { return isRespawning; }

    static void Reflect(engine::TypeBuilder<HexmoraRespawn>& t);

protected:
    void Update() override;

private:
    engine::Sequence RespawnSequence();

    bool isRespawning = false;
    engine::SequenceHandle respawnSequence;
};

} // namespace zorvik
