/*
 * Tests the easing curves in three ways: against a table of reference values, through symmetry
 * relations that need no reference values, and with progress outside 0 to 1. Readable failure
 * messages come from reflection, which turns an ease into its name by using the enumerator's
 * numeric value as an index. That lookup works while the enumerators count up from zero without
 * gaps, so the last test also checks a few names directly.
 */
#include "engine/tween/Ease.h"

#include "engine/core/Reflection.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

namespace engine {
namespace {

// One table row. The entries of at line up by index with the ts array in the test below, so the
// two must change together.
struct EaseCase {
    Ease ease;
    std::array<float, 5> at; // t = 0, 0.25, 0.5, 0.75, 1
};

// Reference values from the closed forms (Penner / easings.net), computed in double precision.
constexpr EaseCase kEaseCases[] = {
    {Ease::Linear, {0, 0.25f, 0.5f, 0.75f, 1}},
    {Ease::InSine, {0, 0.0761204675f, 0.292893219f, 0.617316568f, 1}},
    {Ease::OutSine, {0, 0.382683432f, 0.707106781f, 0.923879533f, 1}},
    {Ease::InOutSine, {0, 0.146446609f, 0.5f, 0.853553391f, 1}},
    {Ease::InQuad, {0, 0.0625f, 0.25f, 0.5625f, 1}},
    {Ease::OutQuad, {0, 0.4375f, 0.75f, 0.9375f, 1}},
    {Ease::InOutQuad, {0, 0.125f, 0.5f, 0.875f, 1}},
    {Ease::InCubic, {0, 0.015625f, 0.125f, 0.421875f, 1}},
    {Ease::OutCubic, {0, 0.578125f, 0.875f, 0.984375f, 1}},
    {Ease::InOutCubic, {0, 0.0625f, 0.5f, 0.9375f, 1}},
    {Ease::InQuart, {0, 0.00390625f, 0.0625f, 0.31640625f, 1}},
    {Ease::OutQuart, {0, 0.68359375f, 0.9375f, 0.99609375f, 1}},
    {Ease::InOutQuart, {0, 0.03125f, 0.5f, 0.96875f, 1}},
    {Ease::InQuint, {0, 0.0009765625f, 0.03125f, 0.237304688f, 1}},
    {Ease::OutQuint, {0, 0.762695312f, 0.96875f, 0.999023438f, 1}},
    {Ease::InOutQuint, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {Ease::InExpo, {0, 0.00552427173f, 0.03125f, 0.176776695f, 1}},
    {Ease::OutExpo, {0, 0.823223305f, 0.96875f, 0.994475728f, 1}},
    {Ease::InOutExpo, {0, 0.015625f, 0.5f, 0.984375f, 1}},
    {Ease::InCirc, {0, 0.0317541634f, 0.133974596f, 0.338562172f, 1}},
    {Ease::OutCirc, {0, 0.661437828f, 0.866025404f, 0.968245837f, 1}},
    {Ease::InOutCirc, {0, 0.0669872981f, 0.5f, 0.933012702f, 1}},
    {Ease::InElastic, {0, -0.00552427173f, -0.015625f, 0.0883883476f, 1}},
    {Ease::OutElastic, {0, 0.911611652f, 1.015625f, 1.00552427f, 1}},
    {Ease::InOutElastic, {0, 0.0119694444f, 0.5f, 0.988030556f, 1}},
    {Ease::InBack, {0, -0.0641365625f, -0.0876975f, 0.182590312f, 1}},
    // 1 + 2.70158 * (-0.5)^3 + 1.70158 * (-0.5)^2 at the middle.
    {Ease::OutBack, {0, 0.817409688f, 1.0876975f, 1.06413656f, 1}},
    {Ease::InOutBack, {0, -0.0996818437f, 0.5f, 1.09968184f, 1}},
    {Ease::InBounce, {0, 0.02734375f, 0.234375f, 0.52734375f, 1}},
    {Ease::OutBounce, {0, 0.47265625f, 0.765625f, 0.97265625f, 1}},
    {Ease::InOutBounce, {0, 0.1171875f, 0.5f, 0.8828125f, 1}},
};

// Rows may stand in any order because each carries its own ease. The size check compares totals,
// so keep exactly one row per ease.
TEST(EaseTest, EveryEaseMatchesItsClosedFormAtKeyPoints) {
    // The argument to EnumNames merely selects the enum type here. ASSERT leaves the test at once,
    // so an incomplete table is reported before any curve is compared.
    ASSERT_EQ(std::size(kEaseCases), EnumNames(Ease{}).size()) << "every ease needs a row";
    constexpr float ts[] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (const EaseCase& c : kEaseCases) {
        std::string name(EnumNames(c.ease)[static_cast<size_t>(c.ease)]);
        // The tolerance is about seventeen float steps just above 1, enough for rounding in the
        // curve functions but far below the gap between neighbouring curves in the table.
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(Evaluate(c.ease, ts[i]), c.at[i], 2e-6f) << name << " at t=" << ts[i];
        // The ends are exact, so a finished tween sits exactly on its end value.
        EXPECT_EQ(Evaluate(c.ease, 0), 0.0f) << name;
        EXPECT_EQ(Evaluate(c.ease, 1), 1.0f) << name;
    }
}

// Checks Out(t) = 1 - In(1 - t). For the quadratic family at t = 0.25, that is 1 - 0.5625 =
// 0.4375, the value in the table above.
TEST(EaseTest, OutIsTheMirrorOfInAndInOutJoinsThem) {
    // The column order is in, out, in-out, and f[0], f[1] and f[2] below depend on it. Linear has
    // no such variants and is left out.
    const Ease families[][3] = {
        {Ease::InSine, Ease::OutSine, Ease::InOutSine},    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
        {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic}, {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
        {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint}, {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
        {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
        {Ease::InBack, Ease::OutBack, Ease::InOutBack},    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic}};
    for (const auto& f : families) {
        std::string name(EnumNames(f[0])[static_cast<size_t>(f[0])]);
        // Takes ten samples from 0.05 to about 0.95, away from the ends and the middle. Rounding
        // that builds up in t does no harm, since both sides of a comparison use the same t.
        for (float t = 0.05f; t < 1; t += 0.1f) {
            EXPECT_NEAR(Evaluate(f[1], t), 1 - Evaluate(f[0], 1 - t), 1e-5f) << name << " at " << t;
            // In-out is point-symmetric about the middle.
            EXPECT_NEAR(Evaluate(f[2], t) + Evaluate(f[2], 1 - t), 1.0f, 1e-5f) << name << " in-out at " << t;
        }
    }
}

// Scene files name eases ("OutBack"); reflection finds the names through EnumNames.
static_assert(NamedEnum<Ease>);

// It is the progress that is clamped, not the result: OutBack still rises to 1.0876975 at the
// middle, yet gives exactly 1 for a progress of 2.
TEST(EaseTest, OutOfRangeProgressIsClampedAndNamesRoundTrip) {
    EXPECT_EQ(Evaluate(Ease::OutBack, -1), 0.0f);
    EXPECT_EQ(Evaluate(Ease::OutBack, 2), 1.0f);
    // Every ordered comparison with NaN is false, so a clamp made of "below 0" and "above 1"
    // checks alone would let it through. The expected result is the start of the curve.
    EXPECT_EQ(Evaluate(Ease::InQuad, std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    auto names = EnumNames(Ease{});
    EXPECT_EQ(names[static_cast<size_t>(Ease::Linear)], "Linear");
    EXPECT_EQ(names[static_cast<size_t>(Ease::InOutSine)], "InOutSine");
    EXPECT_EQ(names[static_cast<size_t>(Ease::OutBack)], "OutBack");
    EXPECT_EQ(names[static_cast<size_t>(Ease::InOutBounce)], "InOutBounce");
}

} // namespace
} // namespace engine
