/*
 * Registers both sets of types from a function-local static's initialiser, so repeated calls
 * register them once.
 */
#include "FuzzSupport.h"

#include "engine/app/EngineTypes.h"
#include "game/GameTypes.h"

namespace zorvik::fuzz {

void RegisterAllTypes() {
    static const bool registered = [] {
        engine::RegisterEngineTypes();
        zorvik::RegisterGameTypes();
        return true;
    }();
    (void)registered;
}

} // namespace zorvik::fuzz
