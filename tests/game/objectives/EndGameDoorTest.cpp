#include "game/objectives/EndGameDoor.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Button.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik::objectivestest {
namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec3;

// Compares each axis with a small tolerance, since positions built up over many float steps are
// not exact.
void ExpectNear(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// The lift rises 3 units over 3 s in its "reverse" state; "idle" is where the machine starts.
constexpr const char* kLiftController = R"({
  "states": [ { "name": "idle" }, { "name": "reverse", "clip": "anim/EscapeLiftReverse.json" } ],
  "defaultState": "idle"
})";
// Height equals elapsed seconds at both keys. The clip's 3 s match the default successDelay, so
// the lift should stand at 3 just as the panel appears.
constexpr const char* kLiftClip = R"({
  "name": "reverse", "length": 3,
  "curves": [ { "path": "", "property": "localPosition.y",
                "keys": [ { "time": 0, "value": 0 }, { "time": 3, "value": 3 } ] } ]
})";

// The player stands 10 units south of the exit volume; how it is recognised is up to `player`.
const std::string kPlayerWithScanner = R"(
    {"id": "player", "name": "Player", "position": [0, 0, -10], "components": [
        {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "CapsuleCollider"},
        {"type": "FirstPersonController"}, {"type": "PlayerDetection", "id": "scanner"},
        {"type": "PlayerRootMarker", "fields": {"playerDetection": "scanner"}}]})";

// Both arguments are pasted into the JSON as they are: doorFields goes between braces and may be
// empty, and player must be one complete object. The door starts inactive and the lift's speed is
// 0.5, so a test can tell what the component changed from what the scene already said. The exit
// volume is 3 units wide around the origin, which leaves both the player at z = -10 and the crate
// at z = 20 outside.
std::string DoorScene(const std::string& doorFields, const std::string& player = kPlayerWithScanner) {
    return R"({"objects": [)" + player + R"(,
        {"id": "exit", "name": "ExitVolume", "components": [
            {"type": "BoxCollider", "fields": {"isTrigger": true, "size": [3, 3, 3]}},
            {"type": "EndGameDoor", "fields": {)" +
           doorFields + R"(}}]},
        {"id": "door", "name": "Door", "active": false},
        {"name": "Canvas", "children": [
            {"id": "openButton", "name": "OpenDoorButton", "components": [{"type": "Button", "fields": {
                "onClick": [{"target": "exit", "component": "EndGameDoor", "operation": "OnOpenDoorClicked"}]}}]},
            {"id": "panel", "name": "SuccessPanel", "children": [
                {"id": "next", "name": "NextButton", "components": [{"type": "Button", "fields": {
                    "onClick": [{"target": "exit", "component": "EndGameDoor", "operation": "OnNextClicked"}]}}]}]}]},
        {"id": "lift", "name": "Lift", "position": [0, 0, 5], "components": [
            {"type": "Animator", "fields": {"controller": "anim/EscapeLift.json", "speed": 0.5}}],
         "children": [{"id": "dummy", "name": "DummyPlayer", "position": [0, 0, 0], "rotation": [0, 90, 0]}]},
        {"id": "camera", "name": "MainCamera", "tag": "MainCamera", "position": [0, 4, -20],
         "components": [{"type": "Camera"}]},
        {"name": "Crate", "position": [0, 0, 20], "components": [
            {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "BoxCollider"}]}]})";
}

// The values are object ids from DoorScene, not names. There is no trailing comma, so more fields
// can be appended with a leading one.
const std::string kAllReferences = R"("doorObject": "door", "openDoorButton": "openButton", "successPanel": "panel",
    "liftAnimator": "lift", "dummyPlayer": "dummy", "mainCamera": "camera")";

// Each test gets a new fixture and with it its own world; within one test, Start may be called
// again to load another scene.
class EndGameDoorTest : public ::testing::Test {
protected:
    // Runs before the test body, so the lift's files are in place by the time Start loads a scene
    // that names them.
    void SetUp() override {
        // The harness serves every file from memory; the lift's controller and clip join the scenes there.
        auto& assets = const_cast<MemoryAssets&>(dynamic_cast<const MemoryAssets&>(scene.world().assets()));
        assets.files["anim/EscapeLift.json"] = kLiftController;
        assets.files["anim/EscapeLiftReverse.json"] = kLiftClip;
    }

    bool Start(const std::string& fields = kAllReferences, const std::string& player = kPlayerWithScanner) {
        return scene.LoadAndStart(DoorScene(fields, player));
    }
    // Looks the door up on every call, because a reload replaces it. A reference kept from before
    // a reload must not be used afterwards.
    EndGameDoor& Door() { return *scene.Get<EndGameDoor>("ExitVolume"); }
    GameObject& Obj(const std::string& name) { return *scene.Object(name); }
    bool Shown(const std::string& name) { return Obj(name).activeSelf(); }
    // Teleports an object and lets one frame's physics notice it.
    void MoveTo(const std::string& name, Vec3 position) {
        Obj(name).transform().SetPosition(position);
        scene.tw().Frame();
    }
    // The origin is the centre of the exit volume, which reaches 1.5 units each way; Leave puts
    // the player back 10 units from it.
    void Enter() { MoveTo("Player", {0, 0, 0}); }
    void Leave() { MoveTo("Player", {0, 0, -10}); }
    // Goes through the Button instead of calling the door, so the scene's onClick wiring is tested
    // as well.
    void Press() { scene.Get<engine::Button>("OpenDoorButton")->Click(); }
    // Game time, which stands still while the time scale is 0.
    double Now() { return scene.world().time().time(); }
    float TimeScale() { return scene.world().time().timeScale(); }

    SceneHarness scene;
};

// The scene file has these the other way round: the door is inactive and the rest are not marked
// inactive. What is seen here is therefore the door component's own setup.
TEST_F(EndGameDoorTest, SceneStartShowsOnlyTheDoor) {
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Shown("Door"));
    EXPECT_FALSE(Shown("OpenDoorButton"));
    EXPECT_FALSE(Shown("SuccessPanel"));
    EXPECT_FALSE(Shown("DummyPlayer"));
    // The animator stays off until the lift step enables it.
    EXPECT_FALSE(scene.Get<engine::Animator>("Lift")->enabled());
    EXPECT_FALSE(Door().PlayerNear());
    EXPECT_FALSE(Door().SequenceStarted());
    // kAllReferences sets none of these three, so they are the component's defaults. The timeline
    // test relies on the two delays.
    EXPECT_EQ(Door().liftAnimationStateName, "reverse");
    EXPECT_FLOAT_EQ(Door().liftStartDelay, 0.3f);
    EXPECT_FLOAT_EQ(Door().successDelay, 3.0f);
}

TEST_F(EndGameDoorTest, TheButtonFollowsThePlayerInAndOutAndAPressAfterLeavingDoesNothing) {
    ASSERT_TRUE(Start());
    Enter();
    EXPECT_TRUE(Door().PlayerNear());
    EXPECT_TRUE(Shown("OpenDoorButton"));

    Leave();
    EXPECT_FALSE(Door().PlayerNear());
    EXPECT_FALSE(Shown("OpenDoorButton"));
    Press();
    // 30 frames are 0.6 s, twice the lift delay, so a sequence started by mistake would have shown
    // the figure by now.
    scene.tw().Frames(30);
    EXPECT_FALSE(Door().SequenceStarted());
    EXPECT_TRUE(Shown("Door"));
    EXPECT_FALSE(Shown("DummyPlayer"));

    Enter();
    EXPECT_TRUE(Shown("OpenDoorButton")) << "shown again on the way back in";
    Press();
    EXPECT_TRUE(Door().SequenceStarted());
    EXPECT_FALSE(Shown("OpenDoorButton"));

    // From here on the sequence is running, and crossing the volume must not bring the button
    // back.
    Leave();
    Enter();
    EXPECT_FALSE(Shown("OpenDoorButton")) << "entering once the sequence started changes nothing";
    EXPECT_FALSE(Door().PlayerNear());
    Leave();
    EXPECT_FALSE(Shown("OpenDoorButton"));
}

// A body counts as the player when its root marker leads to a scanner; the cases vary where that
// scanner sits.
TEST_F(EndGameDoorTest, OnlyThePlayersBodyCounts) {
    struct Case {
        const char* what;
        std::string player;
        bool recognised;
    };
    // The second body has its scanner on a child, so only the marker's reference leads to it. The
    // third has the Player tag, a controller and a marker, but the marker refers to no scanner,
    // and that is not enough.
    const Case cases[] = {
        {"scanner on the root", kPlayerWithScanner, true},
        {"scanner on the camera, reached through the marker", R"(
            {"id": "player", "name": "Player", "position": [0, 0, -10], "components": [
                {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "CapsuleCollider"},
                {"type": "PlayerRootMarker", "fields": {"playerDetection": "scanner"}}],
             "children": [{"name": "Eyes", "components": [{"type": "PlayerDetection", "id": "scanner"}]}]})",
         true},
        {"marker without a scanner", R"(
            {"id": "player", "name": "Player", "tag": "Player", "position": [0, 0, -10], "components": [
                {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "CapsuleCollider"},
                {"type": "FirstPersonController"}, {"type": "PlayerRootMarker"}]})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads the whole scene again, so no contact or button state carries over from
        // the one before.
        ASSERT_TRUE(Start(kAllReferences, c.player));
        Enter();
        EXPECT_EQ(Door().PlayerNear(), c.recognised);
        EXPECT_EQ(Shown("OpenDoorButton"), c.recognised);
    }

    ASSERT_TRUE(Start());
    MoveTo("Crate", {0, 0, 0});
    EXPECT_FALSE(Door().PlayerNear()) << "a loose body in the volume";
    EXPECT_FALSE(Shown("OpenDoorButton"));
    // The player enters while the crate is still inside, so when the crate leaves the door must
    // check whose exit it is before hiding the button.
    Enter();
    MoveTo("Crate", {0, 0, 20});
    EXPECT_TRUE(Shown("OpenDoorButton")) << "the crate leaving does not hide the player's button";
}

TEST_F(EndGameDoorTest, TheLiftSequenceRunsOnItsTimeline) {
    ASSERT_TRUE(Start());
    Enter();
    // Taken before the press, as both delays are measured from it.
    const double pressed = Now();
    Press();
    EXPECT_FALSE(Shown("Door")) << "removed at the press";
    EXPECT_FALSE(Shown("OpenDoorButton"));
    EXPECT_FALSE(Shown("DummyPlayer"));

    engine::Animator& lift = *scene.Get<engine::Animator>("Lift");
    // At 0.02 s a frame, the 0.3 s delay ends on the 15th frame. The limit of 100 frames only
    // stops a broken sequence from looping on, and the next line then fails the test.
    int64_t liftFrame = scene.tw().FramesUntil([&] { return Shown("DummyPlayer"); }, 100);
    ASSERT_GT(liftFrame, 0);
    EXPECT_NEAR(Now() - pressed, 0.3, 1e-6) << "the lift step comes after liftStartDelay";
    EXPECT_TRUE(lift.enabled());
    EXPECT_EQ(lift.GetCurrentStateName(), "reverse");
    // The scene file says 0.5, so the lift step must have set the speed itself.
    EXPECT_FLOAT_EQ(lift.speed, 1.0f);
    // The clip starts in the same frame that shows the figure and has not advanced yet.
    EXPECT_NEAR(lift.GetCurrentNormalizedTime(), 0, 1e-6) << "played from its start in the lift frame";
    EXPECT_FALSE(Shown("SuccessPanel"));
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);

    int64_t panelFrame = scene.tw().FramesUntil([&] { return Shown("SuccessPanel"); }, 400);
    ASSERT_GT(panelFrame, 0);
    // 0.3 s until the lift step plus 3.0 s of successDelay.
    EXPECT_NEAR(Now() - pressed, 3.3, 1e-6) << "with the defaults the panel comes 3.3 s after the press";
    EXPECT_FLOAT_EQ(TimeScale(), 0.0f);
    // 3 s at speed 1 reach the clip's last key. At the scene's speed of 0.5 the lift would be only
    // about halfway.
    EXPECT_NEAR(scene.Object("Lift")->transform().position().y, 3.0f, 1e-3f) << "the lift ran its clip meanwhile";

    const double stopped = Now();
    const Vec3 camera = Obj("MainCamera").transform().position();
    const Vec3 liftAt = Obj("Lift").transform().position();
    // Frames still run at time scale 0, so anything that moved by frame instead of by game time
    // would show up in the exact comparisons below.
    scene.tw().Frames(20);
    EXPECT_EQ(Now(), stopped) << "game time stands still behind the panel";
    EXPECT_EQ(Obj("MainCamera").transform().position(), camera) << "the camera holds still";
    EXPECT_EQ(Obj("Lift").transform().position(), liftAt);
}

// Recomputes each follow step from the positions before the frame and compares the camera with it
// over 40 frames, while the lift carries the figure upwards.
TEST_F(EndGameDoorTest, TheCameraClosesInBehindAndAboveTheFigureAndLooksAtIt) {
    ASSERT_TRUE(Start());
    Enter();
    Press();
    Transform& camera = Obj("MainCamera").transform();
    Transform& figure = Obj("DummyPlayer").transform();
    // The figure faces +X (turned 90 degrees), so behind it is -X.
    auto targetOf = [](Vec3 figureAt) { return figureAt + Vec3{0, 1.6f, 0} - Vec3{2.5f, 0, 0}; };

    // Each frame's follow sees the figure where the previous frame's animation left it.
    scene.tw().Frames(14);
    // 14 frames are 0.28 s, just short of the 0.3 s delay. The loop's first frame is then the lift
    // step itself, and the camera must already move in it.
    ASSERT_FALSE(Shown("DummyPlayer"));
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE("follow frame " + std::to_string(frame));
        const Vec3 figureAt = figure.position();
        const Vec3 from = camera.position();
        scene.tw().Frame();
        ASSERT_TRUE(Shown("DummyPlayer"));
        // Smooth speed 5 times 0.02 s gives a factor of 0.1. In the first pass the figure is at
        // (0, 0, 5), so the target is (-2.5, 1.6, 5), and the camera goes from (0, 4, -20) to
        // (-0.25, 3.76, -17.5).
        const Vec3 expected = from + (targetOf(figureAt) - from) * (5 * 0.02f);
        ExpectNear(camera.position(), expected, "a tenth of the way per 0.02 s frame");
        // Measured from the camera's new position: it moves first and turns afterwards.
        const Vec3 look = (figureAt + Vec3{0, 1.2f, 0} - camera.position()).Normalized();
        ExpectNear(camera.forward(), look, "looks at lookAtHeight above the figure");
    }
}

TEST_F(EndGameDoorTest, HidingTheFigureEndsTheFollow) {
    ASSERT_TRUE(Start());
    Enter();
    Press();
    scene.tw().FramesUntil([&] { return Shown("DummyPlayer"); }, 100);
    // Let the follow get going first, with the camera still far from its target, so that standing
    // still afterwards means it really stopped.
    scene.tw().Frames(5);
    Obj("DummyPlayer").SetActive(false);
    const Vec3 camera = Obj("MainCamera").transform().position();
    scene.tw().Frames(20);
    EXPECT_EQ(Obj("MainCamera").transform().position(), camera);
}

TEST_F(EndGameDoorTest, PressingTwiceRunsTheSequenceOnce) {
    ASSERT_TRUE(Start());
    Enter();
    Press();
    // 0.1 s later the lift step is still pending, which is when a second press could queue another
    // one.
    scene.tw().Frames(5);
    Press();
    // Calls the door directly, so its own guard is tested and not just the hidden button.
    Door().OnOpenDoorClicked();

    scene.tw().FramesUntil([&] { return Shown("DummyPlayer"); }, 100);
    Obj("DummyPlayer").SetActive(false);
    // A step queued by the later presses would come 0.1 s after the first. These 0.2 s give it
    // time to show the figure again.
    scene.tw().Frames(10);
    EXPECT_FALSE(Shown("DummyPlayer")) << "no second lift step";

    ASSERT_GT(scene.tw().FramesUntil([&] { return Shown("SuccessPanel"); }, 400), 0);
    Obj("SuccessPanel").SetActive(false);
    // Game time has to run again, or a second success step could never come due and the check
    // would prove nothing.
    scene.world().time().SetTimeScale(1);
    scene.tw().Frames(30);
    EXPECT_FALSE(Shown("SuccessPanel")) << "no second success step";
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
}

TEST_F(EndGameDoorTest, NextRestoresTimeAndReloadsTheScene) {
    ASSERT_TRUE(Start());
    Enter();
    Press();
    ASSERT_GT(scene.tw().FramesUntil([&] { return Shown("SuccessPanel"); }, 400), 0);
    ASSERT_FLOAT_EQ(TimeScale(), 0.0f);
    // A Ref reads as empty once its object is destroyed, which is how the reload is detected
    // below.
    engine::Ref<EndGameDoor> before = &Door();

    scene.Get<engine::Button>("NextButton")->Click();
    // Checked before any frame runs, so the click itself must restore the time scale.
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f) << "time runs again before the reload";
    scene.tw().Frames(2);
    EXPECT_FALSE(before) << "the scene was loaded again";
    EXPECT_EQ(scene.world().scenes().GetActiveScene().name, "Play");
    EXPECT_FALSE(Door().SequenceStarted());
    EXPECT_TRUE(Shown("Door"));
    EXPECT_FALSE(Shown("SuccessPanel"));
    EXPECT_FALSE(Shown("DummyPlayer"));
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);

    // From a pause of any kind, not only the door's own.
    scene.world().time().SetTimeScale(0.25f);
    // The old Ref is empty by now, so point it at the door of the reloaded scene.
    before = &Door();
    Door().OnNextClicked();
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f);
    scene.tw().Frame();
    EXPECT_FALSE(before);
}

// Every reference is optional: the sequence still starts and runs, leaving out what it has no
// object for.
TEST_F(EndGameDoorTest, MissingReferencesSkipTheirSteps) {
    ASSERT_TRUE(Start(""));
    Enter();
    EXPECT_TRUE(Door().PlayerNear());
    const double pressed = Now();
    Door().OnOpenDoorClicked();
    EXPECT_TRUE(Door().SequenceStarted());
    // 4 s is past the 3.3 s at which the panel would have come and stopped time.
    scene.tw().FramesUntil([&] { return Now() - pressed > 4; }, 400);
    EXPECT_FLOAT_EQ(TimeScale(), 1.0f) << "without a panel the game stays running";

    // A figure without a camera is shown but nothing follows it; the panel alone still pauses.
    ASSERT_TRUE(Start(R"("dummyPlayer": "dummy", "successPanel": "panel")"));
    const Vec3 camera = Obj("MainCamera").transform().position();
    Enter();
    Door().OnOpenDoorClicked();
    ASSERT_GT(scene.tw().FramesUntil([&] { return Shown("SuccessPanel"); }, 400), 0);
    EXPECT_TRUE(Shown("DummyPlayer"));
    EXPECT_EQ(Obj("MainCamera").transform().position(), camera);
    // The pause depends on the panel alone, not on the door, lift or camera.
    EXPECT_FLOAT_EQ(TimeScale(), 0.0f);
}

TEST_F(EndGameDoorTest, FieldsAndOperationsAreReflected) {
    // Every number and the state name differ from the defaults the other tests rely on, so a field
    // that was not read from the scene fails here.
    ASSERT_TRUE(Start(kAllReferences + R"(, "liftAnimationStateName": "up", "cameraHeight": 2, "cameraDistance": 4,
        "cameraSmoothSpeed": 8, "lookAtHeight": 1, "liftStartDelay": 0.5, "successDelay": 1)"));
    EndGameDoor& door = Door();
    EXPECT_EQ(door.doorObject.Get(), scene.Object("Door"));
    EXPECT_EQ(door.openDoorButton.Get(), scene.Object("OpenDoorButton"));
    EXPECT_EQ(door.successPanel.Get(), scene.Object("SuccessPanel"));
    // The scene gives the object's id, yet the field resolves to the component of its own type:
    // the Animator here and the Transform for mainCamera.
    EXPECT_EQ(door.liftAnimator.Get(), scene.Get<engine::Animator>("Lift"));
    EXPECT_EQ(door.dummyPlayer.Get(), scene.Object("DummyPlayer"));
    EXPECT_EQ(door.mainCamera.Get(), &scene.Object("MainCamera")->transform());
    EXPECT_EQ(door.liftAnimationStateName, "up");
    EXPECT_FLOAT_EQ(door.cameraHeight, 2);
    EXPECT_FLOAT_EQ(door.cameraDistance, 4);
    EXPECT_FLOAT_EQ(door.cameraSmoothSpeed, 8);
    EXPECT_FLOAT_EQ(door.lookAtHeight, 1);
    EXPECT_FLOAT_EQ(door.liftStartDelay, 0.5f);
    EXPECT_FLOAT_EQ(door.successDelay, 1);
    const engine::TypeInfo* info = door.GetTypeInfo();
    ASSERT_NE(info, nullptr);
    // The buttons' onClick entries name these operations as text, so renaming one without the
    // scenes would break the buttons.
    EXPECT_NE(info->FindOperation("OnOpenDoorClicked"), nullptr);
    EXPECT_NE(info->FindOperation("OnNextClicked"), nullptr);
}

} // namespace
} // namespace zorvik::objectivestest
