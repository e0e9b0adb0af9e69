/*
 * Calls the register function of each engine module in turn and keeps no state of its own; a new
 * module with component types needs its call added here.
 */
#include "engine/app/EngineTypes.h"

#include "engine/anim/RegisterAnimationTypes.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/nav/RegisterNavigationTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"
#include "engine/ui/RegisterInterfaceTypes.h"

namespace engine {

void RegisterEngineTypes() {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
    RegisterInterfaceTypes();
    RegisterNavigationTypes();
}

} // namespace engine
