#include "engine/nav/RegisterNavigationTypes.h"

#include "engine/core/Reflection.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine {

void RegisterNavigationTypes() { TypeRegistry::Instance().Register<NavMeshAgent>("NavMeshAgent"); }

} // namespace engine
