/*
 * Enters the objectives components in the engine's shared type registry, each under a string equal
 * to its class name. It keeps no state of its own and does the whole job in one call. TaskData is
 * absent although it has a Reflect(): it is a plain struct, held in the `tasks` field of
 * TaskManager.
 */
#include "game/objectives/RegisterObjectivesTypes.h"

#include "engine/core/Reflection.h"
#include "game/objectives/EndGameDoor.h"
#include "game/objectives/GemsManager.h"
#include "game/objectives/HexmoraHitDetector.h"
#include "game/objectives/HexmoraHitManager.h"
#include "game/objectives/LevelManager.h"
#include "game/objectives/LevelParentManager.h"
#include "game/objectives/PipeTeleportEscape.h"
#include "game/objectives/PlayerGemCollector.h"
#include "game/objectives/PlayerPrefManager.h"
#include "game/objectives/RackItemID.h"
#include "game/objectives/RackSequencePlacer.h"
#include "game/objectives/RackSlot.h"
#include "game/objectives/RackTrigger.h"
#include "game/objectives/TaskManager.h"
#include "game/objectives/WorldItemSaveID.h"

namespace zorvik {

// Each name is a literal separate from the class, so renaming a class leaves its registered name
// as it was. A new component needs both its include above and a line here.
void RegisterObjectivesTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<TaskManager>("TaskManager");
    types.Register<RackSequencePlacer>("RackSequencePlacer");
    types.Register<RackTrigger>("RackTrigger");
    types.Register<RackItemID>("RackItemID");
    types.Register<WorldItemSaveID>("WorldItemSaveID");
    types.Register<RackSlot>("RackSlot");
    types.Register<GemsManager>("GemsManager");
    types.Register<PlayerGemCollector>("PlayerGemCollector");
    types.Register<PlayerPrefManager>("PlayerPrefManager");
    types.Register<LevelParentManager>("LevelParentManager");
    types.Register<LevelManager>("LevelManager");
    types.Register<HexmoraHitManager>("HexmoraHitManager");
    types.Register<HexmoraHitDetector>("HexmoraHitDetector");
    types.Register<EndGameDoor>("EndGameDoor");
    types.Register<PipeTeleportEscape>("PipeTeleportEscape");
}

} // namespace zorvik
