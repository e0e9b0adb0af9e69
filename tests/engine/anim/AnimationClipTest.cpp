/*
 * Checks animation clips from text to playback arithmetic. Two tests load clip files through
 * AnimationSystem and sample their curves at chosen times; two build a clip in memory to test time
 * wrapping and event collection without files. The rest feed in broken text, directly to the
 * parser and through an in-memory asset source, and check the messages and the caching. Most tests
 * loop over a table of cases, with the failing case named in the output.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationSystem.h"

#include "AnimFixtures.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::AnimContent;
using testing::MemoryAssets;
using testing::TestWorld;

// Brings yaw into the signed range the tables use: 270 becomes -90, while 180 stays 180.
float Yaw(Quat q) {
    float y = q.EulerAngles().y;
    return y > 180 ? y - 360 : y;
}

TEST(AnimationClipTest, KeysInterpolateLinearlyAndHoldPastTheEnds) {
    TestWorld w(AnimContent());
    std::shared_ptr<const AnimationClip> clip = AnimationSystem::Of(w.world()).LoadClip("anim/Move.json");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "Move");
    EXPECT_FLOAT_EQ(clip->length, 2) << "the last key's time when the file gives no length";
    EXPECT_EQ(clip->wrapMode, WrapMode::Loop);
    // Fatal on purpose, since the loop below indexes curves 0 to 2 and would read past the end of
    // a shorter list.
    ASSERT_EQ(clip->curves.size(), 3u);

    struct Case {
        float time;
        Vec3 position;
        float yaw;
        float scaleY;
    };
    // Position has a corner at 1 s: x climbs to 10 first, then y climbs to 20, so 1.5 s gives (10,
    // 10, 0). Yaw gains 45 degrees and scale 1 per second. The rows at -1 and 3 lie outside the
    // keys and must repeat the first and last poses, because sampling a curve does not apply the
    // clip's Loop mode.
    const Case cases[] = {
        {-1, {0, 0, 0}, 0, 1},
        {0, {0, 0, 0}, 0, 1},
        {0.5f, {5, 0, 0}, 22.5f, 1.5f},
        {1, {10, 0, 0}, 45, 2},
        {1.5f, {10, 10, 0}, 67.5f, 2.5f},
        {2, {10, 20, 0}, 90, 3},
        {3, {10, 20, 0}, 90, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.time));
        Vec3 p = clip->curves[0].SampleVector(c.time);
        EXPECT_NEAR(p.x, c.position.x, 1e-4f);
        EXPECT_NEAR(p.y, c.position.y, 1e-4f);
        EXPECT_NEAR(p.z, c.position.z, 1e-4f);
        EXPECT_LT(Angle(clip->curves[1].SampleRotation(c.time), Quat::Euler(0, c.yaw, 0)), 0.05f);
        EXPECT_NEAR(clip->curves[2].SampleScalar(c.time), c.scaleY, 1e-5f);
    }
}

TEST(AnimationClipTest, RotationsSlerpTheShortWayAndEulerCurvesTurnTheLongWay) {
    TestWorld w(AnimContent());
    std::shared_ptr<const AnimationClip> clip = AnimationSystem::Of(w.world()).LoadClip("anim/Turn.json");
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->curves.size(), 3u);
    struct Case {
        size_t curve;
        float time;
        float yaw;
    };
    // Curves 0 and 1 both turn from 0 to 270. As rotations the short way is -90, so halfway is
    // -45; as plain numbers halfway is 135 and a quarter is 67.5.
    const Case cases[] = {
        {0, 0.5f, -45},                    // 0 to 270 as rotations is 90 degrees the other way
        {0, 1, -90},       {1, 0.5f, 135}, // Euler degrees interpolate as numbers
        {1, 0.25f, 67.5f}, {2, 0.5f, 45},  // quaternion keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("curve " + std::to_string(c.curve) + " at " + std::to_string(c.time));
        EXPECT_LT(Angle(clip->curves[c.curve].SampleRotation(c.time), Quat::Euler(0, c.yaw, 0)), 0.05f);
        // The angle check covers the whole orientation; this one prints the signed yaw on failure,
        // which shows a turn taken the wrong way round.
        EXPECT_NEAR(Yaw(clip->curves[c.curve].SampleRotation(c.time)), c.yaw, 0.05f);
    }
}

TEST(AnimationClipTest, WrapModesMapPlayingTimeToClipTime) {
    AnimationClip clip;
    clip.length = 2;
    struct Case {
        WrapMode mode;
        double playTime;
        float clipTime;
    };
    // With a length of 2, Loop takes the remainder, so 4 lands on 0 and not on the end. Once and
    // Clamp hold at the ends. PingPong repeats every 4 s: 2.5 is on the way back, 4 - 2.5 = 1.5,
    // and 4.5 is 0.5 into the next forward run.
    const Case cases[] = {
        {WrapMode::Loop, 0.5, 0.5f},     {WrapMode::Loop, 2.5, 0.5f},     {WrapMode::Loop, 4, 0},
        {WrapMode::Once, 2.5, 2},        {WrapMode::Once, -1, 0},         {WrapMode::Clamp, 3, 2},
        {WrapMode::PingPong, 2.5, 1.5f}, {WrapMode::PingPong, 4.5, 0.5f},
    };
    for (const Case& c : cases) {
        clip.wrapMode = c.mode;
        EXPECT_NEAR(clip.WrapTime(c.playTime), c.clipTime, 1e-5f) << WrapModeName(c.mode) << " at " << c.playTime;
    }
    // The length is the divisor when looping, so zero needs its own answer.
    clip.length = 0;
    clip.wrapMode = WrapMode::Loop;
    EXPECT_EQ(clip.WrapTime(5), 0) << "a single pose has no cycle to wrap";
}

TEST(AnimationClipTest, EventsFireWhenPlaybackPassesThem) {
    AnimationClip clip;
    clip.length = 1;
    clip.events = {{0, "Start", {}}, {0.4f, "Step", {}}};
    struct Case {
        WrapMode mode;
        double from, to;
        bool includeFrom;
        // Indices into clip.events: 0 is "Start" at 0 s and 1 is "Step" at 0.4 s.
        std::vector<uint16_t> fired;
    };
    // The start of a step is left out unless includeFrom is set, so an event on the border of two
    // steps is not fired twice. Times are playing times: Loop from 0.9 to 1.45 meets "Start" at
    // 1.0 and "Step" at 1.4. PingPong passes 0.4 backwards at 1.6, which fires nothing, and
    // forwards again at 2.4.
    const std::vector<Case> cases = {
        {WrapMode::Once, 0, 0.2, true, {0}}, // the first step after a start includes it
        {WrapMode::Once, 0, 0.2, false, {}},        {WrapMode::Once, 0.3, 0.5, false, {1}},
        {WrapMode::Once, 0.4, 0.6, false, {}},      // passed in the step before
        {WrapMode::Once, 1.2, 1.6, false, {}},      // a finished clip fires nothing more
        {WrapMode::Loop, 0.9, 1.45, false, {0, 1}}, // the next cycle's events
        {WrapMode::PingPong, 1.0, 1.9, false, {}},  // on the way back
        {WrapMode::PingPong, 2.0, 2.5, false, {1}},
    };
    for (const Case& c : cases) {
        clip.wrapMode = c.mode;
        std::vector<uint16_t> fired;
        clip.CollectEvents(c.from, c.to, c.includeFrom, fired);
        EXPECT_EQ(fired, c.fired) << WrapModeName(c.mode) << " from " << c.from << " to " << c.to;
    }
    clip.wrapMode = WrapMode::Loop;
    std::vector<uint16_t> fired;
    // A thousand cycles of two events would be 2000 entries; the bound of 6 allows three cycles'
    // worth.
    clip.CollectEvents(0, 1000, false, fired);
    EXPECT_LE(fired.size(), 6u) << "a long hitch must not replay a thousand cycles of events";
}

TEST(AnimationClipTest, BadClipTextIsRefusedWithWhatAndWhere) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    // Each fragment is only the part of the message that must appear, so the wording around it may
    // change. The misspelt "lenght" must be refused by name, since ignoring it would quietly lose
    // the author's setting.
    const Case cases[] = {
        {R"({"curves": [})", "line 1"},
        {R"([1, 2])", "expected a clip object"},
        {R"({"lenght": 1})", "unknown field 'lenght'"},
        {R"({"wrapMode": "forever"})", "\"wrapMode\" must be one of"},
        {R"({"curves": [{"property": "localColor", "keys": [{"time": 0, "value": 1}]}]})",
         "\"property\" must be one of"},
        {R"({"curves": [{"property": "localScale", "keys": []}]})",
         "curve 0 ('' localScale): \"keys\" must be a non-empty"},
        {R"({"curves": [{"property": "localPosition", "keys": [{"time": 1, "value": [0,0,0]}, {"time": 0.5, "value": [0,0,0]}]}]})",
         "key 1: time 0.5 comes before the previous key's"},
        {R"({"curves": [{"path": "Arm", "property": "localRotation", "keys": [{"time": 0, "value": [1, 2]}]}]})",
         "curve 0 ('Arm' localRotation), key 0: expected Euler degrees [x, y, z] or a quaternion"},
        {R"({"curves": [{"property": "localRotation", "keys": [{"time": 0, "value": [0, 0, 0, 0]}]}]})", "length 0"},
        {R"({"curves": [{"property": "localPosition.x", "keys": [{"time": 0, "value": [1, 2, 3]}]}]})",
         "expected a number"},
        {R"({"curves": [{"property": "localPosition", "keys": [{"time": -1, "value": [0, 0, 0]}]}]})", "a number >= 0"},
        {R"({"length": 1, "events": [{"time": 2, "function": "Step"}]})", "past the clip's length"},
        {R"({"events": [{"time": 0}]})", "\"function\" must name an operation"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(AnimationClip::Parse(c.text, "Bad", error), nullptr) << c.text;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << "\n  gave: " << error;
    }
}

TEST(AnimationClipTest, ABrokenOrMissingFileIsReportedOnceByNameAndGivesNoClip) {
    TestWorld w;
    // Replaces the world's content with these two files, so a path outside the map counts as
    // missing. The "memory:" location in the expected message comes from this source.
    w->SetAssetSource(std::make_unique<MemoryAssets>(std::map<std::string, std::string, std::less<>>{
        {"anim/Broken.json", R"({"curves": [{"property": "localPosition", "keys": 3}]})"},
        {"anim/Fine.json", R"({"curves": [{"property": "localScale", "keys": [{"time": 0.5, "value": [2, 2, 2]}]}]})"},
    }));
    AnimationSystem& system = AnimationSystem::Of(w.world());
    EXPECT_EQ(system.LoadClip("anim/Broken.json"), nullptr);
    EXPECT_TRUE(
        w.log().Contains(LogLevel::Error, "Animation clip 'anim/Broken.json' (memory:anim/Broken.json): curve 0"));
    EXPECT_EQ(system.LoadClip("anim/Missing.json"), nullptr);
    EXPECT_TRUE(w.log().Contains(LogLevel::Error, "Animation clip 'anim/Missing.json' not found"));
    EXPECT_EQ(system.LoadClip("anim/Broken.json"), nullptr);
    // Three loads have failed by now but only two files were involved: the second request for the
    // broken one returns null without another error.
    EXPECT_EQ(w.log().Count(LogLevel::Error), 2) << "each file is read, and reported, once";

    std::shared_ptr<const AnimationClip> fine = system.LoadClip("anim/Fine.json");
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->name, "Fine") << "named after its file when it gives no name";
    // Comparing shared pointers tests for the same object, not merely equal content.
    EXPECT_EQ(system.LoadClip("anim/Fine.json"), fine) << "cached per path";
}

} // namespace
} // namespace engine
