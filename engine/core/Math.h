/*
 * Supplies vector, quaternion and colour values with their arithmetic, mostly inline. Rotations
 * are built from degrees by AngleAxis and Euler, chained with the quaternion product and applied
 * to a vector with Quat * Vec3, which expects a unit quaternion. Normalising falls back to a fixed
 * value near zero length instead of dividing.
 */
#pragma once
// Small value types for space: Y up, +Z forward, +X right (left-handed), degrees at the API.

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// The upper bound is applied last, so it wins if the bounds are crossed: Clamp(5, 10, 3) gives 3.
inline float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
// Stays between the ends: Lerp(10, 20, 1.5) gives 20, where LerpUnclamped gives 25.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Lands on the target instead of overshooting: with maxDelta 3, 0 towards 10 gives 3, and 9
// towards 10 gives 10. A negative maxDelta moves away from the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Exact comparison of each component, so results of different calculations that ought to agree
    // may still differ by rounding.
    constexpr bool operator==(const Vec3&) const = default;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    // A vector of length 1e-5 or less becomes zero rather than a unit vector. Quat::LookRotation
    // relies on this to detect a missing direction.
    Vec3 Normalized() const {
        float len = Length();
        return len > 1e-5f ? *this / len : Vec3{};
    }
};

inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
inline constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands sets the sign: Cross(Right, Up) is Forward, and Cross(Up, Right) is
// Back.
inline constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    Vec3 d = target - current;
    float len = d.Length();
    // The second test keeps the division below from a length of zero when maxDelta is negative and
    // the first test cannot catch it.
    if (len <= maxDelta || len < 1e-6f) return target;
    return current + d / len * maxDelta;
}

struct Quat {
    // With w at 1 a default quaternion is the identity, not an all-zero value.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {}; }

    // Angle in degrees about an axis.
    static Quat AngleAxis(float degrees, Vec3 axis) {
        // The axis may have any length that is not close to zero; a zero axis would leave only w,
        // which is no unit quaternion in general.
        Vec3 n = axis.Normalized();
        // A quaternion holds half the angle, since applying it to a vector uses it twice. For 90
        // degrees about Up the half is 45, giving about (0, 0.707, 0, 0.707), which turns Forward
        // into Right.
        float half = degrees * kDegToRad * 0.5f;
        float s = std::sin(half);
        return {n.x * s, n.y * s, n.z * s, std::cos(half)};
    }
    // Turns z about Z, then x about X, then y about Y: yaw(y) * pitch(x) * roll(z).
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Rotation whose forward is `forward` and whose up is as close to `up` as it can be.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

    // In a * b the right-hand rotation acts first, so swapping the operands generally gives
    // another rotation.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Gives the same result as q * v * inverse(q) for a unit quaternion, using two cross products
    // instead of two full quaternion products. A quaternion of another length would distort the
    // vector, so normalise first.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    constexpr Quat Inverse() const { return {-x, -y, -z, w}; } // unit quaternions only
    // Compares components, not rotations: q and -q turn a vector alike yet are unequal here, while
    // Angle reports 0 between them.
    constexpr bool operator==(const Quat&) const = default;
    Quat Normalized() const {
        float len = std::sqrt(x * x + y * y + z * z + w * w);
        // A quaternion with almost no length becomes the identity, so the caller still gets a
        // valid rotation.
        return len > 1e-8f ? Quat{x / len, y / len, z / len, w / len} : Quat{};
    }
    // Euler angles in degrees, each in [0, 360), matching Euler().
    Vec3 EulerAngles() const;
};

inline constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Angle in degrees between two rotations.
float Angle(Quat a, Quat b);
// Limits t to 0..1 and negates b when the dot product is negative, so the turn takes the shorter
// way round. The result is normalised.
Quat Slerp(Quat a, Quat b, float t);
// Turns by at most maxDegrees and stops at `to`: for rotations 90 degrees apart and a step of 30
// it slerps by one third. A negative step stays at `from`, unlike MoveTowards, because Slerp
// clamps its fraction.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);

// The default is opaque white, and alpha is 1 when left out, so transparency must be asked for;
// Clear() is black with zero alpha.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    constexpr bool operator==(const Color&) const = default;
};

} // namespace engine
