#include "game/monetization/RegisterMonetizationTypes.h"

#include "engine/core/Reflection.h"
#include "game/monetization/Ads_Manager.h"

namespace zorvik {

void RegisterMonetizationTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<Ads_Manager>("Ads_Manager");
}

} // namespace zorvik
