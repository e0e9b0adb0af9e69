#pragma once
// A capsule collider: total `height` (end to end, caps included) along axis `direction`
// (0 = X, 1 = Y, 2 = Z) with `radius` round it.

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2;
    int direction = 1;

    static void Reflect(TypeBuilder<CapsuleCollider>& t);

protected:
    bool RefreshShapeDesc(ShapeDesc& desc) const override;
};

} // namespace engine
