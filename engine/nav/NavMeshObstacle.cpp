#include "engine/nav/NavMeshObstacle.h"

#include "engine/core/World.h"
#include "engine/nav/NavigationWorld.h"

namespace engine {

void NavMeshObstacle::OnEnable() { NavigationWorld::Of(world()).AddObstacle(*this); }

void NavMeshObstacle::OnDisable() {
    // No subsystem means nothing was ever cut; do not create one just to say so.
    if (NavigationWorld* nav = world().GetSubsystem<NavigationWorld>()) nav->RemoveObstacle(*this);
}

} // namespace engine
