/*
 * Turns the object about X by rotationSpeed times the frame time; unlike the Z and Y spinners, it
 * keeps the sign of the speed.
 */
#include "game/uikit/ContinuousRotationX.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace zorvik {

void ContinuousRotationX::Reflect(engine::TypeBuilder<ContinuousRotationX>& t) {
    t.Field("rotationSpeed", &ContinuousRotationX::rotationSpeed);
}

void ContinuousRotationX::Update() {
    const float d = rotationSpeed * world().time().deltaTime();
    transform().Rotate(engine::Vec3{d, 0, 0});
}

} // namespace zorvik
