#include "game/GameTypes.h"

#include "game/enemy/RegisterEnemyTypes.h"
#include "game/gameplay/RegisterGameplayTypes.h"
#include "game/interaction/RegisterInteractionTypes.h"
#include "game/monetization/RegisterMonetizationTypes.h"

namespace zorvik {

void RegisterGameTypes() {
    RegisterGameplayTypes();
    RegisterInteractionTypes();
    RegisterEnemyTypes();
    RegisterMonetizationTypes();
}

} // namespace zorvik
