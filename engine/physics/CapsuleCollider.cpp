/*
 * Reflects the capsule's fields and rewrites a shape description only when its kind, centre or
 * dimensions differ.
 */
#include "engine/physics/CapsuleCollider.h"

namespace engine {

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Inherit<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

bool CapsuleCollider::RefreshShapeDesc(ShapeDesc& d) const {
    if (d.kind == ShapeDesc::Kind::Capsule && d.center == center && d.radius == radius && d.height == height &&
        d.direction == direction)
        return false;
    // Clearing first returns the fields a capsule does not use to their defaults, so equal
    // capsules give equal descriptions.
    d = {};
    d.kind = ShapeDesc::Kind::Capsule;
    d.center = center;
    d.radius = radius;
    d.height = height;
    d.direction = direction;
    return true;
}

} // namespace engine
