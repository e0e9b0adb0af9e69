// How loud and where a 3D sound is: distance roll-off between the minimum and maximum distance,
// and stereo balance by the listener's right vector.

#include "engine/audio/SpatialAudio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

TEST(SpatialAudioTest, RolloffFallsBetweenTheMinimumAndMaximumDistance) {
    struct Case {
        AudioRolloffMode mode;
        float distance, minDistance, maxDistance;
        float gain;
    };
    const auto Log = AudioRolloffMode::Logarithmic;
    const auto Lin = AudioRolloffMode::Linear;
    const Case cases[] = {
        {Log, 0, 1, 500, 1},
        {Log, 1, 1, 500, 1},
        {Log, 2, 1, 500, 0.5f},
        {Log, 10, 1, 500, 0.1f},
        {Log, 8, 2, 500, 0.25f},
        {Log, 1000, 1, 500, 1.0f / 500}, // held at the maximum
        {Lin, 0.5f, 1, 11, 1},
        {Lin, 1, 1, 11, 1},
        {Lin, 3.5f, 1, 11, 0.75f},
        {Lin, 11, 1, 11, 0},
        {Lin, 50, 1, 11, 0},
        {Lin, 5, 5, 5, 1},        // no slope: full up to the edge
        {Log, 2, 0, 10, 0.0005f}, // a zero minimum counts as a millimetre
        {Lin, 4, 3, 1, 1},        // a maximum below the minimum counts as the minimum
        {Log, INFINITY, 1, 4, 0.25f},
        {Log, NAN, 1, 4, 0.25f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RolloffGain(c.mode, c.distance, c.minDistance, c.maxDistance), c.gain, 1e-6f)
            << (c.mode == Log ? "log" : "linear") << " d " << c.distance << " min " << c.minDistance << " max "
            << c.maxDistance;
    }
}

TEST(SpatialAudioTest, PanFollowsTheSideOfTheListenerTheSourceIsOn) {
    struct Case {
        Vec3 listener, right, source;
        float pan;
    };
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1},
        {{0, 0, 0}, {1, 0, 0}, {-5, 0, 0}, -1},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 5}, 0},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, -5}, 0}, // ahead, behind
        {{0, 0, 0}, {1, 0, 0}, {3, 0, 3}, 0.70710678f},
        {{2, 0, 2}, {0, 0, -1}, {2, 0, -8}, 1}, // a listener facing +X has its right at -Z
        {{1, 1, 1}, {1, 0, 0}, {1, 1, 1}, 0},   // at the listener: centred
        {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}, 0},   // no right vector: centred
        {{0, 0, 0}, {2, 0, 0}, {5, 0, 0}, 1},   // a long right vector is as good as a unit one
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StereoPan(c.listener, c.right, c.source), c.pan, 1e-5f)
            << "source " << c.source.x << ", " << c.source.y << ", " << c.source.z;
}

TEST(SpatialAudioTest, BalanceKeepsTheCentreFullAndFadesTheFarSide) {
    struct Case {
        float pan, left, right;
    };
    const Case cases[] = {{0, 1, 1},        {1, 0, 1}, {-1, 1, 0}, {0.25f, 0.75f, 1},
                          {-0.5f, 1, 0.5f}, {7, 0, 1}, {NAN, 1, 1}};
    for (const Case& c : cases) {
        StereoGains g = PanToGains(c.pan);
        EXPECT_FLOAT_EQ(g.left, c.left) << c.pan;
        EXPECT_FLOAT_EQ(g.right, c.right) << c.pan;
    }
}

TEST(SpatialAudioTest, SpatialBlendMixesBetween2DAnd3D) {
    struct Case {
        float blend, gain, pan;
    };
    // The source is 4 m to the right with a minimum distance of 1: fully 3D it is at 1/4.
    const Case cases[] = {{0, 1, 0}, {1, 0.25f, 1}, {0.5f, 0.625f, 0.5f}, {-1, 1, 0}, {2, 0.25f, 1}, {NAN, 1, 0}};
    for (const Case& c : cases) {
        SpatialSettings s;
        s.spatialBlend = c.blend;
        SpatialResult r = Spatialize(s, {0, 0, 0}, {1, 0, 0}, {4, 0, 0});
        EXPECT_NEAR(r.gain, c.gain, 1e-6f) << c.blend;
        EXPECT_NEAR(r.pan, c.pan, 1e-6f) << c.blend;
    }
}

} // namespace
} // namespace engine
