/*
 * Runs the registration function of each gameplay area in turn, so one call covers the types of
 * them all; a new area takes effect once its function is called here too.
 */
#include "game/GameTypes.h"

#include "game/enemy/RegisterEnemyTypes.h"
#include "game/gameplay/RegisterGameplayTypes.h"
#include "game/interaction/RegisterInteractionTypes.h"
#include "game/monetization/RegisterMonetizationTypes.h"
#include "game/objectives/RegisterObjectivesTypes.h"
#include "game/uikit/RegisterUikitTypes.h"
#include "game/weapons/RegisterWeaponsTypes.h"

namespace zorvik {

void RegisterGameTypes() {
    RegisterGameplayTypes();
    RegisterInteractionTypes();
    RegisterEnemyTypes();
    RegisterObjectivesTypes();
    RegisterWeaponsTypes();
    RegisterMonetizationTypes();
    RegisterUikitTypes();
}

} // namespace zorvik
