// The on-screen joystick, look area and buttons: where fingers land decides what they drive, and
// each finger keeps its control until it lifts.

#include "engine/core/DataValue.h"
#include "engine/core/Reflection.h"
#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchLayout.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using testing::TestWorld;
using Control = TouchControls::Control;

// A layout with round numbers: the stick's base spans x 0..0.4, y 0..0.4 (centre 0.2, 0.2).
TouchLayout TestLayout() {
    TouchLayout layout;
    layout.joystick = {0.0f, 0.0f, 0.4f, 0.4f};
    // The right half of the screen, which also covers both buttons, so a finger landing on a
    // button has two candidates.
    layout.lookArea = {0.5f, 0.0f, 0.5f, 1.0f};
    // A look delta is the finger's movement in parts of the screen times this: 0.1 to the right
    // gives 10, 0.1 up gives 5.
    layout.lookSensitivity = {100.0f, 50.0f};
    // Jump is index 0, the number the ownership checks expect. Crouch sits directly above it, so a
    // finger can slide from one to the other.
    layout.buttons = {{"Jump", {0.8f, 0.0f, 0.2f, 0.2f}, KeyCode::Space},
                      {"Crouch", {0.8f, 0.2f, 0.2f, 0.2f}, KeyCode::LeftControl}};
    return layout;
}

TEST(TouchControlsTest, TheJoystickVectorFollowsTheFingerAndIsClampedToTheUnitCircle) {
    struct Case {
        Vec2 finger;
        Vec2 stick;
    };
    // The stick is the finger's offset from the base's centre divided by half the base's size:
    // (0.2, 0.3) is 0.1 above the centre, and 0.1 / 0.2 = 0.5. The corner (0.4, 0.4) would give
    // (1, 1), which is longer than 1 and is scaled back to 0.7071 on both axes.
    const Case cases[] = {
        {{0.2f, 0.2f}, {0, 0}},    {{0.4f, 0.2f}, {1, 0}},        {{0.0f, 0.2f}, {-1, 0}},
        {{0.2f, 0.3f}, {0, 0.5f}}, {{0.3f, 0.1f}, {0.5f, -0.5f}}, {{0.4f, 0.4f}, {0.70710678f, 0.70710678f}},
        {{0.9f, 0.2f}, {1, 0}}, // slid far out of the base: still full, not more
        {{0.2f, -0.5f}, {0, -1}},
    };
    for (const Case& c : cases) {
        TouchControls t;
        t.SetLayout(TestLayout());
        // Comes down slightly off centre on purpose. Measured from this point instead of from the
        // base's centre, the first case would read (-0.05, 0.05) and not zero.
        t.FingerDown(1, {0.21f, 0.19f});
        t.FingerMove(1, c.finger);
        EXPECT_NEAR(t.joystick().x, c.stick.x, 1e-5f) << c.finger.x << ", " << c.finger.y;
        EXPECT_NEAR(t.joystick().y, c.stick.y, 1e-5f) << c.finger.x << ", " << c.finger.y;
        EXPECT_LE(t.joystick().Length(), 1.0f + 1e-6f);
        t.FingerUp(1, c.finger);
        EXPECT_EQ(t.joystick(), Vec2(0, 0)) << "lifting recentres the stick";
    }
}

TEST(TouchControlsTest, AFloatingJoystickCentresWhereTheFingerCameDown) {
    TouchLayout layout = TestLayout();
    layout.floatingJoystick = true;
    TouchControls t;
    t.SetLayout(layout);
    // On a fixed stick this point would read (-0.5, 0.5); here it becomes the centre and reads
    // zero.
    t.FingerDown(1, {0.1f, 0.3f});
    EXPECT_EQ(t.joystick(), Vec2(0, 0));
    // 0.1 to the right of the new centre, over half the base's size, is 0.5. A fixed stick would
    // give (0, 0.5) at this point.
    t.FingerMove(1, {0.2f, 0.3f});
    EXPECT_NEAR(t.joystick().x, 0.5f, 1e-5f);
    EXPECT_NEAR(t.joystick().y, 0.0f, 1e-5f);
}

TEST(TouchControlsTest, EachFingerBelongsToTheControlItCameDownOnUntilItLifts) {
    TouchControls t;
    t.SetLayout(TestLayout());
    t.FingerDown(1, {0.2f, 0.2f});  // joystick
    t.FingerDown(2, {0.7f, 0.5f});  // look area
    t.FingerDown(3, {0.9f, 0.1f});  // Jump, which lies inside the look area too: buttons win
    t.FingerDown(4, {0.1f, 0.1f});  // the joystick is taken: this finger drives nothing
    t.FingerDown(5, {0.45f, 0.9f}); // between the controls
    // The second value of Owner is the button's index, and -1 for whatever is not a button.
    EXPECT_EQ(t.OwnerOf(1), (TouchControls::Owner{Control::Joystick, -1}));
    EXPECT_EQ(t.OwnerOf(2), (TouchControls::Owner{Control::LookArea, -1}));
    EXPECT_EQ(t.OwnerOf(3), (TouchControls::Owner{Control::Button, 0}));
    EXPECT_EQ(t.OwnerOf(4), (TouchControls::Owner{Control::None, -1}));
    EXPECT_EQ(t.OwnerOf(5), (TouchControls::Owner{Control::None, -1}));
    EXPECT_EQ(t.HeldKeys(), std::vector<KeyCode>{KeyCode::Space});

    // Sliding into another control changes nothing: the stick finger does not start looking,
    // the look finger does not move the stick, the button stays held.
    t.FingerMove(4, {0.3f, 0.2f});
    EXPECT_EQ(t.joystick(), Vec2(0, 0)) << "only the stick's own finger moves it";
    // 0.5 to the right of the centre would be 2.5, clamped to 1. The finger is now over the look
    // area, but the delta taken below holds only finger 2's movement.
    t.FingerMove(1, {0.7f, 0.2f});
    t.FingerMove(2, {0.2f, 0.5f});
    t.FingerMove(3, {0.9f, 0.3f}); // over Crouch now
    EXPECT_EQ(t.joystick(), Vec2(1, 0));
    EXPECT_EQ(t.HeldKeys(), std::vector<KeyCode>{KeyCode::Space});
    Vec2 look = t.TakeLookDelta();
    EXPECT_NEAR(look.x, -50.0f, 1e-3f) << "the look finger moved half a screen left";
    EXPECT_NEAR(look.y, 0.0f, 1e-3f);
    // Taking the delta also clears it, so a movement is handed out once.
    EXPECT_EQ(t.TakeLookDelta(), Vec2(0, 0));

    // Lifted over Crouch, yet it is Jump that is let go: the release goes by the finger's owner,
    // not by its position.
    t.FingerUp(3, {0.9f, 0.3f});
    EXPECT_TRUE(t.HeldKeys().empty());
    t.FingerUp(1, {0.7f, 0.2f});
    // The landing position counts without a move: (0.3 - 0.2) / 0.2 = 0.5. Finger 4 is still down
    // inside the base but does not inherit the free stick.
    t.FingerDown(6, {0.3f, 0.2f}); // the stick is free again
    EXPECT_EQ(t.OwnerOf(6).control, Control::Joystick);
    EXPECT_NEAR(t.joystick().x, 0.5f, 1e-5f);
}

TEST(TouchControlsTest, AFingerOnTheInterfaceDrivesNoControlForItsWholeLife) {
    TouchControls t;
    t.SetLayout(TestLayout());
    t.FingerDownOnInterface(1, {0.2f, 0.2f}); // over the stick
    t.FingerDownOnInterface(2, {0.9f, 0.1f}); // over Jump
    t.FingerDownOnInterface(3, {0.7f, 0.5f}); // over the look area
    for (int64_t f : {1, 2, 3}) EXPECT_EQ(t.OwnerOf(f), (TouchControls::Owner{Control::Interface, -1})) << f;
    // Interface fingers are tracked and counted like others although they drive nothing.
    EXPECT_EQ(t.fingerCount(), 3);
    // These moves would give full right on the stick, a slide from Jump to Crouch and a look
    // movement if the fingers owned those controls.
    t.FingerMove(1, {0.4f, 0.2f});
    t.FingerMove(2, {0.9f, 0.3f});
    t.FingerMove(3, {0.9f, 0.9f});
    EXPECT_EQ(t.joystick(), Vec2(0, 0));
    EXPECT_TRUE(t.HeldKeys().empty());
    EXPECT_EQ(t.TakeLookDelta(), Vec2(0, 0));

    t.FingerDown(4, {0.3f, 0.2f});
    EXPECT_EQ(t.OwnerOf(4).control, Control::Joystick) << "the interface's finger left the stick free";
    // The lifting point lies inside the look area and away from where the fingers were, so a lift
    // handled as a movement would leave a delta.
    for (int64_t f : {1, 2, 3}) t.FingerUp(f, {0.6f, 0.6f});
    EXPECT_EQ(t.TakeLookDelta(), Vec2(0, 0)) << "lifting adds no look movement either";
    EXPECT_EQ(t.fingerCount(), 1);

    // The same finger id coming down again is a new finger, decided afresh.
    t.FingerDownOnInterface(5, {0.7f, 0.5f});
    // No FingerUp comes in between: the second landing replaces the interface claim that id 5
    // still had.
    t.FingerDown(5, {0.7f, 0.5f});
    EXPECT_EQ(t.OwnerOf(5).control, Control::LookArea);
}

TEST(TouchControlsTest, FingersFeedKeysAxesAndTheJoystickThroughTheDevices) {
    TestWorld tw;
    InputDevices& devices = InputDevices::Of(tw.world());
    devices.SetTouchLayout(TestLayout());
    Input& input = tw->input();
    // Takes y from the bottom, as the layout does, so positions can be compared directly with
    // TestLayout.
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float yFromBottom) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = 1.0f - yFromBottom; // SDL counts from the top
        devices.HandleEvent(e);
    };
    finger(SDL_FINGERDOWN, 10, 0.2f, 0.2f);
    // 0.2 above the centre over half the base's size of 0.2 is 1, and up on the screen is forward
    // on Vertical.
    finger(SDL_FINGERMOTION, 10, 0.2f, 0.4f); // full forward
    finger(SDL_FINGERDOWN, 11, 0.6f, 0.5f);
    // 0.1 to the right times 100 is 10 on Mouse X, and 0.1 up times 50 is 5 on Mouse Y.
    finger(SDL_FINGERMOTION, 11, 0.7f, 0.6f); // look right and up
    finger(SDL_FINGERDOWN, 12, 0.9f, 0.1f);   // Jump
    finger(SDL_FINGERUP, 12, 0.9f, 0.1f);     // a tap before the frame
    tw.Frame();
    EXPECT_NEAR(input.GetAxis("Vertical"), 1.0f, 1e-5f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.0f, 1e-5f);
    EXPECT_NEAR(input.GetJoystick().y, 1.0f, 1e-5f);
    EXPECT_NEAR(input.GetAxis("Mouse X"), 10.0f, 1e-3f);
    EXPECT_NEAR(input.GetAxis("Mouse Y"), 5.0f, 1e-3f);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space)) << "a quick tap on a button still presses it";
    tw.Frame();
    EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
    // Finger 11 is still down but has not moved since the last frame, so there is nothing to look
    // by.
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f);

    finger(SDL_FINGERUP, 10, 0.2f, 0.4f);
    // Lifting has to bring Vertical back to zero, since a value set on an axis stays until another
    // replaces it.
    tw.Frame();
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(input.GetJoystick(), Vec2(0, 0));
}

TEST(TouchControlsTest, ABadLayoutIsReportedAndItsBrokenPartsTakeNoFingers) {
    TestWorld tw;
    InputDevices& devices = InputDevices::Of(tw.world());
    TouchLayout layout = TestLayout();
    layout.joystick.width = -0.3f;
    layout.buttons.push_back({"Nothing", {0.0f, 0.8f, 0.1f, 0.1f}, KeyCode::None});
    // The layout is taken in spite of its faults: each broken part brings a warning, and the rest
    // of the layout is not refused.
    devices.SetTouchLayout(layout);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "the joystick has no usable area"));
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "button 'Nothing' has no key"));
    auto finger = [&](Uint32 type, float x, float yFromBottom) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 1;
        e.tfinger.x = x;
        e.tfinger.y = 1.0f - yFromBottom;
        devices.HandleEvent(e);
    };
    finger(SDL_FINGERDOWN, 0.1f, 0.1f); // where the stick would be
    finger(SDL_FINGERMOTION, 0.3f, 0.1f);
    tw.Frame();
    EXPECT_EQ(tw->input().GetJoystick(), Vec2(0, 0));
    EXPECT_EQ(tw->input().GetAxis("Horizontal"), 0.0f);
    // Inside the rectangle of Nothing, which spans x 0 to 0.1 and y 0.8 to 0.9. KeyCode::None must
    // not read as a held key.
    finger(SDL_FINGERDOWN, 0.05f, 0.85f); // on the button without a key
    tw.Frame();
    EXPECT_FALSE(tw->input().GetKey(KeyCode::None));
    // The layout read back is the corrected one, so the width of -0.3 that was passed in has
    // become 0.
    EXPECT_EQ(devices.touchLayout().joystick.width, 0.0f) << "the broken rectangle is emptied";
}

TEST(TouchControlsTest, ALayoutReadsFromSceneDataLikeAnyReflectedStruct) {
    DataValue rect = DataValue::MakeObject({{"x", 0.9}, {"y", 0.5}, {"width", 0.1}, {"height", 0.2}});
    // The key is given as a number, and 323 reads as Mouse0 below.
    DataValue button = DataValue::MakeObject({{"name", "Fire"}, {"rect", rect}, {"key", 323}});
    DataValue data = DataValue::MakeObject({{"floatingJoystick", true},
                                            {"lookSensitivity", DataValue::Array{40.0, 20.0}},
                                            {"buttons", DataValue::Array{button}}});
    std::vector<std::string> errors;
    ReadContext ctx(errors);
    TouchLayout layout;
    // Calls the codec directly, without a scene or devices, so a failure here lies in the reading
    // of the fields. What goes wrong is collected in errors and printed by the assertion.
    ASSERT_TRUE(FieldCodec<TouchLayout>::Read(data, layout, ctx)) << (errors.empty() ? "" : errors.front());
    EXPECT_TRUE(layout.floatingJoystick);
    EXPECT_EQ(layout.lookSensitivity, Vec2(40, 20));
    ASSERT_EQ(layout.buttons.size(), 1u);
    EXPECT_EQ(layout.buttons[0].name, "Fire");
    EXPECT_EQ(layout.buttons[0].key, KeyCode::Mouse0);
    EXPECT_FLOAT_EQ(layout.buttons[0].rect.height, 0.2f);
    EXPECT_EQ(layout.joystick.width, TouchLayout{}.joystick.width) << "fields not given keep their defaults";
}

} // namespace
} // namespace engine
