/*
 * Adds five enemy types to the shared engine::TypeRegistry, each under a string equal to its class
 * name, so they are known there by name once RegisterEnemyTypes has run.
 */
#include "game/enemy/RegisterEnemyTypes.h"

#include "engine/core/Reflection.h"
#include "game/enemy/CatchCutscene.h"
#include "game/enemy/CatchStage.h"
#include "game/enemy/FootstepEmitter.h"
#include "game/enemy/Hexmora.h"
#include "game/enemy/HexmoraRespawn.h"

namespace zorvik {

void RegisterEnemyTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<Hexmora>("Hexmora");
    types.Register<CatchCutscene>("CatchCutscene");
    types.Register<HexmoraRespawn>("HexmoraRespawn");
    types.Register<CatchStage>("CatchStage");
    types.Register<FootstepEmitter>("FootstepEmitter");
}

} // namespace zorvik
