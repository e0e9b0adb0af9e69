#pragma once
// A box collider: `size` along the object's axes, centred at `center`, scaled by the object's scale.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
public:
    Vec3 size{1, 1, 1};

    static void Reflect(TypeBuilder<BoxCollider>& t);

protected:
    bool RefreshShapeDesc(ShapeDesc& desc) const override;
};

} // namespace engine
