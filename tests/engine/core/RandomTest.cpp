/*
 * Checks the engine's random generator with seeded streams, so each run makes the same draws and a
 * failure repeats. Two generators with equal seeds are stepped together to show repeatability, and
 * a handful of raw outputs is compared with stored values. The range and sphere operations are
 * then drawn thousands of times and judged by hard bounds on each value and by loose statistical
 * limits on the whole batch. A change in how many raw draws an operation consumes shifts what
 * follows in that stream.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {
namespace {

TEST(RandomTest, SameSeedGivesSameSequenceAndReseedingRestarts) {
    Random a(42), b(42), other(43);
    std::vector<uint32_t> first;
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t v = a.NextUInt();
        first.push_back(v);
        EXPECT_EQ(v, b.NextUInt()) << "draw " << i;
        // Two streams may share a value by chance, so differences are gathered over the whole loop
        // and only 1000 equal draws in a row would fail.
        differs |= v != other.NextUInt();
    }
    EXPECT_TRUE(differs) << "seeds 42 and 43 gave the same sequence";

    a.Seed(42);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(first[i], a.NextUInt()) << "draw " << i << " after Seed";

    // Every derived operation must be as repeatable as the raw stream.
    Random c(7), d(7);
    // The calls are interleaved on purpose: an operation that took a varying number of raw draws
    // in one generator would push the two streams apart for the rest of the loop.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(c.RangeInt(-50, 50), d.RangeInt(-50, 50));
        EXPECT_EQ(c.RangeFloat(-2.0f, 9.0f), d.RangeFloat(-2.0f, 9.0f));
        EXPECT_EQ(c.InsideUnitSphere(), d.InsideUnitSphere());
        EXPECT_EQ(c.OnUnitSphere(), d.OnUnitSphere());
    }
}

TEST(RandomTest, DefaultConstructionUsesTheFixedSeed) {
    Random unseeded, seeded(Random::kDefaultSeed);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(unseeded.NextUInt(), seeded.NextUInt());
}

// Pinned output: saved seeds and recorded replays depend on this never changing, on any platform.
TEST(RandomTest, SequenceIsPinned) {
    Random r(12345);
    std::array<uint32_t, 4> got{r.NextUInt(), r.NextUInt(), r.NextUInt(), r.NextUInt()};
    std::array<uint32_t, 4> pinned{0x5421840Fu, 0xBCA9019Bu, 0xC8519E77u, 0x9105380Bu};
    EXPECT_EQ(got, pinned);
}

struct IntRangeCase {
    int min, maxExclusive;
};

TEST(RandomTest, RangeIntStaysInsideAndExcludesMax) {
    const IntRangeCase cases[] = {
        {0, 10}, {-5, 5}, {7, 8}, {-3, -1}, {INT_MIN, INT_MAX}, {INT_MIN, INT_MIN + 2}, {INT_MAX - 3, INT_MAX}};
    Random r(99);
    for (const auto& c : cases) {
        // Widened before subtracting, because INT_MAX - INT_MIN is 4294967295 and does not fit in
        // an int.
        const long long span = static_cast<long long>(c.maxExclusive) - c.min;
        // Only spans up to 16 are checked for full coverage; wider ones leave the vector empty,
        // which switches off both the marking and the final loop.
        std::vector<bool> seen(span <= 16 ? static_cast<size_t>(span) : 0, false);
        for (int i = 0; i < 2000; ++i) {
            int v = r.RangeInt(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min) << c.min << ".." << c.maxExclusive;
            ASSERT_LT(v, c.maxExclusive) << c.min << ".." << c.maxExclusive;
            // The offset from min is the slot: in {-5, 5} a draw of -3 marks slot 2.
            if (!seen.empty()) seen[static_cast<size_t>(static_cast<long long>(v) - c.min)] = true;
        }
        for (size_t k = 0; k < seen.size(); ++k)
            EXPECT_TRUE(seen[k]) << c.min + static_cast<long long>(k) << " never drawn";
    }
}

TEST(RandomTest, RangeIntWithEmptyRangeReturnsMin) {
    const IntRangeCase cases[] = {{5, 5}, {5, 3}, {0, INT_MIN}, {INT_MAX, INT_MAX}};
    Random r;
    for (const auto& c : cases) EXPECT_EQ(r.RangeInt(c.min, c.maxExclusive), c.min) << c.min << ".." << c.maxExclusive;
}

TEST(RandomTest, RangeIntIsRoughlyUniform) {
    Random r(2024);
    std::array<int, 10> counts{};
    for (int i = 0; i < 20000; ++i) ++counts[static_cast<size_t>(r.RangeInt(0, 10))];
    // Each value is expected 20000 / 10 = 2000 times, so the limits allow 15 percent either way.
    for (int c : counts) {
        EXPECT_GT(c, 1700);
        EXPECT_LT(c, 2300);
    }
}

// min and max are the arguments as passed, while lo and hi are the same ends in sorted order.
struct FloatRangeCase {
    float min, max, lo, hi;
};

TEST(RandomTest, RangeFloatAndValueStayInsideInclusiveBounds) {
    const FloatRangeCase cases[] = {{0.0f, 1.0f, 0.0f, 1.0f},
                                    {-3.0f, 2.0f, -3.0f, 2.0f},
                                    {5.0f, 5.0f, 5.0f, 5.0f},
                                    {2.0f, -3.0f, -3.0f, 2.0f}, // reversed ends
                                    {1e-7f, 2e-7f, 1e-7f, 2e-7f},
                                    {-1e30f, 1e30f, -1e30f, 1e30f},
                                    {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max(),
                                     std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()}};
    Random r(5);
    for (const auto& c : cases) {
        // Each tracker starts at the opposite end, so a generator stuck at one end fails one of
        // the two spread checks.
        float seenLo = c.hi, seenHi = c.lo;
        for (int i = 0; i < 5000; ++i) {
            float v = r.RangeFloat(c.min, c.max);
            ASSERT_GE(v, c.lo) << c.min << ".." << c.max;
            ASSERT_LE(v, c.hi) << c.min << ".." << c.max;
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        // Draws must spread over the range, not sit at one end.
        double width = static_cast<double>(c.hi) - static_cast<double>(c.lo);
        // For {-3, 2} the width is 5, so some draw must reach -2.95 or lower and another 1.95 or
        // higher. The width is a double because lowest() to max() overflows a float.
        EXPECT_LE(seenLo, static_cast<double>(c.lo) + width * 0.01) << c.min << ".." << c.max;
        EXPECT_GE(seenHi, static_cast<double>(c.hi) - width * 0.01) << c.min << ".." << c.max;
    }
    for (int i = 0; i < 5000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(RandomTest, InsideUnitSphereIsUniformInTheBall) {
    Random r(11);
    const int n = 20000;
    int inner = 0;
    Vec3 sum;
    for (int i = 0; i < n; ++i) {
        Vec3 p = r.InsideUnitSphere();
        ASSERT_LE(p.Length(), 1.0f);
        if (p.Length() < 0.5f) ++inner;
        sum += p;
    }
    // The inner half-radius ball holds 1/8 of the volume; a direction times a uniform radius
    // would put half the points there.
    EXPECT_NEAR(static_cast<double>(inner) / n, 0.125, 0.015);
    // Points spread evenly around the centre average out near zero; a lean to one side would show
    // here even if the radius check passed.
    EXPECT_LT((sum / static_cast<float>(n)).Length(), 0.03f);
}

TEST(RandomTest, OnUnitSphereHasUnitLengthAndCoversAllOctants) {
    Random r(12);
    std::array<int, 8> octants{};
    Vec3 sum;
    for (int i = 0; i < 8000; ++i) {
        Vec3 p = r.OnUnitSphere();
        ASSERT_NEAR(p.Length(), 1.0f, 1e-5f);
        // The signs form a three-bit index: x sets bit 0, y bit 1 and z bit 2, so (+, -, +) lands
        // in slot 5. A zero counts as the negative side.
        ++octants[static_cast<size_t>((p.x > 0) | ((p.y > 0) << 1) | ((p.z > 0) << 2))];
        sum += p;
    }
    // An even spread gives 8000 / 8 = 1000 points per octant.
    for (int c : octants) EXPECT_GT(c, 800);
    EXPECT_LT((sum / 8000.0f).Length(), 0.05f);
}

} // namespace
} // namespace engine
