/*
 * Turns the object each frame by speed times frame time: 50 with a 0.02 s frame gives -1 degree
 * about Z.
 */
#include "game/uikit/ContinuousRotation.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace zorvik {

void ContinuousRotation::Reflect(engine::TypeBuilder<ContinuousRotation>& t) {
    t.Field("rotationSpeed", &ContinuousRotation::rotationSpeed);
}

void ContinuousRotation::Update() {
    const float d = rotationSpeed * world().time().deltaTime();
    transform().Rotate(engine::Vec3{0, 0, -d});
}

} // namespace zorvik
