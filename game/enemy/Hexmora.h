#pragma once
// The enemy that patrols the house. (Skeleton: what the player's side calls; behaviour follows.)
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class Hexmora : public engine::Component {
public:
    static inline engine::Ref<Hexmora> instance;

    // Direct damage is accepted; off from the start of a catch until the next reset.
    bool BloodPanelCheck = true;
    bool isAlive = true;
    bool isAttacking = false;

    // Places the enemy at the start position of day `dayIndex` (0-based) and revives it.
    void ResetForDay(int /*dayIndex*/) {}
    // A noise somewhere in the house: the enemy comes for the player.
    void OnSoundHeard(engine::Vec3 /*soundPosition*/) {}

    static void Reflect(engine::TypeBuilder<Hexmora>& t) {
        t.Field("BloodPanelCheck", &Hexmora::BloodPanelCheck).Field("isAlive", &Hexmora::isAlive);
    }

protected:
    void Awake() override { instance = this; }
};

} // namespace zorvik
