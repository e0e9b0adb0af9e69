/*
 * Copies the sphere's settings into a shape description: RefreshShapeDesc rewrites it and returns
 * true when kind, centre or radius differs, otherwise false.
 */
#include "engine/physics/SphereCollider.h"

namespace engine {

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Inherit<Collider>().Field("radius", &SphereCollider::radius);
}

bool SphereCollider::RefreshShapeDesc(ShapeDesc& d) const {
    if (d.kind == ShapeDesc::Kind::Sphere && d.center == center && d.radius == radius) return false;
    d = {};
    d.kind = ShapeDesc::Kind::Sphere;
    d.center = center;
    d.radius = radius;
    return true;
}

} // namespace engine
