/*
 * Enters the interaction component types in the engine's shared type registry, each under a string
 * equal to its class name.
 */
#include "game/interaction/RegisterInteractionTypes.h"

#include "engine/core/Reflection.h"
#include "game/interaction/BedHideArea.h"
#include "game/interaction/CartHandler.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/HideSpot.h"
#include "game/interaction/Item.h"
#include "game/interaction/ItemBoundsKeeper.h"
#include "game/interaction/NoiseTrigger.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

// Must run before any of these types is looked up by name. The strings are separate from the
// classes, so renaming a class doesn't change its lookup key.
void RegisterInteractionTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<PlayerDetection>("PlayerDetection");
    types.Register<HideSpot>("HideSpot");
    types.Register<BedHideArea>("BedHideArea");
    types.Register<DoorInteractable>("DoorInteractable");
    types.Register<Item>("Item");
    types.Register<ItemBoundsKeeper>("ItemBoundsKeeper");
    types.Register<NoiseTrigger>("NoiseTrigger");
    types.Register<CartHandler>("CartHandler");
}

} // namespace zorvik
