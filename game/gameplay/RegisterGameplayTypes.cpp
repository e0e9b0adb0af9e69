/*
 * Puts the gameplay components into the engine's shared type registry, each under a name equal to
 * its class name. A further component needs its header included here and a Register line of its
 * own.
 */
#include "game/gameplay/RegisterGameplayTypes.h"

#include "engine/core/Reflection.h"
#include "game/gameplay/DesktopControls.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayGuide.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/PlayTimeline.h"
#include "game/gameplay/PlayerRootMarker.h"

namespace zorvik {

void RegisterGameplayTypes() {
    // Bound by reference, so the entries go into the shared registry and not a copy.
    auto& types = engine::TypeRegistry::Instance();
    types.Register<DesktopControls>("DesktopControls");
    types.Register<FirstPersonController>("FirstPersonController");
    types.Register<GameManager>("GameManager");
    types.Register<PlayerMovement>("PlayerMovement");
    types.Register<PlayerRootMarker>("PlayerRootMarker");
    types.Register<PlayTimeline>("PlayTimeline");
    types.Register<PlayGuide>("PlayGuide");
}

} // namespace zorvik
