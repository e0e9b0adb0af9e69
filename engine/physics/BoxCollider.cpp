/*
 * Adds the box's size to the reflected collider fields, and rewrites a shape description only when
 * the box's values differ from it.
 */
#include "engine/physics/BoxCollider.h"

namespace engine {

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) { t.Inherit<Collider>().Field("size", &BoxCollider::size); }

bool BoxCollider::RefreshShapeDesc(ShapeDesc& d) const {
    if (d.kind == ShapeDesc::Kind::Box && d.center == center && d.size == size) return false;
    d = {};
    d.kind = ShapeDesc::Kind::Box;
    d.center = center;
    d.size = size;
    return true;
}

} // namespace engine
