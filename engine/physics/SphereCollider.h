#pragma once
// A sphere collider; its radius is scaled by the largest axis of the object's scale.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;

    static void Reflect(TypeBuilder<SphereCollider>& t);

protected:
    bool RefreshShapeDesc(ShapeDesc& desc) const override;
};

} // namespace engine
