#include "game/weapons/RegisterWeaponsTypes.h"

#include "engine/core/Reflection.h"

namespace zorvik {

void RegisterWeaponsTypes() {
    [[maybe_unused]] auto& types = engine::TypeRegistry::Instance();
}

} // namespace zorvik
