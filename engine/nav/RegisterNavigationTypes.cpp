/*
 * Enters the two navigation components in the shared type registry, each under the name of its
 * class.
 */
#include "engine/nav/RegisterNavigationTypes.h"

#include "engine/core/Reflection.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"

namespace engine {

void RegisterNavigationTypes() {
    TypeRegistry::Instance().Register<NavMeshAgent>("NavMeshAgent");
    TypeRegistry::Instance().Register<NavMeshObstacle>("NavMeshObstacle");
}

} // namespace engine
