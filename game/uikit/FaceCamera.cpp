#include "game/uikit/FaceCamera.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace zorvik {

void FaceCamera::Reflect(engine::TypeBuilder<FaceCamera>&) {}

void FaceCamera::LateUpdate() {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera) return;
    const engine::Transform& view = camera->transform();
    // The camera's own up keeps the turn well defined even when it looks straight up or down.
    transform().SetRotation(engine::Quat::LookRotation(view.forward(), view.up()));
}

} // namespace zorvik
