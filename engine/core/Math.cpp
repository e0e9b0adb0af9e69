#include "engine/core/Math.h"

namespace engine {

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    if (f.LengthSquared() < 1e-10f) return Quat{};
    Vec3 r = Cross(up, f);
    if (r.LengthSquared() < 1e-10f) r = Cross(Vec3::Right() * -1.0f, f) * -1.0f; // forward parallel to up
    r = r.Normalized();
    Vec3 u = Cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f - 1e-4f) r = 0;
    return r;
}

Vec3 Quat::EulerAngles() const {
    // Inverse of yaw(y) * pitch(x) * roll(z), in doubles: near a pitch of +-90 the yaw and roll
    // terms are tiny differences that floats lose.
    Quat n = Normalized();
    double x = n.x, y = n.y, z = n.z, w = n.w;
    double sinPitch = std::clamp(2.0 * (w * x - y * z), -1.0, 1.0);
    // Both yaw terms carry a factor cos(pitch); its size tells how close to the lock we are.
    double yawSin = 2.0 * (x * z + w * y), yawCos = 1.0 - 2.0 * (x * x + y * y);
    double cosPitch = std::sqrt(yawSin * yawSin + yawCos * yawCos);
    double pitch = std::atan2(sinPitch, cosPitch);
    double yaw, roll;
    if (cosPitch < 1e-6) {
        // Gimbal lock: yaw and roll turn about the same axis; fold roll into yaw.
        yaw = std::atan2(-2.0 * (x * z - w * y), 1.0 - 2.0 * (y * y + z * z));
        roll = 0;
    } else {
        yaw = std::atan2(yawSin, yawCos);
        roll = std::atan2(2.0 * (x * y + w * z), 1.0 - 2.0 * (x * x + z * z));
    }
    auto deg = [](double r) { return Wrap360(static_cast<float>(r * (180.0 / 3.14159265358979323846))); };
    return {deg(pitch), deg(yaw), deg(roll)};
}

float Angle(Quat a, Quat b) {
    float d = std::fabs(Dot(a.Normalized(), b.Normalized()));
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * kRadToDeg;
}

Quat Slerp(Quat a, Quat b, float t) {
    t = Clamp01(t);
    float d = Dot(a, b);
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    if (d > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= 1e-4f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

} // namespace engine
