#include "engine/app/EngineTypes.h"

#include "engine/anim/RegisterAnimationTypes.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/render/RegisterRenderTypes.h"

namespace engine {

void RegisterEngineTypes() {
    RegisterPhysicsTypes();
    RegisterRenderTypes();
    RegisterAudioTypes();
    RegisterAnimationTypes();
}

} // namespace engine
