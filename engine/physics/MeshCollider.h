#pragma once
// A triangle-mesh collider for level geometry, from an OBJ mesh asset (a content path), scaled by
// the object's scale. Meshes are for static and kinematic objects only: under a dynamic body one
// is left out with a warning. Rays hit its triangles from either side.

#include "engine/physics/Collider.h"

#include <string>

namespace engine {

class MeshCollider final : public Collider {
public:
    std::string mesh; // content path, e.g. "meshes/stairs.obj"

    static void Reflect(TypeBuilder<MeshCollider>& t);

protected:
    bool RefreshShapeDesc(ShapeDesc& desc) const override;
};

} // namespace engine
