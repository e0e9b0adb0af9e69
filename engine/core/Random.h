#pragma once
// Seedable random numbers for gameplay: the same seed gives the same sequence on every
// platform and compiler, so replays, scenario tests and procedural layouts repeat exactly.

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Random {
public:
    // A fixed seed, never the clock: a default Random is as repeatable as a seeded one.
    static constexpr uint32_t kDefaultSeed = 0x5EED2024u;

    Random() { Seed(kDefaultSeed); }
    explicit Random(uint32_t seed) { Seed(seed); }

    void Seed(uint32_t seed);

    // Uniform in [min, maxExclusive); returns min when maxExclusive <= min.
    int RangeInt(int min, int maxExclusive);
    // Uniform in [min, max], both ends included; the order of the ends does not matter.
    float RangeFloat(float min, float max);
    // Uniform in [0, 1], both ends included.
    float Value();
    // A point uniformly distributed in the unit ball (length <= 1).
    Vec3 InsideUnitSphere();
    // A uniformly distributed direction (length 1).
    Vec3 OnUnitSphere();

    // The raw 32-bit output the operations above are built from.
    uint32_t NextUInt();

private:
    uint64_t state_ = 0;
};

} // namespace engine
