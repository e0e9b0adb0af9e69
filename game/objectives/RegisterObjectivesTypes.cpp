#include "game/objectives/RegisterObjectivesTypes.h"

#include "engine/core/Reflection.h"

namespace zorvik {

void RegisterObjectivesTypes() {
    [[maybe_unused]] auto& types = engine::TypeRegistry::Instance();
}

} // namespace zorvik
