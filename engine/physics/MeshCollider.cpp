/*
 * Reflects the mesh path and rewrites the shape description only when its kind, centre or path
 * differs; paths are compared as text.
 */
#include "engine/physics/MeshCollider.h"

namespace engine {

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) { t.Inherit<Collider>().Field("mesh", &MeshCollider::mesh); }

bool MeshCollider::RefreshShapeDesc(ShapeDesc& d) const {
    if (d.kind == ShapeDesc::Kind::Mesh && d.center == center && d.mesh == mesh) return false;
    d = {};
    d.kind = ShapeDesc::Kind::Mesh;
    d.center = center;
    d.mesh = mesh;
    return true;
}

} // namespace engine
