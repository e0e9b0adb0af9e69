// The small scene behaviours: the three spinners, the camera-facing billboard, the flickering
// light and the one-way hide switch, built in code and from scene text.

#include "engine/app/EngineTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "game/GameTypes.h"
#include "game/uikit/ContinuousRotation.h"
#include "game/uikit/ContinuousRotationX.h"
#include "game/uikit/ContinuousRotationY.h"
#include "game/uikit/FaceCamera.h"
#include "game/uikit/HorrorLightFlicker.h"
#include "game/uikit/Off_OBj.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Light;
using engine::Quat;
using engine::Vec3;
using engine::testing::TestWorld;

// Compares each component within 1e-4, which absorbs float rounding. Failures are reported from
// inside this helper, so the text in what tells which vector was wrong.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Same orientation: the rotated forward and up agree.
void ExpectSameRotation(Quat actual, Quat expected) {
    // Forward alone would miss a roll about that axis, so up is checked as well. Comparing
    // quaternion components directly could fail for equal rotations, since q and -q turn a vector
    // the same way.
    ExpectNear(actual * Vec3::Forward(), expected * Vec3::Forward(), "forward");
    ExpectNear(actual * Vec3::Up(), expected * Vec3::Up(), "up");
}

// ---- spinners -----------------------------------------------------------------------------------

enum class Spinner { Z, X, Y };

struct SpinCase {
    Spinner kind;
    // In degrees per second of game time: 50 over 0.2 s is a turn of 10 degrees.
    float speed;
    int frames;
    // The sign depends on the axis. A positive speed turns X by a positive angle but Z and Y by a
    // negative one, so 50 gives 10 on X and -10 on the other two.
    Vec3 expectedEuler; // local rotation after the frames, from identity
};

class ContinuousRotationTest : public ::testing::TestWithParam<SpinCase> {};

// Each axis has its own component class, so this switch is what lets one parameterised test cover
// all three. A new kind needs a case here, or the object gets no spinner and stays at identity.
void AddSpinner(GameObject& object, Spinner kind, float speed) {
    switch (kind) {
    case Spinner::Z: object.AddComponent<ContinuousRotation>()->rotationSpeed = speed; break;
    case Spinner::X: object.AddComponent<ContinuousRotationX>()->rotationSpeed = speed; break;
    case Spinner::Y: object.AddComponent<ContinuousRotationY>()->rotationSpeed = speed; break;
    }
}

TEST_P(ContinuousRotationTest, TurnsBySpeedTimesGameTimeAboutItsOwnAxis) {
    const SpinCase& c = GetParam();
    TestWorld tw;
    GameObject& spinner = tw.Create("Spinner");
    AddSpinner(spinner, c.kind, c.speed);
    tw.Frames(c.frames);
    ExpectSameRotation(spinner.transform().localRotation(), Quat::Euler(c.expectedEuler));
}

// 10 frames of 0.02 s are 0.2 s of game time.
INSTANTIATE_TEST_SUITE_P(
    ContinuousRotation, ContinuousRotationTest,
    ::testing::Values(SpinCase{Spinner::Z, 50, 10, {0, 0, -10}}, SpinCase{Spinner::Z, 0, 10, {0, 0, 0}},
                      SpinCase{Spinner::Z, -30, 10, {0, 0, 6}}, SpinCase{Spinner::X, 50, 10, {10, 0, 0}},
                      SpinCase{Spinner::X, 0, 10, {0, 0, 0}}, SpinCase{Spinner::X, -30, 10, {-6, 0, 0}},
                      SpinCase{Spinner::Y, 50, 10, {0, -10, 0}}, SpinCase{Spinner::Y, 0, 10, {0, 0, 0}},
                      SpinCase{Spinner::Y, -30, 10, {0, 6, 0}}));

TEST(ContinuousRotationTimeTest, TurnsAboutLocalAxesAndStopsWhilePaused) {
    TestWorld tw;
    // A tilted parent and a tilted start: the spin composes on the object's own axis.
    GameObject& parent = tw.Create("Parent");
    // The parent's turn of 90 degrees must not show up in the child's local rotation, which is
    // what gets compared below.
    parent.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    GameObject& spinner = tw.Create("Spinner", &parent);
    spinner.transform().SetLocalRotation(Quat::Euler(30, 0, 0));
    // No speed is set, so this also depends on the default of 50: 0.2 s gives the 10 degrees
    // expected below.
    spinner.AddComponent<ContinuousRotation>();
    tw.Frames(10);
    // Multiplying on the right applies the spin in the object's own, already tilted frame. With
    // the factors swapped it would turn about the parent's Z axis and give a different
    // orientation.
    ExpectSameRotation(spinner.transform().localRotation(), Quat::Euler(30, 0, 0) * Quat::Euler(0, 0, -10));

    const Quat before = spinner.transform().localRotation();
    // Frames still run, but at scale 0 no game time passes, so a spinner that turned by a fixed
    // step per frame would fail here.
    tw->time().SetTimeScale(0);
    tw.Frames(20);
    ExpectSameRotation(spinner.transform().localRotation(), before);
}

// ---- FaceCamera ---------------------------------------------------------------------------------

TEST(FaceCameraTest, LooksTheWayTheMainCameraLooksAfterItMovedThisFrame) {
    TestWorld tw;
    // The billboard comes first, so only a late step can see where the camera ended this frame.
    GameObject& sign = tw.Create("Sign");
    sign.transform().SetPosition({3, 1, 5});
    sign.AddComponent<FaceCamera>();
    GameObject& view = tw.Create("View");
    // The billboard finds its camera through this tag; the test below leaves the tag out and
    // switches the camera off as well.
    view.SetTag("MainCamera");
    view.transform().SetPosition({0, 1.6f, 0});
    view.transform().SetRotation(Quat::Euler(20, 30, 0));
    view.AddComponent<engine::Camera>();
    // At the default 50 degrees a second, a 0.02 s frame turns the camera by 1 degree. A sign that
    // copied the direction before this update would lag by that much, far beyond the 1e-4
    // tolerance.
    view.AddComponent<ContinuousRotationY>(); // the camera keeps turning in its own update

    for (int i = 0; i < 5; ++i) {
        tw.Frame();
        ExpectNear(sign.transform().forward(), view.transform().forward(), "sign forward");
    }
    // It takes the camera's direction, not the way towards it.
    ExpectNear(sign.transform().position(), {3, 1, 5}, "sign stays put");
}

TEST(FaceCameraTest, WithoutAMainCameraLeavesTheObjectAlone) {
    TestWorld tw;
    GameObject& sign = tw.Create("Sign");
    sign.transform().SetRotation(Quat::Euler(0, 45, 10));
    sign.AddComponent<FaceCamera>();
    GameObject& view = tw.Create("View");
    // Points somewhere clearly different from the sign, so that copying this view by mistake would
    // be noticed.
    view.transform().SetRotation(Quat::Euler(0, -70, 0));
    view.AddComponent<engine::Camera>()->SetEnabled(false); // a switched-off camera is no main camera
    tw.Frames(3);
    ExpectSameRotation(sign.transform().rotation(), Quat::Euler(0, 45, 10));
    // A scene without a main camera is an accepted state, so it mustn't fill the log.
    EXPECT_TRUE(tw.Warnings().empty());
}

// ---- HorrorLightFlicker -------------------------------------------------------------------------

// Frames of 1/16 s and waits that are multiples of it keep the timing exact.
constexpr double kFlickerFrame = 0.0625;

// Samples after each frame, so entry 0 already includes what the first frame did. Both lights and
// timing are read from outside, without looking into the flicker component.
std::vector<bool> LightStates(TestWorld& tw, const Light& light, int frames) {
    std::vector<bool> states;
    for (int i = 0; i < frames; ++i) {
        tw.Frame(kFlickerFrame);
        states.push_back(light.enabled());
    }
    return states;
}

TEST(HorrorLightFlickerTest, EqualEndsBlinkSteadilyStartingWithAToggleAtOnce) {
    TestWorld tw;
    GameObject& lamp = tw.Create("Lamp");
    Light* light = lamp.AddComponent<Light>();
    HorrorLightFlicker* flicker = lamp.AddComponent<HorrorLightFlicker>();
    flicker->minTime = 0.25f;
    flicker->maxTime = 0.25f;

    // Each phase lasts 0.25 s = 4 frames; the light was on, so it goes dark in the first frame.
    const std::vector<bool> states = LightStates(tw, *light, 16);
    // The light toggles in frames 1, 5, 9 and 13, which are entries 0, 4, 8 and 12. A wait that
    // came before the first toggle would shift the whole pattern by four entries.
    const std::vector<bool> expected{false, false, false, false, true, true, true, true,
                                     false, false, false, false, true, true, true, true};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(flicker->flickerLight.Get(), light); // taken from its own object
}

TEST(HorrorLightFlickerTest, WaitsStayWithinTheRangeEvenGivenTheWrongWayRound) {
    TestWorld tw;
    GameObject& lamp = tw.Create("Lamp");
    Light* light = lamp.AddComponent<Light>();
    HorrorLightFlicker* flicker = lamp.AddComponent<HorrorLightFlicker>();
    flicker->minTime = 0.5f; // swapped ends still mean 0.125..0.5 s
    flicker->maxTime = 0.125f;

    const std::vector<bool> states = LightStates(tw, *light, 400);
    // The first toggle falls in entry 0, and this has to hold for the loop below, which measures
    // the first gap from last = 0.
    ASSERT_FALSE(states[0]);
    int toggles = 0;
    int last = 0;
    for (int i = 1; i < static_cast<int>(states.size()); ++i) {
        if (states[i] == states[i - 1]) continue;
        const int gap = i - last; // frames of 1/16 s between toggles
        // 0.125 s is 2 frames and 0.5 s is 8. A wait that ends between two frames takes effect at
        // the next one, so the gaps still fall within 2 to 8.
        EXPECT_GE(gap, 2) << "toggle at frame " << i;
        EXPECT_LE(gap, 8) << "toggle at frame " << i;
        last = i;
        ++toggles;
    }
    // Even if every wait were the longest, toggles would come at entries 8, 16 and so on up to
    // 392, which makes 49. The bound of 48 therefore holds for any sequence of waits, while a loop
    // that stops early fails.
    EXPECT_GT(toggles, 400 / 8 - 2);
    // The fields went in as 0.5 and 0.125, so this shows that the component puts its own ends in
    // order and doesn't just cope with them swapped.
    EXPECT_LE(flicker->minTime, flicker->maxTime);
}

TEST(HorrorLightFlickerTest, DeactivationEndsTheLoopForGoodAndKeepsTheLightAsItWas) {
    TestWorld tw;
    GameObject& bulb = tw.Create("Bulb");
    Light* light = bulb.AddComponent<Light>();
    GameObject& switcher = tw.Create("Switcher");
    HorrorLightFlicker* flicker = switcher.AddComponent<HorrorLightFlicker>();
    // The light sits on another object, so switching the flicker's object off below ends the loop
    // without hiding the light along with it.
    flicker->flickerLight = light;
    flicker->minTime = 0.25f;
    flicker->maxTime = 0.25f;

    tw.Frames(5, kFlickerFrame); // dark for 4 frames, lit again in the 5th
    ASSERT_TRUE(light->enabled());
    switcher.SetActive(false);
    // Twelve frames are three phases of 4, so a loop that was still running would turn the light
    // dark within them.
    EXPECT_EQ(LightStates(tw, *light, 12), std::vector<bool>(12, true));
    switcher.SetActive(true); // a later activation does not start it again
    EXPECT_EQ(LightStates(tw, *light, 12), std::vector<bool>(12, true));
}

TEST(HorrorLightFlickerTest, WithoutALightWarnsAndDoesNothing) {
    TestWorld tw;
    GameObject& lamp = tw.Create("Lamp");
    lamp.AddComponent<HorrorLightFlicker>();
    tw.Frames(10, kFlickerFrame);
    // Ten frames and one warning: the missing light is reported once, not on each frame.
    EXPECT_EQ(tw.Warnings().size(), 1u);
}

TEST(HorrorLightFlickerTest, StopsWhenItsLightIsDestroyed) {
    TestWorld tw;
    GameObject& bulb = tw.Create("Bulb");
    Light* light = bulb.AddComponent<Light>();
    GameObject& switcher = tw.Create("Switcher");
    HorrorLightFlicker* flicker = switcher.AddComponent<HorrorLightFlicker>();
    flicker->flickerLight = light;
    // A wait of 0.125 s is 2 frames, so toggles come in frames 1 and 3. The next is due in frame
    // 5, after the light is destroyed, so the ten frames that follow reach the critical moment.
    flicker->minTime = flicker->maxTime = 0.125f;
    tw.Frames(3, kFlickerFrame);
    tw->Destroy(&bulb);
    tw.Frames(10, kFlickerFrame); // must not touch the dead light
    // The switcher object is still alive, so its flicker can be asked. Its reference reads as null
    // once the light is gone and doesn't keep a dangling address.
    EXPECT_EQ(flicker->flickerLight.Get(), nullptr);
}

// ---- Off_OBj ------------------------------------------------------------------------------------

TEST(Off_OBjTest, HidesItsTargetWheneverItsObjectIsShownButNeverBringsItBack) {
    TestWorld tw;
    GameObject& target = tw.Create("Target");
    // Created inactive so that adding the component and setting its target come before the object
    // is first shown; the hiding is tied to that moment.
    GameObject& shown = tw.Create("Shown", nullptr, /*active=*/false);
    shown.AddComponent<Off_OBj>()->Obj = &target;
    tw.Frame();
    EXPECT_TRUE(target.activeSelf()); // nothing before the object is shown

    shown.SetActive(true);
    // No frame runs in between, so the target has to be hidden during SetActive itself and not in
    // a later update.
    EXPECT_FALSE(target.activeSelf());
    target.SetActive(true);
    shown.SetActive(false); // hiding A does not touch B
    EXPECT_TRUE(target.activeSelf());
    shown.SetActive(true); // showing A again hides B again
    EXPECT_FALSE(target.activeSelf());
}

TEST(Off_OBjTest, AnAlreadyHiddenOrMissingTargetChangesNothing) {
    TestWorld tw;
    GameObject& target = tw.Create("Target", nullptr, /*active=*/false);
    GameObject& a = tw.Create("A", nullptr, false);
    a.AddComponent<Off_OBj>()->Obj = &target;
    GameObject& b = tw.Create("B", nullptr, false);
    // Obj stays unset here, so showing this object covers the null target, while the other one
    // covers a target that is already hidden.
    b.AddComponent<Off_OBj>();
    a.SetActive(true);
    b.SetActive(true);
    tw.Frame();
    EXPECT_FALSE(target.activeSelf());
    EXPECT_TRUE(a.activeSelf());
    EXPECT_TRUE(b.activeSelf());
    EXPECT_TRUE(tw.Warnings().empty());
}

// ---- scene data ---------------------------------------------------------------------------------

TEST(HorrorLightFlickerSceneTest, AllSixLoadFromSceneTextWithTheirFields) {
    // Scene text names components by strings, so both sets of types have to be registered before
    // it is loaded. The tests above add components by C++ type and don't need this.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    // References are given as object ids, here both to a component and to a whole object. "Plain"
    // and ContinuousRotationY leave out their fields on purpose, so that the defaults can be
    // checked.
    constexpr const char* kScene = R"({"objects": [
      {"id": "bulb", "name": "Bulb", "components": [{"type": "Light"}]},
      {"id": "lamp", "name": "Lamp", "components": [
         {"type": "HorrorLightFlicker", "fields": {"flickerLight": "bulb", "minTime": 0.05, "maxTime": 0.6}}]},
      {"id": "plain", "name": "Plain", "components": [{"type": "HorrorLightFlicker"}]},
      {"id": "spin", "name": "Spin", "components": [
         {"type": "ContinuousRotation", "fields": {"rotationSpeed": 12}},
         {"type": "ContinuousRotationX", "fields": {"rotationSpeed": -3}},
         {"type": "ContinuousRotationY"},
         {"type": "FaceCamera"}]},
      {"id": "target", "name": "Target"},
      {"id": "switch", "name": "Switch", "components": [{"type": "Off_OBj", "fields": {"Obj": "target"}}]}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(kScene, "behaviours.json"), "");

    auto* lamp = tw->Find("Lamp")->GetComponent<HorrorLightFlicker>();
    ASSERT_NE(lamp, nullptr);
    // The id "bulb" names the object, but the field holds a Light, so loading has to resolve it to
    // that object's Light component.
    EXPECT_EQ(lamp->flickerLight.Get(), tw->Find("Bulb")->GetComponent<Light>());
    EXPECT_FLOAT_EQ(lamp->minTime, 0.05f);
    EXPECT_FLOAT_EQ(lamp->maxTime, 0.6f);
    auto* plain = tw->Find("Plain")->GetComponent<HorrorLightFlicker>();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->minTime, 0.05f);
    // The default differs from the 0.6 given to the other lamp, so a value carried over from one
    // component to the next would be caught.
    EXPECT_FLOAT_EQ(plain->maxTime, 0.5f);

    GameObject* spin = tw->Find("Spin");
    EXPECT_FLOAT_EQ(spin->GetComponent<ContinuousRotation>()->rotationSpeed, 12);
    EXPECT_FLOAT_EQ(spin->GetComponent<ContinuousRotationX>()->rotationSpeed, -3);
    // The default that the pause test and the turning camera above rely on, so changing it also
    // changes the angles expected there.
    EXPECT_FLOAT_EQ(spin->GetComponent<ContinuousRotationY>()->rotationSpeed, 50);
    EXPECT_NE(spin->GetComponent<FaceCamera>(), nullptr);

    auto* off = tw->Find("Switch")->GetComponent<Off_OBj>();
    ASSERT_NE(off, nullptr);
    // Unlike flickerLight, this field refers to the object itself, so the id resolves to the
    // GameObject and not to one of its components.
    EXPECT_EQ(off->Obj.Get(), tw->FindByPath("Target"));
}

} // namespace
} // namespace zorvik
