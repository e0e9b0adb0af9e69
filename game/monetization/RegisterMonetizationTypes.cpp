#include "game/monetization/RegisterMonetizationTypes.h"

#include "engine/core/Reflection.h"
#include "game/monetization/Ads_Manager.h"

namespace zorvik {

// VKT_AdIDs is a static holder, not a component, so it has nothing to register.
void RegisterMonetizationTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<Ads_Manager>("Ads_Manager");
}

} // namespace zorvik
