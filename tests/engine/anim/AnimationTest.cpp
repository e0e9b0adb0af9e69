/*
 * Tests the Animation component by playing clips on objects in a headless world, stepping frames
 * of known length and reading the resulting transform. Most tests share the Door fixture, whose
 * open clip turns 112.5 degrees per second, so an expected yaw is the played time multiplied by
 * that rate. Together they cover clip lookup, switching and stopping, time scale, child curves,
 * events and disabling.
 */
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"

#include "AnimFixtures.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::AnimContent;
using testing::TestWorld;

// Signed yaw, so a turn slightly below zero reads as -1 and not 359, which would fail a comparison
// with 0.
float Yaw(const Transform& t) {
    float y = t.localEulerAngles().y;
    return y > 180 ? y - 360 : y;
}

// A door with its open and close clips, as a door's clip player holds them.
struct Door {
    // Automatic play is off so that each test's clock begins at its own Play call. The fixture
    // only refers to the object and its player; the world made them, so a Door must not outlive
    // its TestWorld.
    explicit Door(TestWorld& w) : object(w.Create("door")) {
        player = object.AddComponent<Animation>();
        player->clips = {"anim/DoorOpen.json", "anim/DoorClose.json"};
        player->playAutomatically = false;
    }
    GameObject& object;
    Animation* player;
};

TEST(AnimationTest, KnowsItsClipsByNameAndWarnsClearlyAboutOthers) {
    TestWorld w(AnimContent());
    Door door(w);
    EXPECT_TRUE(door.player->HasClip("DoorOpen"));
    EXPECT_TRUE(door.player->HasClip("anim/DoorClose.json")) << "by content path too";
    EXPECT_FLOAT_EQ(door.player->GetClipLength("DoorOpen"), 0.8f);
    EXPECT_FLOAT_EQ(door.player->GetClipLength("DoorClose"), 1.0f) << "the file's own length wins over the last key";
    EXPECT_TRUE(w.Warnings().empty());

    EXPECT_FALSE(door.player->HasClip("DoorSlam")) << "asking is silent";
    EXPECT_TRUE(w.Warnings().empty());
    EXPECT_EQ(door.player->GetClip("DoorSlam"), nullptr);
    EXPECT_TRUE(w.log().Contains(LogLevel::Warning, "Animation on 'door': no such clip 'DoorSlam'"));
    EXPECT_EQ(door.player->GetClipLength("DoorSlam"), 0);
    EXPECT_FALSE(door.player->Play("DoorSlam"));
    EXPECT_FALSE(door.player->isPlaying());
}

TEST(AnimationTest, PlaysFromTheStartStopsTheOthersAndHoldsTheLastPose) {
    TestWorld w(AnimContent());
    Door door(w);
    ASSERT_TRUE(door.player->Play("DoorOpen"));
    // 0.4 s at 112.5 degrees per second gives 45, half of the opening.
    w.Frames(4, 0.1);
    EXPECT_NEAR(Yaw(door.object.transform()), 45, 0.01f);
    EXPECT_TRUE(door.player->IsPlaying("DoorOpen"));

    ASSERT_TRUE(door.player->Play("DoorClose"));
    EXPECT_FALSE(door.player->IsPlaying("DoorOpen")) << "playing one clip stops the others";
    EXPECT_TRUE(door.player->IsPlaying("DoorClose"));
    // 90 - 22.5 = 67.5: the close clip sets its own pose from its first key, although the door
    // stood at 45 when it was started.
    w.Frame(0.2);
    EXPECT_NEAR(Yaw(door.object.transform()), 67.5f, 0.01f) << "from the close clip's start";
    // Brings the close clip to 0.2 + 0.8 = 1.0 s, its full length.
    w.Frames(8, 0.1);
    EXPECT_FALSE(door.player->isPlaying()) << "a once clip ends at its length";
    EXPECT_NEAR(Yaw(door.object.transform()), 0, 0.01f);

    door.object.transform().SetLocalEulerAngles({0, 30, 0});
    w.Frames(3);
    EXPECT_NEAR(Yaw(door.object.transform()), 30, 0.01f) << "an ended clip no longer poses the object";

    ASSERT_TRUE(door.player->Play("DoorOpen"));
    w.Frame(0.1);
    // 0.1 s of opening is 11.25 degrees; the frames after Stop must neither move the door nor put
    // it back.
    door.player->Stop();
    w.Frames(3, 0.1);
    EXPECT_NEAR(Yaw(door.object.transform()), 11.25f, 0.01f) << "stopped where it was";
}

TEST(AnimationTest, TimeScaleZeroHoldsPlayback) {
    TestWorld w(AnimContent());
    Door door(w);
    door.player->Play("DoorOpen");
    w.Frames(2, 0.1);
    w->time().SetTimeScale(0);
    // A full unscaled second, longer than the 0.8 s clip, so playback that ignored the scale would
    // have ended.
    w.Frames(10, 0.1);
    EXPECT_NEAR(door.player->time(), 0.2, 1e-6);
    EXPECT_NEAR(Yaw(door.object.transform()), 22.5f, 0.01f);
    EXPECT_TRUE(door.player->IsPlaying("DoorOpen"));
    w->time().SetTimeScale(1);
    w.Frames(2, 0.1);
    EXPECT_NEAR(Yaw(door.object.transform()), 45, 0.01f);
}

TEST(AnimationTest, AnimatesNamedChildrenAndLoops) {
    TestWorld w(AnimContent());
    GameObject& body = w.Create("body");
    GameObject& arm = w.Create("Arm", &body);
    Animation* player = body.AddComponent<Animation>();
    player->clip = "anim/Move.json"; // plays by itself when it starts: in the next frame, from 0
    w.Frame(0.25);
    EXPECT_TRUE(player->IsPlaying("Move"));
    EXPECT_NEAR(body.transform().localPosition().x, 0, 1e-6f);
    // The starting frame's 0.25 s does not count, so ten more give 2.5 s, which is 0.5 s into the
    // 2 s loop: x is 5, the arm's scale 1.5 and its yaw 22.5.
    w.Frames(10, 0.25); // 2.5 s: half a second into the second cycle
    EXPECT_NEAR(body.transform().localPosition().x, 5, 1e-3f);
    EXPECT_NEAR(arm.transform().localScale().y, 1.5f, 1e-4f);
    EXPECT_NEAR(arm.transform().localScale().x, 1, 1e-6f) << "a one-axis curve leaves the other axes alone";
    EXPECT_NEAR(Yaw(arm.transform()), 22.5f, 0.01f);
}

TEST(AnimationTest, EventsCallOperationsOnTheAnimatedObject) {
    TestWorld w(AnimContent());
    Door door(w);
    auto& recorder = w.AddRecorder(door.object);
    recorder.recordFrameSteps = false;
    door.player->Play("DoorOpen");
    // Stops at 0.3 s, one frame short of the event.
    w.Frames(3, 0.1);
    EXPECT_EQ(recorder.pings, 0);
    w.Frame(0.1); // passes 0.4 s
    EXPECT_EQ(recorder.pings, 1);
    // Runs on to 1.0 s, past the clip's end at 0.8 s, so finishing must not fire the event again.
    w.Frames(6, 0.1);
    EXPECT_EQ(recorder.pings, 1) << "once per pass";
}

TEST(AnimationTest, APlayerThatIsOffIsNotEvaluated) {
    TestWorld w(AnimContent());
    Door door(w);
    door.player->Play("DoorOpen");
    w.Frame(0.2);
    door.player->SetEnabled(false);
    // Disabling takes the player out of the system's count altogether.
    EXPECT_EQ(AnimationSystem::Of(w.world()).playerCount(), 0u);
    w.Frames(3, 0.2);
    EXPECT_NEAR(Yaw(door.object.transform()), 22.5f, 0.01f);
    door.player->SetEnabled(true);
    // The 0.6 s spent disabled is not made up: 0.2 s before plus 0.2 s now is 0.4 s, hence 45.
    w.Frame(0.2);
    EXPECT_NEAR(Yaw(door.object.transform()), 45, 0.01f) << "carries on where it was";
}

} // namespace
} // namespace engine
