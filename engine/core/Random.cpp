#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// PCG32 (XSH-RR): tiny state, good statistics, and defined purely by integer arithmetic,
// which is what makes the sequence identical everywhere.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull; // odd, fixed stream
} // namespace

void Random::Seed(uint32_t seed) {
    state_ = 0;
    NextUInt();
    state_ += seed;
    NextUInt();
}

uint32_t Random::NextUInt() {
    uint64_t old = state_;
    state_ = old * kMultiplier + kIncrement;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::RangeInt(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The span can reach 2^32 - 1, so do the arithmetic unsigned and 64-bit.
    auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - static_cast<int64_t>(min));
    // Reject the low values that would make the modulo favour small results.
    uint32_t threshold = (0u - span) % span;
    uint32_t r = NextUInt();
    while (r < threshold) r = NextUInt();
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float Random::Value() {
    // 24 bits fill a float mantissa exactly; dividing by 2^24 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::RangeFloat(float min, float max) {
    if (std::isnan(min) || std::isnan(max)) return std::isnan(min) ? max : min;
    float lo = std::min(min, max);
    float hi = std::max(min, max);
    float t = Value();
    // This form cannot overflow for any finite ends (hi - lo can) and hits both ends exactly.
    float v = lo * (1.0f - t) + hi * t;
    // Rounding may step a hair past an end, and infinite ends can give NaN; keep [lo, hi].
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

Vec3 Random::InsideUnitSphere() {
    // Rejection from the cube keeps the density uniform and uses no transcendental functions,
    // whose last bits differ between C libraries.
    for (;;) {
        Vec3 p{Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f, Value() * 2.0f - 1.0f};
        if (p.LengthSquared() <= 1.0f) return p;
    }
}

Vec3 Random::OnUnitSphere() {
    // Points near the centre have an ill-defined direction; skip them before normalising.
    for (;;) {
        Vec3 p = InsideUnitSphere();
        float lengthSquared = p.LengthSquared();
        if (lengthSquared > 1e-4f) return p / std::sqrt(lengthSquared);
    }
}

} // namespace engine
