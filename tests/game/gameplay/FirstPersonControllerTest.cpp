// The player's body on a floor: look, zoom, the walk and sprint pushes, the sprint reserve and its
// cooldown and bar, jump, crouch, the ground probe and the head bob, all fed through the input layer.

#include "game/gameplay/FirstPersonController.h"

#include "engine/app/EngineTypes.h"
#include "engine/services/SettingsStore.h"
#include "engine/core/AssetSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "game/gameplay/RegisterGameplayTypes.h"
#include "support/MemoryAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zorvik {
namespace {

using engine::KeyCode;
using engine::Vec3;
using engine::testing::MemoryAssets;
using engine::testing::TestWorld;

// The engine works in float while the frame length is a double. At 0.02 s a frame, 50 frames make
// one second, which the frame counts below build on.
constexpr float kDt = static_cast<float>(TestWorld::kFrameSeconds);

// Returns a count and not a yes or no, so that a test can require exactly one warning and catch
// one repeated in every frame.
int WarningsContaining(TestWorld& tw, const std::string& text) {
    int n = 0;
    for (const std::string& w : tw.Warnings())
        if (w.find(text) != std::string::npos) ++n;
    return n;
}

// A floor with its top at y = 0 and a player body standing on it: a capsule with a body that does
// not tip over, a joint and a camera below it, a crosshair image and a sprint bar in a canvas group.
struct RigOptions {
    // Declared outside PlayerRig because it serves as a default argument of that class's
    // constructor, where common compilers reject a nested struct with member defaults.
    bool onFloor = true;
    bool withCamera = true;
    bool withJoint = true;
    bool withBar = true;
    // Switched off together with onFloor, it leaves a body floating with no friction or fall, so
    // the velocity is exactly what the controller sets.
    bool gravity = true;
};

class PlayerRig {
public:
    using Options = RigOptions;

    // configure runs after the references are set and before the player becomes active, so it can
    // change anything the controller reads at creation.
    explicit PlayerRig(std::function<void(FirstPersonController&)> configure = {}, Options options = Options{}) {
        engine::World& w = tw.world();
        // Called for its effect: it sets up the physics scene of this world, without which the
        // ground probe has nothing to query.
        engine::PhysicsWorld::Of(w);
        engine::GameObject& floor = tw.Create("Floor");
        // The box is one unit high, so a centre at -0.5 puts its top at y = 0.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>()->size = {200, 1, 200};

        // Created inactive so that the controller does not start before its references and
        // configuration are in place; SetActive below starts it.
        body = &tw.Create("Player", nullptr, false);
        // 20 units up is far beyond the ground probe's reach, so an airborne rig stays ungrounded
        // for the whole test.
        body->transform().SetPosition(options.onFloor ? Vec3{0, 1, 0} : Vec3{0, 20, 0});
        rb = body->AddComponent<engine::Rigidbody>();
        rb->SetFreezeRotation(true);
        rb->useGravity = options.gravity;
        body->AddComponent<engine::CapsuleCollider>();

        engine::GameObject& jointObject = tw.Create("Joint", body);
        jointObject.transform().SetLocalPosition({0, 0.6f, 0});
        engine::GameObject& camObject = tw.Create("Camera", &jointObject);
        camera = camObject.AddComponent<engine::Camera>();

        // The crosshair and the canvas group are never assigned to the controller. It finds them
        // below the player, so they have to be descendants of the body.
        engine::GameObject& hud = tw.Create("Hud", body);
        crosshairImage = tw.Create("Crosshair", &hud).AddComponent<engine::UiImage>();
        engine::GameObject& barGroup = tw.Create("SprintBarGroup", &hud);
        group = barGroup.AddComponent<engine::CanvasGroup>();
        engine::GameObject& bgObject = tw.Create("SprintBarBG", &barGroup);
        // The rect is added before the image, and the tests read the resulting bar size from it.
        bgObject.AddComponent<engine::RectTransform>();
        barBG = bgObject.AddComponent<engine::UiImage>();
        engine::GameObject& barObject = tw.Create("SprintBar", &barGroup);
        barRect = barObject.AddComponent<engine::RectTransform>();
        bar = barObject.AddComponent<engine::UiImage>();

        fpc = body->AddComponent<FirstPersonController>();
        if (options.withCamera) fpc->playerCamera = camera;
        if (options.withJoint) fpc->joint = &jointObject.transform();
        if (options.withBar) {
            // Background and fill are given together or not at all, so withBar = false takes both
            // away.
            fpc->sprintBarBG = barBG;
            fpc->sprintBar = bar;
        }
        if (configure) configure(*fpc);
        body->SetActive(true);
        tw.Frame();
        // A floating body has nothing to settle on, and more frames would only move the clock.
        if (options.onFloor) Settle();
    }

    // Lets the body come to rest on the floor so the ground probe has a frame to see it.
    void Settle() { tw.Frames(10); }

    engine::Input& input() { return tw->input(); }
    // The axes keep their values from frame to frame until set again, whereas a mouse delta counts
    // for one frame.
    void Axes(float h, float v) {
        input().SetAxis("Horizontal", h);
        input().SetAxis("Vertical", v);
    }
    void Tap(KeyCode key) {
        input().TapKey(key);
        tw.Frame();
    }
    Vec3 Velocity() const { return rb->velocity; }
    // Crouching shows in the height, so the y scale is the one to read.
    float Scale() const { return body->transform().localScale().y; }

    TestWorld tw;
    engine::GameObject* body = nullptr;
    engine::Rigidbody* rb = nullptr;
    engine::Camera* camera = nullptr;
    engine::UiImage* crosshairImage = nullptr;
    engine::CanvasGroup* group = nullptr;
    engine::UiImage* barBG = nullptr;
    engine::UiImage* bar = nullptr;
    engine::RectTransform* barRect = nullptr;
    FirstPersonController* fpc = nullptr;
};

// ---- creation and first frame -------------------------------------------------------------------

// A controller a scene leaves at its defaults: what the player sees and feels. (The head bob's
// default sway and the crouch's half speed are checked where those behaviours are.)
TEST(FirstPersonControllerDefaultsTest, ItLooksAtTwiceTheMouseWithinFiftyDegreesThroughASixtyDegreeView) {
    // On the floor with default settings; the constructor has already run the frames in which the
    // field of view is set.
    PlayerRig p;
    EXPECT_FLOAT_EQ(p.camera->fieldOfView, 60);
    p.input().AddAxisDelta("Mouse X", 10);
    p.input().AddAxisDelta("Mouse Y", 100);
    p.tw.Frame();
    // Angles wrap, so remainder folds the difference into -180 to 180, and 20 and 380 degrees
    // compare as equal. Ten units of mouse give 20 degrees.
    EXPECT_NEAR(std::remainder(p.body->transform().localEulerAngles().y - 20, 360.0f), 0, 1e-2f);
    // 100 units would give -200 degrees, which is cut to the limit of 50.
    EXPECT_NEAR(p.fpc->Pitch(), -50, 1e-3f) << "up to the limit";
}

TEST(FirstPersonControllerDefaultsTest, ItWalksAtFiveAndSprintsAtSevenForFiveSecondsThenRestsHalfASecond) {
    // Floating, so that floor friction cannot take anything off the expected speeds.
    PlayerRig p({}, PlayerRig::Options{.onFloor = false, .gravity = false});
    p.Axes(1, 0);
    p.tw.Frames(3);
    EXPECT_NEAR(p.Velocity().x, 5, 1e-3f);

    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    // Taken before the first sprint frame, so the difference to drained covers the whole sprint.
    const int64_t sprintFrom = p.tw.world().frameCount();
    p.tw.Frames(3);
    ASSERT_TRUE(p.fpc->IsSprinting());
    EXPECT_NEAR(p.Velocity().x, 7, 1e-3f);
    // With the three frames above this uses 103 frames, about 2.06 of the 5 seconds, so the sprint
    // is still on when the view is checked.
    p.tw.Frames(100);
    EXPECT_NEAR(p.camera->fieldOfView, 80, 0.01f) << "the sprint view";

    // The result is a frame number to compare with frameCount, or -1 if the condition is not met
    // in 400 frames. About 147 more are expected.
    const int64_t drained = p.tw.FramesUntil([&] { return p.fpc->IsSprintCooldown(); }, 400);
    ASSERT_NE(drained, -1);
    // Five seconds are 250 frames; the tolerance of 0.05 s allows two frames either way.
    EXPECT_NEAR((drained - sprintFrom) * TestWorld::kFrameSeconds, 5, 0.05) << "five seconds of sprint";
    p.tw.Frame();
    EXPECT_NEAR(p.Velocity().x, 5, 1e-3f) << "walking while it rests";
    const int64_t rested = p.tw.FramesUntil([&] { return !p.fpc->IsSprintCooldown(); }, 100);
    ASSERT_NE(rested, -1);
    // Half a second is 25 frames, with one frame of slack.
    EXPECT_NEAR((rested - drained) * TestWorld::kFrameSeconds, 0.5, 0.03) << "half a second of rest";
}

TEST(FirstPersonControllerDefaultsTest, ItChangesItsSpeedByAtMostTenPerStep) {
    PlayerRig p({}, PlayerRig::Options{.onFloor = false, .gravity = false});
    p.Axes(1, 0);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    p.tw.Frames(3);
    ASSERT_NEAR(p.Velocity().x, 7, 1e-3f);
    // Going from 7 to -7 needs a change of -14. It is cut to -10, so one step ends at 7 - 10 = -3.
    p.Axes(-1, 0);
    p.tw.Frame();
    EXPECT_NEAR(p.Velocity().x, -3, 1e-3f) << "from 7 toward -7, ten at most";
}

// The keys, by the numbers scene files write them with: zoom on the right mouse button (a press
// toggles it, to a thirty-degree view), sprint on left shift, jump on space, crouch on left control
// while it is held (to three quarters of the height).
TEST(FirstPersonControllerDefaultsTest, ItsKeysAreTheRightButtonLeftShiftSpaceAndLeftControl) {
    {
        PlayerRig p;
        // Plain numbers instead of enumerators, because scene files store numbers: renumbering
        // KeyCode would break those files while tests written with names still passed.
        p.Tap(static_cast<KeyCode>(324));
        EXPECT_TRUE(p.fpc->IsZoomed());
        // The button is no longer down in these frames, so a zoom that lasts cannot depend on
        // holding it. They also give the view time to reach 30.
        p.tw.Frames(100);
        EXPECT_TRUE(p.fpc->IsZoomed()) << "a press toggles the zoom";
        EXPECT_NEAR(p.camera->fieldOfView, 30, 0.01f);
    }
    {
        PlayerRig p({}, PlayerRig::Options{.onFloor = false, .gravity = false});
        // Sideways input as well as the key, since the key alone does not start a sprint.
        p.Axes(1, 0);
        p.input().SetKeyHeld(static_cast<KeyCode>(304), true);
        p.tw.Frames(3);
        EXPECT_TRUE(p.fpc->IsSprinting());
    }
    {
        PlayerRig p;
        p.Tap(static_cast<KeyCode>(32));
        EXPECT_GT(p.Velocity().y, 3) << "a jump";
    }
    {
        PlayerRig p;
        p.input().SetKeyHeld(static_cast<KeyCode>(306), true);
        p.tw.Frame();
        EXPECT_TRUE(p.fpc->IsCrouched());
        EXPECT_FLOAT_EQ(p.Scale(), 0.75f);
        // Letting go has to be enough to stand up; in toggle mode the crouch would stay.
        p.input().SetKeyHeld(static_cast<KeyCode>(306), false);
        p.tw.Frame();
        EXPECT_FALSE(p.fpc->IsCrouched()) << "held, not toggled";
    }
}

TEST(FirstPersonControllerSetupTest, CreationSetsTheFieldOfViewAndRemembersScaleJointAndReserve) {
    PlayerRig p([](FirstPersonController& c) {
        // The values differ from the defaults, so the checks cannot pass on a controller that
        // ignored its fields.
        c.fov = 70;
        c.sprintDuration = 3;
        c.sprintCooldown = 0.25f;
        c.enableZoom = false; // nothing blends the field of view afterwards
        c.enableSprint = false;
    });
    EXPECT_FLOAT_EQ(p.camera->fieldOfView, 70);
    EXPECT_EQ(p.fpc->OriginalScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(p.fpc->JointOriginalPos(), (Vec3{0, 0.6f, 0}));
    EXPECT_FLOAT_EQ(p.fpc->SprintRemaining(), 3);
    // The reset value is kept apart because the sprintCooldown field itself is counted down while
    // the sprint rests.
    EXPECT_FLOAT_EQ(p.fpc->SprintCooldownReset(), 0.25f);
}

TEST(FirstPersonControllerSetupTest, FirstFrameSetsTheCursorCrosshairAndSprintBar) {
    struct Case {
        bool lockCursor;
        engine::CursorLockMode expected;
    };
    // Go by the expected values and not by the field's name: true ends with the cursor free, and
    // false leaves the mode as it was.
    for (Case c : {Case{true, engine::CursorLockMode::None}, Case{false, engine::CursorLockMode::Locked}}) {
        SCOPED_TRACE(c.lockCursor);
        PlayerRig p([&](FirstPersonController& f) {
            f.lockCursor = c.lockCursor;
            f.crosshairImage = "ui/crosshair.png";
            f.crosshairColor = {1, 0, 0, 1};
            // Set to Locked beforehand so that a cursor left alone can be told from one that was
            // set to None.
            f.world().input().SetCursorLockMode(engine::CursorLockMode::Locked);
        });
        EXPECT_EQ(p.input().cursorLockMode(), c.expected);
        EXPECT_EQ(p.fpc->CrosshairObject(), p.crosshairImage);
        EXPECT_EQ(p.crosshairImage->sprite, "ui/crosshair.png");
        EXPECT_EQ(p.crosshairImage->color, (engine::Color{1, 0, 0, 1}));
        EXPECT_EQ(p.fpc->SprintBarCG(), p.group);
        // Headless screen 1280x720, no canvas: sizes in pixels.
        EXPECT_FLOAT_EQ(p.fpc->SprintBarWidth(), 1280 * 0.3f);
        // 720 * 0.015 = 10.8 pixels, and the width above is 1280 * 0.3 = 384.
        EXPECT_FLOAT_EQ(p.fpc->SprintBarHeight(), 720 * 0.015f);
        auto* bgRect = p.barBG->GetComponent<engine::RectTransform>();
        EXPECT_FLOAT_EQ(bgRect->sizeDelta.x, 384);
        EXPECT_FLOAT_EQ(bgRect->sizeDelta.y, 10.8f);
        // The fill is two pixels smaller than the background in each direction: 384 - 2 = 382 and
        // 10.8 - 2 = 8.8.
        EXPECT_FLOAT_EQ(p.barRect->sizeDelta.x, 382);
        EXPECT_FLOAT_EQ(p.barRect->sizeDelta.y, 8.8f);
        EXPECT_FLOAT_EQ(p.group->alpha, 0) << "hidden while the reserve is full";
    }
}

TEST(FirstPersonControllerSetupTest, SwitchedOffCrosshairAndBarAreHidden) {
    PlayerRig p([](FirstPersonController& c) {
        c.crosshair = false;
        c.useSprintBar = false;
    });
    EXPECT_FALSE(p.crosshairImage->gameObject().activeSelf());
    // One switch hides both the background and the fill; leaving either active would keep a stray
    // rectangle on the screen.
    EXPECT_FALSE(p.barBG->gameObject().activeSelf());
    EXPECT_FALSE(p.bar->gameObject().activeSelf());
}

TEST(FirstPersonControllerSetupTest, TheBarIsMeasuredInItsCanvasUnits) {
    TestWorld tw;
    // Set before the player is activated, because the bar is measured in the controller's first
    // frame.
    engine::InterfaceSystem::Of(tw.world()).SetScreenSize({2560, 1440});
    engine::GameObject& player = tw.Create("Player", nullptr, false);
    engine::GameObject& canvas = tw.Create("Canvas", &player);
    canvas.AddComponent<engine::Canvas>(); // reference 1280x720: half a canvas unit per pixel
    engine::GameObject& bg = tw.Create("BG", &canvas);
    bg.AddComponent<engine::RectTransform>();
    engine::GameObject& fill = tw.Create("Fill", &canvas);
    fill.AddComponent<engine::RectTransform>();
    auto* fpc = player.AddComponent<FirstPersonController>();
    fpc->sprintBarBG = bg.AddComponent<engine::UiImage>();
    fpc->sprintBar = fill.AddComponent<engine::UiImage>();
    player.SetActive(true);
    tw.Frame();
    // 30 percent of 2560 pixels is 768, and at half a unit per pixel that is 384 units, the same
    // as on the small screen. Skipping the conversion would double the bar.
    EXPECT_FLOAT_EQ(fpc->SprintBarWidth(), 1280 * 0.3f);
    EXPECT_FLOAT_EQ(fpc->SprintBarHeight(), 720 * 0.015f);
}

TEST(FirstPersonControllerSetupTest, MissingCameraJointBarAndBodyWarnOnceAndSkip) {
    // The body and its collider remain, so movement can be checked while everything that is only
    // seen is missing.
    PlayerRig p({}, PlayerRig::Options{.withCamera = false, .withJoint = false, .withBar = false});
    p.Axes(1, 1);
    p.input().AddAxisDelta("Mouse X", 5);
    // Look, zoom and sprint are all triggered, so each path that would use a missing reference
    // really runs.
    p.input().TapKey(KeyCode::Mouse1);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    // Twenty frames, so that a warning given in every frame would be counted twenty times and not
    // once.
    p.tw.Frames(20);
    EXPECT_EQ(WarningsContaining(p.tw, "playerCamera"), 1);
    EXPECT_EQ(WarningsContaining(p.tw, "joint"), 1);
    // The text also matches the name sprintBarBG, so one warning has to cover the missing
    // background and fill together.
    EXPECT_EQ(WarningsContaining(p.tw, "sprintBar"), 1);
    EXPECT_TRUE(p.fpc->IsSprinting()) << "movement goes on without the camera";
    EXPECT_GT(p.Velocity().x, 1);

    // A world where PhysicsWorld::Of is not called and a player without a body: walking, jumping
    // and the ground probe all have to cope.
    TestWorld tw;
    engine::GameObject& bare = tw.Create("Bare", nullptr, false);
    auto* fpc = bare.AddComponent<FirstPersonController>();
    bare.SetActive(true);
    tw->input().SetAxis("Horizontal", 1);
    tw->input().TapKey(KeyCode::Space);
    tw.Frames(5);
    EXPECT_EQ(WarningsContaining(tw, "Rigidbody"), 1);
    EXPECT_FALSE(fpc->IsGrounded()) << "no physics scene, nothing to stand on";
}

// ---- look and zoom ------------------------------------------------------------------------------

TEST(FirstPersonControllerLookTest, LookTurnsTheBodyAndPitchesTheCameraWithinTheLimit) {
    struct Case {
        bool invert;
        float mouseX, mouseY;
        float yaw, pitch;
    };
    // Yaw is twice mouseX and pitch is minus twice mouseY, cut to 50 either way. Inverting flips
    // the pitch alone: in the second case -10 still turns by -20, while 5 now gives +10. The last
    // two cases reach the limit on both sides.
    for (Case c : {Case{false, 10, 5, 20, -10}, Case{true, -10, 5, -20, 10}, Case{false, 0, 100, 0, -50},
                   Case{true, 0, 100, 0, 50}}) {
        SCOPED_TRACE(testing::Message() << c.invert << " " << c.mouseX << " " << c.mouseY);
        PlayerRig p([&](FirstPersonController& f) { f.invertCamera = c.invert; });
        p.input().AddAxisDelta("Mouse X", c.mouseX);
        p.input().AddAxisDelta("Mouse Y", c.mouseY);
        p.tw.Frame();
        EXPECT_NEAR(p.fpc->Pitch(), c.pitch, 1e-3f);
        float yaw = p.body->transform().localEulerAngles().y;
        EXPECT_NEAR(std::remainder(yaw - c.yaw, 360.0f), 0, 1e-2f);
        // The transform reports angles from 0 to 360, so a pitch of -10 is read back as 350.
        EXPECT_NEAR(p.camera->transform().localEulerAngles().x, c.pitch < 0 ? c.pitch + 360 : c.pitch, 1e-2f);
    }
}

TEST(FirstPersonControllerLookTest, NoLookWhileCameraCannotMove) {
    PlayerRig p;
    // Changed after the controller has started, so the switch has to be read again in each frame.
    p.fpc->cameraCanMove = false;
    p.input().AddAxisDelta("Mouse X", 30);
    p.input().AddAxisDelta("Mouse Y", 10);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), 0);
    EXPECT_NEAR(p.body->transform().localEulerAngles().y, 0, 1e-3f);
}

TEST(FirstPersonControllerLookTest, APanelThatStopsTimeStopsLookAndHidesTheCrosshair) {
    PlayerRig p;
    ASSERT_TRUE(p.crosshairImage->gameObject().activeSelf());
    p.tw->time().SetTimeScale(0); // the pause, fail, complete and ad panels stop time
    p.input().AddAxisDelta("Mouse X", 30);
    p.input().AddAxisDelta("Mouse Y", 10);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), 0) << "moving the pointer to a panel's button turns nothing";
    EXPECT_NEAR(p.body->transform().localEulerAngles().y, 0, 1e-3f);
    EXPECT_FALSE(p.crosshairImage->gameObject().activeSelf());

    p.tw->time().SetTimeScale(1);
    p.input().AddAxisDelta("Mouse Y", 10); // the jump a recaptured mouse may report
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), 0) << "the first frame back in play is skipped";
    EXPECT_TRUE(p.crosshairImage->gameObject().activeSelf());
    // The skipped delta is gone and is not added later: 10 units now give exactly -20, not -40.
    p.input().AddAxisDelta("Mouse Y", 10);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), -20) << "then look works as before";
}

TEST(FirstPersonControllerLookTest, WhereTheMouseIsCapturedAFreedPointerTurnsNothing) {
    PlayerRig p;
    // Touch: nothing ever captures the pointer, and look works with it free.
    p.input().AddAxisDelta("Mouse Y", 5);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), -10);

    // The desktop captures it for play...
    p.input().SetCursorLockMode(engine::CursorLockMode::Locked);
    p.input().AddAxisDelta("Mouse Y", 5);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), -20);
    // ...and frees it for a panel that leaves time running (the task chain's success panel).
    p.input().SetCursorLockMode(engine::CursorLockMode::None);
    p.input().AddAxisDelta("Mouse Y", 5);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), -20) << "the pointer on its way to the button turns nothing";
    // The frame that captures the mouse again is dropped as a whole, just like the first frame
    // after stopped time.
    p.input().SetCursorLockMode(engine::CursorLockMode::Locked);
    p.input().AddAxisDelta("Mouse Y", 5);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), -20) << "nor the jump the recapture may report";
    p.input().AddAxisDelta("Mouse Y", 5);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), -30);
}

TEST(FirstPersonControllerLookTest, TheStoredLookSpeedScalesLookAndDamagedValuesReadAsOne) {
    struct Case {
        const char* what;
        std::function<void(engine::SettingsStore&)> store;
        // The speed expected after reading. Zero, a huge number, NaN and a value of the wrong type
        // fall back to 1 with one warning; an absent key falls back silently.
        float lookSpeed;
        bool warns;
    };
    const Case cases[] = {
        {"absent", [](engine::SettingsStore&) {}, 1, false},
        {"slow", [](engine::SettingsStore& s) { s.SetFloat("MouseSensivity", 0.5f); }, 0.5f, false},
        {"fast", [](engine::SettingsStore& s) { s.SetFloat("MouseSensivity", 3); }, 3, false},
        {"zero", [](engine::SettingsStore& s) { s.SetFloat("MouseSensivity", 0); }, 1, true},
        {"huge", [](engine::SettingsStore& s) { s.SetFloat("MouseSensivity", 1e9f); }, 1, true},
        {"not a number", [](engine::SettingsStore& s) { s.SetFloat("MouseSensivity", std::nanf("")); }, 1, true},
        {"a string", [](engine::SettingsStore& s) { s.SetString("MouseSensivity", "fast"); }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is stored before the player is activated, so the controller's first read
        // already sees it.
        PlayerRig p([&](FirstPersonController& f) { c.store(f.world().settings()); });
        EXPECT_FLOAT_EQ(p.fpc->LookSpeed(), c.lookSpeed);
        EXPECT_EQ(WarningsContaining(p.tw, "MouseSensivity"), c.warns ? 1 : 0);
        // Kept small so that the limit does not hide the scale: even at speed 3 the pitch is -30,
        // inside 50.
        p.input().AddAxisDelta("Mouse Y", 5);
        p.tw.Frame();
        EXPECT_NEAR(p.fpc->Pitch(), -5 * 2 * c.lookSpeed, 1e-3f);
    }
}

TEST(FirstPersonControllerLookTest, ASettingChangedBehindAPanelAppliesWhenPlayResumes) {
    PlayerRig p;
    p.tw->time().SetTimeScale(0);
    // A frame with time stopped lets the controller notice the stop, so that the next running
    // frame counts as a return to play and reads the setting again.
    p.tw.Frame();
    p.tw->settings().SetFloat("MouseSensivity", 2);
    p.tw->time().SetTimeScale(1);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->LookSpeed(), 2);
}

TEST(FirstPersonControllerLookTest, ResetLookLevelsTheViewAndKeepsTheBodysHeading) {
    PlayerRig p;
    p.input().AddAxisDelta("Mouse X", 20);
    p.input().AddAxisDelta("Mouse Y", 15);
    p.tw.Frame();
    ASSERT_NEAR(p.fpc->Pitch(), -30, 1e-3f);
    // The turn is written straight to the transform, past the controller, whose own yaw is still
    // 40 from the mouse. ResetLook has to take the transform's 90 over, or the next look would
    // swing the body back.
    p.body->transform().SetLocalEulerAngles({0, 90, 0}); // the respawn puts the body at the start point
    p.fpc->ResetLook();
    EXPECT_FLOAT_EQ(p.fpc->Pitch(), 0);
    EXPECT_NEAR(p.camera->transform().localEulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(p.fpc->Yaw(), 90, 1e-3f);
    // One unit gives two degrees, so -2 proves a start from level; from the old pitch it would be
    // -32.
    p.input().AddAxisDelta("Mouse Y", 1);
    p.tw.Frame();
    EXPECT_NEAR(p.fpc->Pitch(), -2, 1e-3f) << "look goes on from level, not from the old pitch";
}

TEST(FirstPersonControllerZoomTest, TheKeyTogglesZoomAndTheViewBlendsEachWay) {
    PlayerRig p;
    p.Tap(KeyCode::Mouse1);
    EXPECT_TRUE(p.fpc->IsZoomed());
    // One step covers 5 * 0.02 = a tenth of the way: 60 - 30 * 0.1 = 57.
    EXPECT_FLOAT_EQ(p.camera->fieldOfView, 60 + (30 - 60) * 5 * kDt);
    // Each frame leaves nine tenths of the gap, so after a hundred more the 30 degrees have shrunk
    // to less than 0.001.
    p.tw.Frames(100);
    EXPECT_NEAR(p.camera->fieldOfView, 30, 0.01f);
    p.Tap(KeyCode::Mouse1);
    EXPECT_FALSE(p.fpc->IsZoomed());
    p.tw.Frames(100);
    EXPECT_NEAR(p.camera->fieldOfView, 60, 0.01f);
}

TEST(FirstPersonControllerZoomTest, HoldModeZoomsOnlyWhileTheKeyIsHeld) {
    // In this mode the state follows the key, so the release ends the zoom without a second press.
    PlayerRig p([](FirstPersonController& c) { c.holdToZoom = true; });
    p.input().SetKeyHeld(KeyCode::Mouse1, true);
    p.tw.Frames(3);
    EXPECT_TRUE(p.fpc->IsZoomed());
    EXPECT_LT(p.camera->fieldOfView, 60);
    p.input().SetKeyHeld(KeyCode::Mouse1, false);
    p.tw.Frame();
    EXPECT_FALSE(p.fpc->IsZoomed());
}

TEST(FirstPersonControllerZoomTest, SprintingEndsZoomAndIgnoresTheZoomKey) {
    PlayerRig p;
    p.Tap(KeyCode::Mouse1);
    ASSERT_TRUE(p.fpc->IsZoomed());
    // Forward input together with the key, since a sprint needs movement; the player is on the
    // floor, where forward counts.
    p.Axes(0, 1);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    p.tw.Frames(2);
    EXPECT_TRUE(p.fpc->IsSprinting());
    EXPECT_FALSE(p.fpc->IsZoomed());
    // The press during the sprint has to be dropped. Were the toggle to run, the player would come
    // out of the sprint zoomed in.
    p.Tap(KeyCode::Mouse1);
    EXPECT_FALSE(p.fpc->IsZoomed());
    // Enough time to pass the normal 60 degrees, which shows that the view goes on to the sprint
    // value and does not merely return from the zoom.
    p.tw.Frames(30);
    EXPECT_GT(p.camera->fieldOfView, 70) << "blends toward the sprint view";
}

// ---- walking and the physics step ---------------------------------------------------------------

TEST(FirstPersonControllerMoveTest, WalkingNeedsSidewaysInputOrForwardInputOnTheGround) {
    struct Case {
        bool onFloor;
        float h, v;
        bool walking;
    };
    // Forward alone counts as walking only on the ground, sideways counts anywhere. The last case
    // is in the air with both, and the sideways part makes it walk.
    for (Case c : {Case{true, 1, 0, true}, Case{true, 0, 1, true}, Case{true, 0, 0, false}, Case{false, 1, 0, true},
                   Case{false, 0, 1, false}, Case{false, -0.5f, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "floor " << c.onFloor << " h " << c.h << " v " << c.v);
        // Gravity goes with the floor, so the airborne cases hang still and do not fall.
        PlayerRig p({}, PlayerRig::Options{.onFloor = c.onFloor, .gravity = c.onFloor});
        // Checks the premise of the case before any input, so a failing ground probe is not
        // mistaken for a wrong walking rule.
        EXPECT_EQ(p.fpc->IsGrounded(), c.onFloor);
        p.Axes(c.h, c.v);
        p.tw.Frame();
        EXPECT_EQ(p.fpc->IsWalking(), c.walking);
    }
}

TEST(FirstPersonControllerMoveTest, EachStepChangesHorizontalVelocityByAtMostTheLimit) {
    struct Case {
        float walkSpeed, maxVelocityChange, h;
        float expectedX;
    };
    // Starting from rest, speed 3 is reached in one step, 100 is cut to 10 in either direction,
    // and 5 with a limit of 2 gives 2.
    for (Case c : {Case{3, 10, 1, 3}, Case{100, 10, 1, 10}, Case{100, 10, -1, -10}, Case{5, 2, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.walkSpeed << " " << c.maxVelocityChange << " " << c.h);
        PlayerRig p(
            [&](FirstPersonController& f) {
                f.walkSpeed = c.walkSpeed;
                f.maxVelocityChange = c.maxVelocityChange;
            },
            PlayerRig::Options{.onFloor = false, .gravity = false});
        // A vertical velocity set beforehand shows that the push does not cancel a jump or a fall;
        // with gravity off it has to stay exactly 3.
        p.rb->velocity = {0, 3, 0};
        p.Axes(c.h, 0);
        p.tw.Frame();
        EXPECT_NEAR(p.Velocity().x, c.expectedX, 1e-4f);
        EXPECT_NEAR(p.Velocity().y, 3, 1e-4f) << "vertical velocity is left alone";
        EXPECT_NEAR(p.Velocity().z, 0, 1e-4f);
    }
}

TEST(FirstPersonControllerMoveTest, InputIsTurnedByTheBodysYaw) {
    PlayerRig p({}, PlayerRig::Options{.onFloor = false, .gravity = false});
    // Turned by 90 degrees, the body's forward axis +z points along the world's +x, so forward
    // input has to come out as x velocity. The push applies although forward in the air does not
    // count as walking.
    p.body->transform().SetLocalEulerAngles({0, 90, 0});
    p.Axes(0, 1);
    p.tw.Frame();
    EXPECT_NEAR(p.Velocity().x, 5, 1e-3f);
    EXPECT_NEAR(p.Velocity().z, 0, 1e-3f);
}

TEST(FirstPersonControllerMoveTest, WalkingStateFreezesWhileMovementIsOffAndTheBobFollowsIt) {
    PlayerRig p;
    p.Axes(1, 0);
    p.tw.Frames(3);
    ASSERT_TRUE(p.fpc->IsWalking());
    // The body was walking when movement was switched off, so the state that freezes is true and
    // the bob has something to follow.
    p.fpc->playerCanMove = false;
    p.Axes(0, 0);
    float timerBefore = p.fpc->BobTimer();
    p.tw.Frames(5);
    EXPECT_TRUE(p.fpc->IsWalking()) << "not refreshed while movement is off";
    EXPECT_GT(p.fpc->BobTimer(), timerBefore) << "the bob keeps going on the last value";
    p.fpc->playerCanMove = true;
    p.tw.Frame();
    EXPECT_FALSE(p.fpc->IsWalking());
    // The timer goes back to 0 in the same frame that walking ends; the joint itself eases home
    // more slowly.
    EXPECT_FLOAT_EQ(p.fpc->BobTimer(), 0);
}

// ---- ground probe, jump, crouch ----------------------------------------------------------------

TEST(FirstPersonControllerGroundTest, TheProbeSeesTheFloorOnlyWhenStandingOnIt) {
    PlayerRig onFloor;
    EXPECT_TRUE(onFloor.fpc->IsGrounded());
    // Without gravity the body cannot come down during the frames the rig runs, so the answer
    // holds whenever it is asked.
    PlayerRig inAir({}, PlayerRig::Options{.onFloor = false, .gravity = false});
    EXPECT_FALSE(inAir.fpc->IsGrounded());
}

TEST(FirstPersonControllerJumpTest, AJumpLiftsTheBodyOnlyFromTheGround) {
    PlayerRig p;
    p.Tap(KeyCode::Space);
    EXPECT_GT(p.Velocity().y, 3) << "impulse of 5 on a body of mass 1, less a step of gravity";
    p.tw.Frames(5);
    // The body rests at y = 1, so this demands a real rise and not just an upward velocity.
    EXPECT_GT(p.body->transform().position().y, 1.3f);
    EXPECT_FALSE(p.fpc->IsGrounded());
    float vy = p.Velocity().y;
    p.Tap(KeyCode::Space);
    // Between the two readings gravity can only lower the velocity, so any increase would mean a
    // second impulse.
    EXPECT_LT(p.Velocity().y, vy) << "no second jump in the air";
}

TEST(FirstPersonControllerCrouchTest, ToggleModeCrouchesAndStandsAndAJumpStandsUp) {
    PlayerRig p([](FirstPersonController& c) { c.holdToCrouch = false; });
    p.Tap(KeyCode::LeftControl);
    EXPECT_TRUE(p.fpc->IsCrouched());
    EXPECT_FLOAT_EQ(p.Scale(), 0.75f);
    // Crouching changes the public walkSpeed field itself, 5 * 0.5 = 2.5, so each crouch has to be
    // matched by exactly one stand.
    EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 2.5f);
    p.Tap(KeyCode::LeftControl);
    EXPECT_FALSE(p.fpc->IsCrouched());
    EXPECT_FLOAT_EQ(p.Scale(), 1);
    EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 5);

    p.Tap(KeyCode::LeftControl);
    // Crouching changes the body's height, so it needs time to come to rest on the floor before
    // the probe reports ground and a jump is allowed.
    p.Settle();
    ASSERT_TRUE(p.fpc->IsGrounded());
    p.Tap(KeyCode::Space);
    EXPECT_FALSE(p.fpc->IsCrouched());
    EXPECT_FLOAT_EQ(p.Scale(), 1);
    EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 5);
    // Standing up must not use up the key press: the same tap also has to give the impulse.
    EXPECT_GT(p.Velocity().y, 1) << "and it still jumped";
}

TEST(FirstPersonControllerCrouchTest, HoldModeCrouchesWhileHeldAndAJumpKeepsTheCrouch) {
    PlayerRig p;
    p.input().SetKeyHeld(KeyCode::LeftControl, true);
    p.tw.Frame();
    EXPECT_TRUE(p.fpc->IsCrouched());
    EXPECT_FLOAT_EQ(p.Scale(), 0.75f);
    p.Settle();
    // The crouch key is still held here, so the crouch outlasts the jump and ends with the release
    // below.
    p.Tap(KeyCode::Space);
    EXPECT_TRUE(p.fpc->IsCrouched()) << "only toggle mode stands up on a jump";
    p.input().SetKeyHeld(KeyCode::LeftControl, false);
    p.tw.Frame();
    EXPECT_FALSE(p.fpc->IsCrouched());
    EXPECT_FLOAT_EQ(p.Scale(), 1);
    EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 5);
}

TEST(FirstPersonControllerCrouchTest, HoldModeReleaseAfterSprintingStoodUpKeepsTheWalkSpeed) {
    // Sprinting stands the body up while the crouch key is still held; the release must not run
    // the stand step a second time, or every crouch-sprint-release doubles the walk speed.
    PlayerRig p({}, PlayerRig::Options{.onFloor = true});
    // Three rounds because the error would add up: a second stand turns 5 into 5 / 0.5 = 10, and
    // the next round would start from there.
    for (int round = 0; round < 3; ++round) {
        // The previous round ended in a sprint, so the input is cleared first; otherwise the
        // sprint would stand the body up again.
        p.Axes(0, 0);
        p.input().SetKeyHeld(KeyCode::LeftShift, false);
        p.input().SetKeyHeld(KeyCode::LeftControl, true);
        p.tw.Frame();
        ASSERT_TRUE(p.fpc->IsCrouched());
        EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 2.5f);
        p.Axes(0, 1);
        p.input().SetKeyHeld(KeyCode::LeftShift, true);
        // The crouch key stays down through the sprint, and the sprint alone has to end the
        // crouch.
        p.tw.Frames(2);
        EXPECT_FALSE(p.fpc->IsCrouched()) << "sprinting stands up";
        p.input().SetKeyHeld(KeyCode::LeftControl, false);
        p.tw.Frame();
        EXPECT_FALSE(p.fpc->IsCrouched());
        EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 5) << "round " << round;
        EXPECT_FLOAT_EQ(p.Scale(), 1);
    }
}

TEST(FirstPersonControllerCrouchTest, AZeroSpeedReductionStandsUpToTheEarlierWalkSpeed) {
    PlayerRig p([](FirstPersonController& c) {
        // Crouching gives 5 * 0 = 0, and dividing by the reduction to get back would be 0 / 0. The
        // speed from before the crouch has to be remembered instead.
        c.holdToCrouch = false;
        c.speedReduction = 0;
    });
    p.Tap(KeyCode::LeftControl);
    EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 0);
    p.Tap(KeyCode::LeftControl);
    EXPECT_FLOAT_EQ(p.fpc->walkSpeed, 5);
    EXPECT_TRUE(std::isfinite(p.fpc->walkSpeed));
    EXPECT_EQ(WarningsContaining(p.tw, "speedReduction"), 1);
}

// ---- sprint -------------------------------------------------------------------------------------

TEST(FirstPersonControllerSprintTest, TheSprintKeyAloneWhileStandingStillDoesNotSprint) {
    PlayerRig p;
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    p.tw.Frames(10);
    EXPECT_FALSE(p.fpc->IsSprinting());
    // A full reserve after ten frames shows that nothing was drained, so the key alone has no
    // hidden cost.
    EXPECT_FLOAT_EQ(p.fpc->SprintRemaining(), 5);
    EXPECT_NEAR(p.Velocity().x, 0, 1e-3f);
    EXPECT_NEAR(p.Velocity().z, 0, 1e-3f);
}

TEST(FirstPersonControllerSprintTest, SprintingLastsWhileMovingAndEndsWhenTheBodyStandsStill) {
    // With an unlimited reserve only the missing movement can end this sprint.
    PlayerRig p([](FirstPersonController& c) { c.unlimitedSprint = true; },
                PlayerRig::Options{.onFloor = false, .gravity = false});
    p.Axes(1, 0);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    p.tw.Frames(3);
    ASSERT_TRUE(p.fpc->IsSprinting());
    EXPECT_NEAR(p.Velocity().x, 7, 1e-3f);
    // At 7 the required velocity change is zero, so a rule that took the change as the sign of
    // movement would end the sprint here.
    p.tw.Frames(3);
    EXPECT_TRUE(p.fpc->IsSprinting()) << "at full speed there is no change to make, and it is still a sprint";
    // Only the axes are released. The key stays down, so the sprint has to end by itself once the
    // body stops.
    p.Axes(0, 0);
    p.tw.Frames(3);
    EXPECT_NEAR(p.Velocity().x, 0, 1e-3f);
    EXPECT_FALSE(p.fpc->IsSprinting()) << "stopped with the key still held";
    p.input().SetKeyHeld(KeyCode::LeftShift, false);
    p.tw.Frame();
    EXPECT_FALSE(p.fpc->IsSprinting());
}

TEST(FirstPersonControllerSprintTest, ABodyAtRestWithATinyVelocityDoesNotSprint) {
    PlayerRig p([](FirstPersonController&) {}, PlayerRig::Options{.onFloor = false, .gravity = false});
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    for (int i = 0; i < 20; ++i) {
        // What the solver leaves on a resting body.
        p.rb->velocity = {1e-7f, 0, -1e-7f};
        p.tw.Frame();
        ASSERT_FALSE(p.fpc->IsSprinting()) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(p.fpc->SprintRemaining(), 5);
}

TEST(FirstPersonControllerSprintTest, TheReserveDrainsIntoTheCooldownAndRefillsBeforeTheNextSprint) {
    PlayerRig p(
        [](FirstPersonController& c) {
            // Short times keep the test small: 0.2 s of sprint is 10 frames and 0.1 s of rest is
            // 5.
            c.sprintDuration = 0.2f;
            c.sprintCooldown = 0.1f;
        },
        PlayerRig::Options{.onFloor = false, .gravity = false});
    p.Axes(1, 0);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    int64_t drained = p.tw.FramesUntil([&] { return p.fpc->IsSprintCooldown(); }, 50);
    ASSERT_NE(drained, -1);
    EXPECT_FALSE(p.fpc->IsSprinting());
    // Draining goes by whole frames and may end slightly below zero, so the check allows for that.
    // The bar takes the same value divided by the duration.
    EXPECT_LE(p.fpc->SprintRemaining(), 0);
    EXPECT_FLOAT_EQ(p.barRect->scale.x, p.fpc->SprintRemaining() / 0.2f);

    p.tw.Frame();
    EXPECT_NEAR(p.Velocity().x, 5, 1e-3f) << "walk speed during the cooldown";
    EXPECT_FALSE(p.fpc->IsSprinting());
    int64_t ready = p.tw.FramesUntil([&] { return !p.fpc->IsSprintCooldown(); }, 50);
    ASSERT_NE(ready, -1);
    // Five frames are expected; four are accepted, which leaves room for rounding and for the
    // frame in which the counting begins.
    EXPECT_GE(ready - drained, 4) << "0.1 s of cooldown at 0.02 s frames";
    // The field that configures the rest also counts it down, so it must not be read as a setting
    // until the rest is over and it holds 0.1 again.
    EXPECT_LE(p.fpc->sprintCooldown, 0) << "counted down to the end";
    // The reserve refills during the rest, so the next sprint does not run dry at once.
    EXPECT_GT(p.fpc->SprintRemaining(), 0);
    p.tw.Frames(2);
    EXPECT_TRUE(p.fpc->IsSprinting());
    EXPECT_NEAR(p.Velocity().x, 7, 1e-3f);
    EXPECT_FLOAT_EQ(p.fpc->sprintCooldown, 0.1f) << "restored once the cooldown is over";
}

TEST(FirstPersonControllerSprintTest, TheBarShowsTheReserveAndFadesInWhileSprinting) {
    PlayerRig p({}, PlayerRig::Options{.onFloor = false, .gravity = false});
    EXPECT_FLOAT_EQ(p.barRect->scale.x, 1);
    p.Axes(1, 0);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    p.tw.Frame();
    // 5 * 0.02 = 0.1 of alpha for a single frame of fading.
    EXPECT_NEAR(p.group->alpha, 5 * kDt, 1e-5f) << "fades in while the sprint changes the velocity";
    p.tw.Frames(49);
    // From 0 to 7 is within the limit of 10, so the first step reaches full speed and the fade
    // stays at 0.1 for the remaining 49 frames.
    EXPECT_NEAR(p.group->alpha, 5 * kDt, 1e-5f) << "at full sprint speed there is no change, so no fade";
    // 50 frames use one second of five. 4 remain, and the bar stands at 4 / 5 = 0.8.
    EXPECT_NEAR(p.fpc->SprintRemaining(), 5 - 50 * kDt, 1e-3f);
    EXPECT_FLOAT_EQ(p.barRect->scale.x, p.fpc->SprintRemaining() / 5);
    EXPECT_FLOAT_EQ(p.barRect->scale.y, 1);
    p.input().SetKeyHeld(KeyCode::LeftShift, false);
    // Twice as long as the drain took, so a refill that did not stop at the maximum would show as
    // more than 5.
    p.tw.Frames(100);
    EXPECT_FLOAT_EQ(p.fpc->SprintRemaining(), 5) << "refilled and held at the full reserve";
}

TEST(FirstPersonControllerSprintTest, TheBarFadeStopsAtFullAlpha) {
    PlayerRig p;
    // One fade step of 0.1 from here would give 1.05, so the result shows the cut at 1.
    p.group->alpha = 0.95f;
    p.Axes(1, 0);
    p.input().SetKeyHeld(KeyCode::LeftShift, true);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.group->alpha, 1);
}

TEST(FirstPersonControllerSprintTest, AZeroReserveShowsAnEmptyBar) {
    // The bar shows remaining / duration, which would be 0 / 0 here; it has to come out as 0 and
    // not as NaN.
    PlayerRig p([](FirstPersonController& c) { c.sprintDuration = 0; });
    p.tw.Frames(3);
    EXPECT_FLOAT_EQ(p.barRect->scale.x, 0);
    EXPECT_FLOAT_EQ(p.fpc->SprintRemaining(), 0);
}

// ---- head bob -----------------------------------------------------------------------------------

TEST(FirstPersonControllerHeadBobTest, TheJointBobsWhileWalkingAndReturnsToRest) {
    PlayerRig p;
    engine::Transform& joint = *p.fpc->joint;
    p.Axes(1, 0);
    p.tw.Frames(8);
    float t = p.fpc->BobTimer();
    // Ten per second over eight frames of 0.02 s is 1.6; the tolerance allows for one frame, 0.2,
    // more or less.
    EXPECT_NEAR(t, 10 * kDt * 8, 0.25f);
    Vec3 bobbed = joint.localPosition();
    // The offset is recomputed from the measured timer, so the check holds at whatever phase the
    // bob has reached. Both axes share one sine, with a sway of 0.15 sideways and 0.05 in height
    // around the rest position.
    EXPECT_NEAR(bobbed.x, 0 + std::sin(t) * 0.15f, 1e-4f);
    EXPECT_NEAR(bobbed.y, 0.6f + std::sin(t) * 0.05f, 1e-4f);
    // Guards against a sine that happens to be zero, where the two checks above would pass without
    // any movement.
    EXPECT_NE(bobbed, (Vec3{0, 0.6f, 0}));

    p.Axes(0, 0);
    p.tw.Frame();
    EXPECT_FLOAT_EQ(p.fpc->BobTimer(), 0);
    // The return is a blend and not a jump, so it gets 60 frames before the rest position is
    // checked.
    p.tw.Frames(60);
    Vec3 rest = joint.localPosition();
    EXPECT_NEAR(rest.x, 0, 1e-4f);
    EXPECT_NEAR(rest.y, 0.6f, 1e-4f);
}

TEST(FirstPersonControllerHeadBobTest, SprintingBobsFasterAndCrouchingSlower) {
    struct Case {
        bool sprint, crouch;
        float rate;
    };
    // In a frame of 0.02 s the timer has to advance by 0.2 when walking, 0.34 when sprinting and
    // 0.1 when crouched.
    for (Case c : {Case{false, false, 10}, Case{true, false, 17}, Case{false, true, 5}}) {
        SCOPED_TRACE(testing::Message() << c.sprint << c.crouch);
        PlayerRig p({}, PlayerRig::Options{.onFloor = false, .gravity = false});
        if (c.crouch) p.input().SetKeyHeld(KeyCode::LeftControl, true);
        if (c.sprint) p.input().SetKeyHeld(KeyCode::LeftShift, true);
        p.Axes(1, 0);
        // Lets the sprint or crouch take hold before the first reading, so the measured frame runs
        // entirely at the new rate.
        p.tw.Frames(2);
        float before = p.fpc->BobTimer();
        p.tw.Frame();
        EXPECT_NEAR(p.fpc->BobTimer() - before, c.rate * kDt, 1e-4f);
    }
}

// ---- scene files --------------------------------------------------------------------------------

TEST(FirstPersonControllerSceneTest, ASceneFileSetsReferencesAndKeyCodes) {
    // Both registrations come before the load: the scene names engine components as well as the
    // controller, and each is looked up by its type name.
    engine::RegisterEngineTypes();
    RegisterGameplayTypes();
    TestWorld tw;
    engine::PhysicsWorld::Of(tw.world());
    auto assets = std::make_unique<MemoryAssets>();
    // The controller refers to joint and cam by id, and both are its children further down in the
    // text, so references can be resolved only after the whole tree exists. Each key code and
    // value given differs from the default, apart from the jump key.
    assets->files["scenes/Player.json"] = R"({"objects": [
        {"id": "player", "name": "Player", "position": [0, 1, 0], "components": [
            {"type": "Rigidbody"}, {"type": "CapsuleCollider"},
            {"type": "FirstPersonController", "fields": {"playerCamera": "cam", "joint": "joint", "zoomKey": 325,
                "sprintKey": 303, "jumpKey": 32, "crouchKey": 305, "walkSpeed": 4, "holdToCrouch": false,
                "bobAmount": [0.1, 0.2, 0], "crosshairColor": [0, 1, 0, 1], "useSprintBar": false}}],
         "children": [{"id": "joint", "name": "Joint", "children": [
             {"id": "cam", "name": "Camera", "components": [{"type": "Camera"}]}]}]}]})";
    // Ownership of the assets passes to the world here, so the file has to be added before this
    // line.
    tw->SetAssetSource(std::move(assets));
    tw->scenes().SetBuildList({{"Player", "scenes/Player.json"}});
    ASSERT_TRUE(tw->scenes().LoadSceneImmediate("Player")) << testing::PrintToString(tw.Warnings());
    tw.Frame();
    auto* fpc = tw->FindObjectOfType<FirstPersonController>();
    ASSERT_NE(fpc, nullptr);
    ASSERT_TRUE(fpc->playerCamera);
    EXPECT_EQ(fpc->playerCamera->gameObject().name(), "Camera");
    ASSERT_TRUE(fpc->joint);
    EXPECT_EQ(fpc->joint->gameObject().name(), "Joint");
    // 325 in the file is Mouse2; likewise 303 is the right shift key and 305 the right control
    // key.
    EXPECT_EQ(fpc->zoomKey, KeyCode::Mouse2);
    EXPECT_EQ(fpc->sprintKey, KeyCode::RightShift);
    EXPECT_EQ(fpc->crouchKey, KeyCode::RightControl);
    EXPECT_FLOAT_EQ(fpc->walkSpeed, 4);
    EXPECT_FALSE(fpc->holdToCrouch);
    EXPECT_EQ(fpc->bobAmount, (Vec3{0.1f, 0.2f, 0}));
    // A tap is enough because the file turns holdToCrouch off; in hold mode the crouch would need
    // the key to stay down.
    tw->input().TapKey(KeyCode::RightControl);
    tw.Frame();
    EXPECT_TRUE(fpc->IsCrouched()) << "the configured key is the one read";
    // The streamed front() is evaluated only when the expectation fails, that is when the list has
    // an entry. The scene has no crosshair or bar objects, so this also shows that their absence
    // is accepted quietly with useSprintBar off.
    EXPECT_TRUE(tw.Warnings().empty()) << tw.Warnings().front();
}

} // namespace
} // namespace zorvik
