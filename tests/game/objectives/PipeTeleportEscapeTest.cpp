/*
 * Plays a pipe that swallows the player and checks what each frame leaves behind. The scene is
 * built as JSON and loaded through SceneHarness; a test then moves the player's root into the
 * pipe's trigger box and steps the world by hand, reading the root's position, the body's flags
 * and the two control switches. The teleport has a fixed order: touch, eased pull to the mouth, a
 * frame that notes the exit, placement, release, then a cooldown during which the pipe still
 * counts as busy. The frame counts in the tests rest on that order and on 0.02 s frames.
 */
#include "game/objectives/PipeTeleportEscape.h"

#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/FirstPersonController.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zorvik::objectivestest {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

// Compares each axis on its own within 1e-4, for positions that come out of float interpolation.
// Places that must be hit exactly are compared with EXPECT_EQ instead.
void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

void ExpectSameRotation(Quat actual, Quat expected, const std::string& what) {
    // q and -q are the same turn.
    float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    // For unit quaternions the dot is the cosine of half the angle between them, so 1 means equal.
    // The 1e-5 slack lets through a difference of roughly half a degree.
    EXPECT_NEAR(std::abs(dot), 1, 1e-5f) << what;
}

// World position of the mouth: the pipe at (10, 0, 0) plus the child's local (0, 0.5, 0.9).
// Changing either one in PipeScene means changing this too.
constexpr Vec3 kMouth{10, 0.5f, 0.9f};
constexpr Vec3 kPipe{10, 0, 0};
// Must match the position of "Exit" in PipeScene, since placement is compared exactly.
constexpr Vec3 kExit{-20, 1, 5};
// The box spans 9 to 11 in x and -1 to 1 in z, so this point lies off centre on two axes and the
// pull has to move the root along all three.
constexpr Vec3 kTouch{9.5f, 0, -0.7f}; // inside the pipe's 2-unit box
constexpr Vec3 kAway{0, 0, 0};

// The player's root (with a held item two units ahead), a pipe at (10, 0, 0) whose mouth stands
// off its centre, an exit turned to face +X, and a loose item.
std::string PipeScene(const std::string& pipeFields, const std::string& playerComponents = R"(
        {"type": "Rigidbody"}, {"type": "CapsuleCollider", "fields": {"radius": 0.3, "height": 1}},
        {"type": "FirstPersonController"}, {"type": "PlayerRootMarker"})",
                      const std::string& pipeBody = "") {
    // The arguments are spliced in as raw JSON, so their commas matter: pipeBody stands before the
    // BoxCollider entry and must end with a comma when it is not empty, while playerComponents and
    // pipeFields must not end with one.
    return R"({"objects": [
        {"id": "player", "name": "Player", "components": [)" +
           playerComponents + R"(],
         "children": [{"name": "HeldItem", "position": [0, 0, 0], "components": [
             {"type": "BoxCollider", "fields": {"size": [0.2, 0.2, 0.2]}}]}]},
        {"id": "pipe", "name": "Pipe", "position": [10, 0, 0], "components": [)" +
           pipeBody + R"(
            {"type": "BoxCollider", "fields": {"size": [2, 2, 2]}},
            {"type": "PipeTeleportEscape", "fields": {)" +
           pipeFields + R"(}}],
         "children": [{"id": "mouth", "name": "Mouth", "position": [0, 0.5, 0.9]}]},
        {"id": "exit", "name": "Exit", "position": [-20, 1, 5], "rotation": [0, 90, 0]},
        {"name": "ThrownItem", "position": [-50, 0, 0], "components": [
            {"type": "Rigidbody"}, {"type": "BoxCollider", "fields": {"size": [0.2, 0.2, 0.2]}}]}]})";
}

// The values are the "id" strings of PipeScene, not object names; loading turns them into
// references.
const std::string kAllReferences = R"("suckPoint": "mouth", "exitPoint": "exit", "playerRoot": "player")";

// Holds one harness, and so one world, per test. The accessors look their object up again on each
// call because a reload replaces the scene's objects; a reference taken before a second Start must
// not be used after it.
class PipeTeleportEscapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing falls, so every move in these tests is the pipe's own.
        engine::PhysicsWorld::Of(scene.world()).SetGravity({0, 0, 0});
    }
    bool Start(const std::string& fields = kAllReferences) { return scene.LoadAndStart(PipeScene(fields)); }
    // Dereferences without a check, as Body() and Controls() do, so a test must have asserted a
    // successful Start first.
    PipeTeleportEscape& Pipe() { return *scene.Get<PipeTeleportEscape>("Pipe"); }
    Transform& Root() { return scene.Object("Player")->transform(); }
    Rigidbody& Body() { return *scene.Get<Rigidbody>("Player"); }
    FirstPersonController& Controls() { return *scene.Get<FirstPersonController>("Player"); }
    bool ControlsOn() { return Controls().playerCanMove && Controls().cameraCanMove; }
    // Not the opposite of ControlsOn: with one switch on and the other off both are false, so
    // expecting ControlsOff proves that both switches were turned off.
    bool ControlsOff() { return !Controls().playerCanMove && !Controls().cameraCanMove; }
    // Puts the player's root at `at` and runs a frame long enough for one physics step.
    void Touch(Vec3 at = kTouch) {
        Root().SetPosition(at);
        // One frame of 0.02 s is enough for a physics step to notice the overlap, and it also
        // counts as the first 0.02 s of the pull.
        scene.tw().Frame(0.02);
    }
    double Now() { return scene.world().time().time(); }

    SceneHarness scene;
};

// The JSON leaves isTrigger unset on the pipe's collider and gives no durations, so this checks
// what the component sets up by itself as well as how the three references resolve.
TEST_F(PipeTeleportEscapeTest, CreationMakesThePipesColliderATrigger) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(scene.Get<engine::BoxCollider>("Pipe")->isTrigger);
    EXPECT_FLOAT_EQ(Pipe().suckDuration, 0.35f);
    EXPECT_FLOAT_EQ(Pipe().cooldown, 2.0f);
    EXPECT_EQ(Pipe().suckPoint.Get(), &scene.Object("Mouth")->transform());
    EXPECT_EQ(Pipe().exitPoint.Get(), &scene.Object("Exit")->transform());
    EXPECT_EQ(Pipe().playerRoot.Get(), &Root());
    EXPECT_FALSE(Pipe().IsBusy());
}

// Frame times after the touching frame (a physics step of 0.02 s, whose frame time is the first
// addition); the rest of the run is 0.02 s frames.
struct PullCase {
    const char* what;
    // Real seconds passed to Frame one after another; when the list runs out, 0.02 s is used until
    // the pull ends.
    std::vector<double> frames;
};

// Recomputes the expected path beside the running pipe and compares the two after each frame, so a
// pull that depended on frame rate would drift away from it.
TEST_F(PipeTeleportEscapeTest, ThePullLandsExactlyOnTheMouthOnItsLastFrame) {
    // Running sums for some cases: 0.02 + 0.1 + 0.05 + 0.3 = 0.47 ends on the fourth pull frame,
    // and 0.02 + 0.01 + 0.2 + 0.013 + 0.11 = 0.353 on the fifth. With even frames the eighteenth
    // gives 0.36, past the 0.35 s duration.
    const PullCase cases[] = {
        {"even frames", {}},
        {"uneven frames", {0.1, 0.05, 0.3}},
        {"short and long", {0.01, 0.2, 0.013, 0.11}},
        {"a hitch, counted as a third of a second", {0.5}},
        {"one frame to the end", {0.33}},
        {"slow frames", {0.07, 0.07, 0.07, 0.07, 0.07}},
    };
    for (const PullCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Loading again gives each case a new pipe; the one from the case before would still be
        // busy.
        ASSERT_TRUE(Start());
        Root().SetPosition(kTouch);
        scene.tw().Frame(0.02);
        ASSERT_TRUE(Pipe().IsBusy()) << "the touch starts the teleport in its own frame";
        const Vec3 start = kTouch;

        // Starts at one step rather than zero because the touching frame has already moved the
        // player.
        float timer = static_cast<float>(engine::Time::kFixedDeltaTime);
        size_t next = 0;
        int pullFrames = 1;
        while (true) {
            // Clamped so that overshooting the duration, such as 0.36 / 0.35, still gives 1 and
            // not a point beyond the mouth.
            float u = std::clamp(timer / 0.35f, 0.0f, 1.0f);
            // Smoothstep easing, slow at both ends. On the first frame u = 0.02 / 0.35 = 0.057 and
            // s = 0.0094, so the root has moved only about 0.005 in x from the touch point.
            float s = u * u * (3 - 2 * u);
            if (s >= 1) {
                // Compared exactly: start + (mouth - start) * 1 can miss the mouth by a rounding
                // in floats, so the last frame has to land on the mouth's own position.
                EXPECT_EQ(Root().position(), kMouth) << "frame " << pullFrames << " is the last: exactly on the mouth";
                break;
            }
            ExpectNear(Root().position(), start + (kMouth - start) * s, "pull frame " + std::to_string(pullFrames));
            EXPECT_TRUE(ControlsOff());
            double real = next < c.frames.size() ? c.frames[next++] : 0.02;
            scene.tw().Frame(real);
            // The world caps a long frame, so the expected timer must be capped as well: a 0.5 s
            // hitch adds a third of a second, and 0.02 + 0.333 still passes 0.35.
            timer += static_cast<float>(std::min(real, engine::Time::kMaximumDeltaTime));
            ++pullFrames;
            // Stops the loop if the pull never reaches its end, instead of hanging the test run.
            ASSERT_LT(pullFrames, 100);
        }
        EXPECT_TRUE(ControlsOff());
        scene.tw().Frame();
        EXPECT_EQ(Root().position(), kMouth) << "the frame after the pull only notes the exit";
        EXPECT_TRUE(ControlsOff());
    }
}

// Walks the whole timeline at 0.02 s a frame, counting the touch as frame 1: on the mouth at 18,
// exit noted at 19, placed at 20, released at 21.
TEST_F(PipeTeleportEscapeTest, ControlsAreOffFromTheTouchUntilAFrameAfterThePlacement) {
    ASSERT_TRUE(Start());
    // A non-zero speed is needed here, or the zero velocity expected after the touch would prove
    // nothing.
    Body().velocity = {1, 0, 0}; // drifting into the pipe
    EXPECT_TRUE(ControlsOn());
    Touch();
    EXPECT_TRUE(ControlsOff()) << "off in the touching frame";
    EXPECT_TRUE(Body().isKinematic);
    EXPECT_FALSE(Body().useGravity);
    EXPECT_EQ(Body().velocity, Vec3::Zero());
    EXPECT_EQ(Body().angularVelocity, Vec3::Zero());

    // 0.02 + 17 * 0.02 reaches 0.35: the pull's last frame is the 18th.
    scene.tw().Frames(17);
    ASSERT_EQ(Root().position(), kMouth);
    scene.tw().Frame(); // notes the exit
    EXPECT_EQ(Root().position(), kMouth);
    EXPECT_TRUE(ControlsOff());

    scene.tw().Frame(); // placed at the exit
    EXPECT_EQ(Root().position(), kExit);
    ExpectSameRotation(Root().rotation(), Quat::Euler(0, 90, 0), "turned as the exit");
    EXPECT_TRUE(ControlsOff()) << "still off in the placing frame";
    EXPECT_TRUE(Body().isKinematic);

    scene.tw().Frame(); // released
    EXPECT_TRUE(ControlsOn());
    EXPECT_EQ(Root().position(), kExit);
    ExpectSameRotation(Root().rotation(), Quat::Euler(0, 90, 0), "placed again");
    EXPECT_FALSE(Body().isKinematic);
    EXPECT_TRUE(Body().useGravity);
    // The drift of (1, 0, 0) from before the touch is not handed back on release.
    EXPECT_EQ(Body().velocity, Vec3::Zero());
    EXPECT_TRUE(Pipe().IsBusy()) << "cooling down";
}

TEST_F(PipeTeleportEscapeTest, TouchesDuringTheCooldownAreIgnored) {
    ASSERT_TRUE(Start());
    Touch();
    ASSERT_GT(scene.tw().FramesUntil([&] { return ControlsOn(); }, 100), 0);
    // Taken in the frame that gives the controls back, which is where the cooldown starts
    // counting.
    const double released = Now();

    scene.tw().Frames(50); // a second into the cooldown
    // By now 51 frames, about 1.02 s, of the 2 s have passed, so the pipe is still cooling down.
    Touch();
    EXPECT_TRUE(ControlsOn()) << "a touch while cooling down does nothing";
    EXPECT_FALSE(Body().isKinematic);
    scene.tw().Frames(5);
    EXPECT_EQ(Root().position(), kTouch) << "not pulled";

    // Takes the player out of the box, so the last Touch is a new entry and not a continued
    // overlap.
    Root().SetPosition(kAway);
    ASSERT_GT(scene.tw().FramesUntil([&] { return !Pipe().IsBusy(); }, 200), 0);
    EXPECT_NEAR(Now() - released, 2.0, 1e-6) << "ready again once the cooldown has run from the release";

    Touch();
    EXPECT_TRUE(Pipe().IsBusy());
    EXPECT_TRUE(ControlsOff()) << "a later touch teleports again";
}

TEST_F(PipeTeleportEscapeTest, AnotherTouchDuringThePullIsIgnored) {
    ASSERT_TRUE(Start());
    Transform& held = scene.Object("HeldItem")->transform();
    // Puts the item's box near z = -5.7 in the world, far outside the pipe, while the root itself
    // is inside.
    held.SetLocalPosition({0, 0, -5}); // outside the pipe at the touch
    Touch();
    scene.tw().Frames(5);
    held.SetLocalPosition({0, 0, 0}); // another of the player's colliders enters mid-pull
    // Touch, 5 and 12 frames make 18, the pull's normal last frame. A restart on the second
    // collider would leave the root short of the mouth here.
    scene.tw().Frames(12);
    EXPECT_EQ(Root().position(), kMouth) << "the first pull ran on undisturbed, no second one began";
    scene.tw().Frames(2);
    EXPECT_EQ(Root().position(), kExit);
    EXPECT_TRUE(ControlsOff());
    scene.tw().Frame();
    EXPECT_TRUE(ControlsOn());
}

TEST_F(PipeTeleportEscapeTest, OnlyTheRootOrWhatHangsBelowItIsSwallowed) {
    ASSERT_TRUE(Start());
    // The loose item gets the same spot that triggers the pipe for the player, so what differs is
    // who owns the collider.
    scene.Object("ThrownItem")->transform().SetPosition(kTouch);
    scene.tw().Frames(3);
    EXPECT_FALSE(Pipe().IsBusy()) << "a thrown item is not the player";
    EXPECT_TRUE(ControlsOn());
    EXPECT_EQ(Root().position(), kAway);

    // The held item reaches into the pipe while the body stays outside.
    scene.Object("HeldItem")->transform().SetLocalPosition({1.8f, 0, 0});
    // The capsule reaches x = 7.8, short of the box's edge at 9, while the held item sits at 7.5 +
    // 1.8 = 9.3, inside it. The item alone makes the contact, yet the whole root is moved.
    Touch({7.5f, 0, 0});
    EXPECT_TRUE(Pipe().IsBusy()) << "an item parented under the root is part of the player";
    EXPECT_TRUE(ControlsOff());
    ASSERT_GT(scene.tw().FramesUntil([&] { return ControlsOn(); }, 100), 0);
    EXPECT_EQ(Root().position(), kExit);
}

TEST_F(PipeTeleportEscapeTest, WithoutAMouthThePullEndsOnThePipe) {
    ASSERT_TRUE(Start(R"("exitPoint": "exit", "playerRoot": "player")"));
    Touch();
    ASSERT_GT(scene.tw().FramesUntil([&] { return Root().position() == kPipe; }, 100), 0);
    EXPECT_TRUE(ControlsOff());
}

TEST_F(PipeTeleportEscapeTest, APipeMissingItsRootOrExitNeverReacts) {
    const char* cases[] = {R"("suckPoint": "mouth", "exitPoint": "exit")",
                           R"("suckPoint": "mouth", "playerRoot": "player")"};
    for (const char* fields : cases) {
        SCOPED_TRACE(fields);
        // Clears the warning of the case before, which would otherwise satisfy the check below for
        // this one.
        scene.tw().log().Clear();
        ASSERT_TRUE(Start(fields));
        EXPECT_TRUE(scene.Warned("needs playerRoot and exitPoint"));
        Touch();
        // 0.6 s, longer than a full pull, so a late start would show as well.
        scene.tw().Frames(30);
        EXPECT_FALSE(Pipe().IsBusy());
        EXPECT_TRUE(ControlsOn());
        EXPECT_FALSE(Body().isKinematic);
        EXPECT_EQ(Root().position(), kTouch);
    }
}

TEST_F(PipeTeleportEscapeTest, ABareRootIsTeleportedToo) {
    // No body and no controller on the root: the pipe's own kinematic body lets it feel the touch.
    ASSERT_TRUE(scene.LoadAndStart(PipeScene(kAllReferences, R"({"type": "CapsuleCollider"})",
                                             R"({"type": "Rigidbody", "fields": {"isKinematic": true}},)")));
    Touch();
    EXPECT_TRUE(Pipe().IsBusy());
    ASSERT_GT(scene.tw().FramesUntil([&] { return Root().position() == kExit; }, 100), 0);
    // Runs past the second placement and the release, neither of which may fail on a root without
    // a body or controller.
    scene.tw().Frames(2);
    EXPECT_EQ(Root().position(), kExit);
    EXPECT_TRUE(Pipe().IsBusy()) << "cooling down";
}

TEST_F(PipeTeleportEscapeTest, APipeSwitchedOffMidPullHandsThePlayerBack) {
    ASSERT_TRUE(Start());
    Touch();
    scene.tw().Frames(5);
    ASSERT_TRUE(ControlsOff());
    const Vec3 where = Root().position();
    scene.Object("Pipe")->SetActive(false);
    // Checked with no frame in between: switching the object off must release the player at once,
    // since a pipe that is off no longer gets to finish its sequence.
    EXPECT_TRUE(ControlsOn());
    EXPECT_FALSE(Body().isKinematic);
    EXPECT_TRUE(Body().useGravity);
    scene.tw().Frames(30);
    EXPECT_EQ(Root().position(), where) << "left where the pull stopped";

    scene.Object("Pipe")->SetActive(true);
    // Neither the broken-off pull nor a cooldown is carried over when the pipe comes back.
    EXPECT_FALSE(Pipe().IsBusy());
    Root().SetPosition(kAway);
    // Lets a frame pass with the player outside, so the Touch that follows counts as entering.
    scene.tw().Frame();
    Touch();
    EXPECT_TRUE(ControlsOff()) << "works again once shown";
}

} // namespace
} // namespace zorvik::objectivestest
