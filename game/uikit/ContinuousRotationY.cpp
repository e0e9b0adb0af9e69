/*
 * Turns the object about Y by the negated product of rotationSpeed and frame time, so a negative
 * speed gives a positive angle.
 */
#include "game/uikit/ContinuousRotationY.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace zorvik {

void ContinuousRotationY::Reflect(engine::TypeBuilder<ContinuousRotationY>& t) {
    t.Field("rotationSpeed", &ContinuousRotationY::rotationSpeed);
}

void ContinuousRotationY::Update() {
    const float d = rotationSpeed * world().time().deltaTime();
    transform().Rotate(engine::Vec3{0, -d, 0});
}

} // namespace zorvik
