#include "game/gameplay/RegisterGameplayTypes.h"

#include "engine/core/Reflection.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/GameManager.h"

namespace zorvik {

void RegisterGameplayTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<FirstPersonController>("FirstPersonController");
    types.Register<GameManager>("GameManager");
}

} // namespace zorvik
