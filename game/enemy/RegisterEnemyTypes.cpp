#include "game/enemy/RegisterEnemyTypes.h"

#include "engine/core/Reflection.h"
#include "game/enemy/Hexmora.h"

namespace zorvik {

void RegisterEnemyTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<Hexmora>("Hexmora");
}

} // namespace zorvik
