/*
 * Enters the render components in the shared type registry, each under a string equal to its class
 * name. The string is the key, so renaming a class leaves it alone, while changing the string
 * changes what lookups must ask for.
 */
#include "engine/render/RegisterRenderTypes.h"

#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/FreeLookCamera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleBurst.h"

namespace engine {

void RegisterRenderTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<Camera>("Camera");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<Light>("Light");
    registry.Register<LineRenderer>("LineRenderer");
    registry.Register<ParticleBurst>("ParticleBurst");
    registry.Register<Outline>("Outline");
    registry.Register<FreeLookCamera>("FreeLookCamera");
}

} // namespace engine
