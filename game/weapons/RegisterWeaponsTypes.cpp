#include "game/weapons/RegisterWeaponsTypes.h"

#include "engine/core/Reflection.h"
#include "game/weapons/Bomb.h"
#include "game/weapons/ButtonEnebleDisable.h"
#include "game/weapons/GunPickup.h"
#include "game/weapons/GunReward.h"
#include "game/weapons/LaserGun.h"
#include "game/weapons/ActivateRobots.h"
#include "game/weapons/EnemyHealth.h"
#include "game/weapons/EnemyRespawner.h"
#include "game/weapons/HexmoraAI.h"
#include "game/weapons/HexmoraEnemy.h"

namespace zorvik {

// Registers the weapon and enemy component types in the shared type registry, each under its own
// name.
void RegisterWeaponsTypes() {
    [[maybe_unused]] auto& types = engine::TypeRegistry::Instance();
    // The string is independent of the class identifier: renaming a class does not change the name
    // it is registered under, and a lookup by name depends on this text. The spelling of
    // "ButtonEnebleDisable" therefore has to stay in step with whatever uses it.
    types.Register<LaserGun>("LaserGun");
    types.Register<GunPickup>("GunPickup");
    types.Register<GunReward>("GunReward");
    types.Register<ButtonEnebleDisable>("ButtonEnebleDisable");
    types.Register<Bomb>("Bomb");
    types.Register<EnemyHealth>("EnemyHealth");
    types.Register<HexmoraAI>("HexmoraAI");
    types.Register<EnemyRespawner>("EnemyRespawner");
    types.Register<HexmoraEnemy>("HexmoraEnemy");
    types.Register<ActivateRobots>("ActivateRobots");
}

} // namespace zorvik
