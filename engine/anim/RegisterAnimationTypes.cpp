/*
 * Registers the two animation components with the shared type registry, each under its class name
 * as a string.
 */
#include "engine/anim/RegisterAnimationTypes.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/Reflection.h"

namespace engine {

void RegisterAnimationTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<Animation>("Animation");
    registry.Register<Animator>("Animator");
}

} // namespace engine
