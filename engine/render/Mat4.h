#pragma once
// A 4x4 matrix for placing and projecting things, column-major as GL wants it. Projections follow
// our left-handed space: the camera looks along +Z, and clip depth runs -1 (near) to 1 (far).

#include "engine/core/Math.h"

namespace engine {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // m[column * 4 + row]

    static Mat4 Identity() { return {}; }
    static Mat4 Translation(Vec3 t);
    static Mat4 Scaling(Vec3 s);
    static Mat4 Rotation(Quat q);
    // Scale, then rotate, then translate.
    static Mat4 TRS(Vec3 position, Quat rotation, Vec3 scale);
    // Vertical field of view in degrees; width / height aspect.
    static Mat4 Perspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);
    // The view of a camera standing at `position` turned by `rotation` (its scale is ignored).
    static Mat4 View(Vec3 position, Quat rotation);

    float& At(int row, int column) { return m[column * 4 + row]; }
    float At(int row, int column) const { return m[column * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    Vec4 operator*(Vec4 v) const;
    // With the divide by w.
    Vec3 MultiplyPoint(Vec3 p) const;
    // Affine matrices only: no divide.
    Vec3 MultiplyPoint3x4(Vec3 p) const;
    Vec3 MultiplyVector(Vec3 v) const;
    Mat4 Transposed() const;
    // The general inverse; a singular matrix gives the identity.
    Mat4 Inverse() const;
};

} // namespace engine
