/*
 * Tests shake tweens on points and on rotations: how far they stray, whether they come back
 * exactly to the start, and whether a seed reproduces the motion. The position tests share
 * PlayShake, which steps a manager supplied by the caller frame by frame and collects the offsets.
 * The rotation test has its own loop because it checks every frame as it goes. The second
 * constructor argument of the manager is the seed.
 */
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

// The fields are handed unchanged to the shake options. Strength doubles as the limit that the
// test sets on the offset of each axis.
struct ShakeCase {
    Vec3 strength;
    float vibrato;
    float randomness;
    bool fadeOut;
};

// Plays a 1 s shake of a point at (5, 5, 5) at 60 frames a second; returns the offset of every frame.
std::vector<Vec3> PlayShake(TweenManager& m, const ShakeCase& c, Vec3& point, bool& completed) {
    // Set before the shake is created, because the getter reads this variable and the offsets
    // below are measured from the same position.
    point = {5, 5, 5};
    Tween t = m.Shake([&] { return point; }, [&](Vec3 v) { point = v; }, 1,
                      {.strength = c.strength, .vibrato = c.vibrato, .randomness = c.randomness, .fadeOut = c.fadeOut});
    // This can set the flag but never clears it, so the caller must pass in false for the result
    // to mean anything.
    t.OnComplete([&] { completed = true; });
    std::vector<Vec3> offsets;
    // Sixty float steps of 1/60 may add up to slightly less than one second, so a 61st frame is
    // allowed. The loop ends sooner if the tween is already finished.
    for (int frame = 0; frame < 61 && t.IsActive(); ++frame) {
        m.Advance(1.0f / 60, 1.0f / 60);
        offsets.push_back(point - Vec3{5, 5, 5});
    }
    return offsets;
}

TEST(ShakeTest, StaysWithinTheStrengthOfEachAxisAndEndsExactlyOnTheStart) {
    const ShakeCase cases[] = {
        {{2, 3, 0}, 10, 90, true},   // two axes
        {{5, 5, 5}, 10, 90, true},   // three
        {{0, 0, 15}, 15, 90, false}, // one
        {{1, 4, 2}, 30, 0, false},   {{1, 4, 2}, 30, 180, true},
        {{3, 3, 3}, 1, 90, true}, // fewer than two vibrations still makes a shake
    };
    for (const ShakeCase& c : cases) {
        SCOPED_TRACE("strength " + std::to_string(c.strength.x) + "," + std::to_string(c.strength.y) + "," +
                     std::to_string(c.strength.z) + " vibrato " + std::to_string(c.vibrato));
        // A new manager with a fixed seed for each case keeps the results independent of the order
        // of the table.
        TweenManager m(nullptr, 7);
        Vec3 point;
        bool completed = false;
        std::vector<Vec3> offsets = PlayShake(m, c, point, completed);
        Vec3 largest;
        for (Vec3 o : offsets) {
            // The small slack covers rounding from adding and subtracting 5. An axis with zero
            // strength may therefore move by no more than 0.0001.
            EXPECT_LE(std::fabs(o.x), c.strength.x + 1e-4f);
            EXPECT_LE(std::fabs(o.y), c.strength.y + 1e-4f);
            EXPECT_LE(std::fabs(o.z), c.strength.z + 1e-4f);
            largest = {std::max(largest.x, std::fabs(o.x)), std::max(largest.y, std::fabs(o.y)),
                       std::max(largest.z, std::fabs(o.z))};
        }
        // Largest holds the peak of each axis, possibly from different frames. For strength (2, 3,
        // 0) the length is about 3.61, so the peaks together must exceed about 1.08.
        EXPECT_GT(largest.Length(), 0.3f * c.strength.Length()) << "it really shakes";
        EXPECT_TRUE(completed);
        EXPECT_EQ(point, (Vec3{5, 5, 5})) << "exactly back on the start";
        if (c.fadeOut) {
            // With 60 or 61 offsets a quarter is 15 frames, so the peak of the first 15 is
            // compared with that of the last 15.
            size_t quarter = offsets.size() / 4;
            float early = 0, late = 0;
            for (size_t i = 0; i < quarter; ++i) early = std::max(early, offsets[i].Length());
            for (size_t i = offsets.size() - quarter; i < offsets.size(); ++i)
                late = std::max(late, offsets[i].Length());
            EXPECT_LT(late, early) << "fading out";
        }
    }
}

// The vectors are compared exactly, float for float. Separate managers are used so that no shake
// draws on random state already advanced by another.
TEST(ShakeTest, TheSameSeedShakesTheSameWay) {
    const ShakeCase c{{2, 2, 2}, 10, 90, true};
    TweenManager a(nullptr, 11), b(nullptr, 11), other(nullptr, 12);
    Vec3 pa, pb, po;
    bool done = false;
    std::vector<Vec3> first = PlayShake(a, c, pa, done), second = PlayShake(b, c, pb, done),
                      third = PlayShake(other, c, po, done);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, third);
}

TEST(ShakeTest, RotationShakeTurnsOnlyAboutTheGivenAxisAndRestsOnTheStart) {
    TweenManager m(nullptr, 3);
    const Quat start = Quat::Euler(0, 30, 0);
    Quat rotation = start;
    Tween t = m.ShakeRotation([&] { return rotation; }, [&](Quat q) { rotation = q; }, 0.5f,
                              {.strength = {0, 0, 25}, .vibrato = 10});
    // Two loops of half a second take 60 frames, and the limit of 70 leaves room for rounding.
    // Looping also checks that a restart does not add to the rotation left by the first pass.
    t.SetLoops(2, LoopType::Restart);
    float largest = 0;
    int steps = 0;
    t.OnStepComplete([&] { ++steps; });
    for (int frame = 0; frame < 70 && t.IsActive(); ++frame) {
        m.Advance(1.0f / 60, 1.0f / 60);
        Quat local = start.Inverse() * rotation; // what the shake added, about the object's own axes
        // A turn about the forward axis leaves the forward vector unchanged, while a turn about
        // either other axis would tilt it and pull z below 1.
        Vec3 forward = local * Vec3::Forward();
        EXPECT_NEAR(forward.z, 1, 1e-4f) << "only a roll about the forward axis";
        float angle = Angle(rotation, start);
        EXPECT_LE(angle, 25.01f);
        largest = std::max(largest, angle);
    }
    EXPECT_EQ(steps, 2);
    EXPECT_GT(largest, 10);
    EXPECT_EQ(rotation, start);
}

} // namespace
} // namespace engine
