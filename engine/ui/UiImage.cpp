/*
 * Works out which part of the unit square a partly filled image covers, as a list of triangles.
 * Bands become one quad; radial fills become a fan about a centre, with an angle range taken from
 * the method and origin. FillCovers tests a point against those same triangles, so both answers
 * come from one shape. Angles are in degrees, counter-clockwise from the positive x axis.
 */
#include "engine/ui/UiImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float kHalfTurn = 3.14159265358979f;

// Where a ray from `c` (inside or on the unit square) at `degrees` leaves the square.
Vec2 ExitPoint(Vec2 c, float degrees) {
    float rad = degrees * kHalfTurn / 180.0f;
    float dx = std::cos(rad), dy = std::sin(rad);
    // The smallest distance to a side the ray heads for is where it leaves. From the centre at 45
    // degrees both sides give about 0.707, which ends at the corner (1, 1).
    float t = std::numeric_limits<float>::max();
    // The 1e-6 margin skips sides the ray runs along. At 180 degrees from (0.5, 0), rounding can
    // leave dy slightly negative, and the bottom side would then give t = 0 and stop the ray at
    // its start.
    if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -c.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -c.y / dy);
    if (t == std::numeric_limits<float>::max()) t = 0;
    return {std::clamp(c.x + dx * t, 0.0f, 1.0f), std::clamp(c.y + dy * t, 0.0f, 1.0f)};
}

void Quad(std::vector<Vec2>& out, float x0, float y0, float x1, float y1) {
    out.insert(out.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}});
}

// Centre and the angle range [low, high] of a radial fill.
void RadialSetup(FillMethod method, int origin, Vec2& centre, float& low, float& high) {
    // Keeps the origin a valid index into the four-entry tables below.
    origin = std::clamp(origin, 0, 3);
    if (method == FillMethod::Radial90) {
        static constexpr Vec2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Each start angle makes the quarter turn point into the square: about the corner (1, 1)
        // it runs from 180 to 270 degrees.
        static constexpr float lows[4] = {0, -90, 180, 90};
        centre = centres[origin];
        low = lows[origin];
        high = low + 90;
    } else if (method == FillMethod::Radial180) {
        static constexpr Vec2 centres[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
        static constexpr float lows[4] = {0, -90, 180, 90};
        centre = centres[origin];
        low = lows[origin];
        high = low + 180;
    } else {
        static constexpr float starts[4] = {-90, 0, 90, 180};
        centre = {0.5f, 0.5f};
        low = starts[origin];
        high = low + 360;
    }
}

// Twice the signed area of the triangle o, a, b: positive when it turns counter-clockwise, zero
// when the points are in line.
float Cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

} // namespace

void UiImage::SetFillAmount(float amount) {
    // NaN and infinities become 0, since clamping would let NaN through.
    fillAmount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

std::vector<Vec2> UiImage::FillTriangles(FillMethod method, int origin, float amount, bool clockwise) {
    std::vector<Vec2> out;
    float a = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    if (a <= 0) return out;
    switch (method) {
    case FillMethod::Horizontal: origin == 1 ? Quad(out, 1 - a, 0, 1, 1) : Quad(out, 0, 0, a, 1); return out;
    case FillMethod::Vertical: origin == 1 ? Quad(out, 0, 1 - a, 1, 1) : Quad(out, 0, 0, 1, a); return out;
    default: break;
    }
    Vec2 c;
    float low = 0, high = 0;
    RadialSetup(method, origin, c, low, high);
    // Clockwise sweeps run from the high angle down; the covered range is [from, to].
    float sweep = (high - low) * a;
    // With Radial90, origin 0 and amount 0.25 the sweep is 22.5 degrees: clockwise covers 67.5 to
    // 90, counter-clockwise 0 to 22.5.
    float from = clockwise ? high - sweep : low, to = clockwise ? high : low + sweep;
    // Fan through every square corner inside the range so each triangle stays inside the square.
    std::vector<float> angles{from};
    static constexpr Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Vec2 k : corners) {
        float dx = k.x - c.x, dy = k.y - c.y;
        // A corner that is itself the centre has no direction from it.
        if (std::abs(dx) < 1e-6f && std::abs(dy) < 1e-6f) continue;
        float ang = std::atan2(dy, dx) * 180.0f / kHalfTurn;
        // atan2 stays within -180 to 180 but ranges can reach 540, so whole turns are tried: a
        // corner at -135 matches a 180 to 360 range as 225. Corners exactly on an end are left
        // out, as the ends are added separately.
        for (float turn = -720; turn <= 720; turn += 360)
            if (ang + turn > from && ang + turn < to) angles.push_back(ang + turn);
    }
    angles.push_back(to);
    // Corners were found in table order; the fan needs neighbouring angles side by side.
    std::sort(angles.begin(), angles.end());
    for (size_t i = 0; i + 1 < angles.size(); ++i) {
        Vec2 p0 = ExitPoint(c, angles[i]), p1 = ExitPoint(c, angles[i + 1]);
        out.insert(out.end(), {c, p0, p1});
    }
    return out;
}

bool UiImage::FillCovers(FillMethod method, int origin, float amount, bool clockwise, Vec2 p) {
    std::vector<Vec2> tris = FillTriangles(method, origin, amount, clockwise);
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        // A triangle with almost no area could give three near-zero results below and count a
        // point outside it as covered.
        if (std::abs(Cross(tris[i], tris[i + 1], tris[i + 2])) < 1e-9f) continue;
        float d1 = Cross(tris[i], tris[i + 1], p), d2 = Cross(tris[i + 1], tris[i + 2], p),
              d3 = Cross(tris[i + 2], tris[i], p);
        bool neg = d1 < -1e-6f || d2 < -1e-6f || d3<-1e-6f, pos = d1> 1e-6f || d2 > 1e-6f || d3 > 1e-6f;
        // Only mixed signs mean outside, so either winding works and points on an edge count as
        // covered.
        if (!(neg && pos)) return true;
    }
    return false;
}

void UiImage::Reflect(TypeBuilder<UiImage>& t) {
    t.Inherit<Graphic>()
        .Field("sprite", &UiImage::sprite)
        .Field("type", &UiImage::type)
        .Field("fillMethod", &UiImage::fillMethod)
        .Field("fillOrigin", &UiImage::fillOrigin)
        .Field("fillAmount", &UiImage::fillAmount)
        .Field("fillClockwise", &UiImage::fillClockwise)
        .Operation("SetFillAmount", &UiImage::SetFillAmount);
}

} // namespace engine
