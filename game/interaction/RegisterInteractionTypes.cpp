#include "game/interaction/RegisterInteractionTypes.h"

#include "engine/core/Reflection.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

void RegisterInteractionTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<PlayerDetection>("PlayerDetection");
}

} // namespace zorvik
