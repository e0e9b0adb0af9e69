// Device events as the window delivers them, turned into the keys and axes game code reads.
// Synthetic SDL events: no window, no SDL initialisation.

#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"
#include "engine/input/SdlKeyMap.h"
#include "engine/services/Application.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

using testing::TestWorld;

// The keycode names the symbol and the scancode the physical position. Real events carry both, so
// callers must pass a matching pair.
SDL_Event KeyEvent(bool down, SDL_Keycode sym, SDL_Scancode scancode, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Marks the repeats the system sends while a key stays down.
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    return e;
}

// The default id stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks events that SDL makes up
// from touches.
SDL_Event MouseButton(bool down, Uint8 button, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.which = which;
    return e;
}

// Window coordinates, with y growing downwards: a positive dy means the mouse moved down.
SDL_Event MouseMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.which = which;
    return e;
}

// The value is SDL's raw signed 16-bit reading, and on the sticks' vertical axes positive means
// down.
SDL_Event PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = value;
    return e;
}

SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = pad;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

// What data1 and data2 mean depends on the id; for a size change they are the new width and
// height.
SDL_Event WindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// The three answers for one key in one frame. Comparing them together also catches wrong mixes,
// such as a key that reads down and up at once.
struct KeyState {
    bool held, down, up;
    bool operator==(const KeyState&) const = default;
};
// Lets a failed comparison print readable states instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyState& k) {
    return os << "{held " << k.held << ", down " << k.down << ", up " << k.up << "}";
}
KeyState Read(Input& in, KeyCode key) { return {in.GetKey(key), in.GetKeyDown(key), in.GetKeyUp(key)}; }
constexpr KeyState kIdle{false, false, false};
// The frame of the press counts as held as well, while in kReleased the key is already no longer
// held.
constexpr KeyState kPressed{true, true, false};
constexpr KeyState kHeld{true, false, false};
constexpr KeyState kReleased{false, false, true};

// The order of the members matters: the references are taken from tw, so it must be constructed
// before them.
struct Devices {
    TestWorld tw;
    InputDevices& devices = InputDevices::Of(tw.world());
    Input& input = tw->input();
    // Only delivers the event. The tests run a frame afterwards before they read keys or axes.
    void Send(const SDL_Event& e) { devices.HandleEvent(e); }
    Vec2 Movement() { return {input.GetAxis("Horizontal"), input.GetAxis("Vertical")}; }
};

TEST(InputDevicesTest, KeyEventsGivePressedForOneFrameHeldAcrossFramesAndReleasedForOne) {
    Devices d;
    std::vector<KeyState> seen;
    // The events fall before frames 1, 2 and 4, so the five readings are pressed, held, held,
    // released and idle.
    d.Send(KeyEvent(true, SDLK_SPACE, SDL_SCANCODE_SPACE));
    for (int frame = 1; frame <= 5; ++frame) {
        // Must not start a second press, so frame 2 reads kHeld rather than kPressed.
        if (frame == 2) d.Send(KeyEvent(true, SDLK_SPACE, SDL_SCANCODE_SPACE, true)); // auto-repeat
        if (frame == 4) d.Send(KeyEvent(false, SDLK_SPACE, SDL_SCANCODE_SPACE));
        d.tw.Frame();
        seen.push_back(Read(d.input, KeyCode::Space));
    }
    EXPECT_EQ(seen, (std::vector<KeyState>{kPressed, kHeld, kHeld, kReleased, kIdle}));
}

TEST(InputDevicesTest, APressAndReleaseBetweenTwoFramesStillShowsOnePressThenOneRelease) {
    Devices d;
    d.tw.Frame();
    // Both events arrive before the next frame, when the key is already up again. Looking only at
    // the final state would miss the tap, so the release has to be shown one frame later.
    d.Send(KeyEvent(true, SDLK_e, SDL_SCANCODE_E));
    d.Send(KeyEvent(false, SDLK_e, SDL_SCANCODE_E));
    d.Send(MouseButton(true, SDL_BUTTON_LEFT));
    d.Send(MouseButton(false, SDL_BUTTON_LEFT));
    std::vector<KeyState> e, mouse;
    for (int frame = 0; frame < 3; ++frame) {
        d.tw.Frame();
        e.push_back(Read(d.input, KeyCode::E));
        mouse.push_back(Read(d.input, KeyCode::Mouse0));
    }
    EXPECT_EQ(e, (std::vector<KeyState>{kPressed, kReleased, kIdle}));
    EXPECT_EQ(mouse, (std::vector<KeyState>{kPressed, kReleased, kIdle}));

    // The same key held into a frame and then let go is a plain release, not a second tap.
    d.Send(KeyEvent(true, SDLK_e, SDL_SCANCODE_E));
    d.tw.Frame();
    d.Send(KeyEvent(false, SDLK_e, SDL_SCANCODE_E));
    d.tw.Frame();
    // Only a tap that begins and ends between two frames is spread over two. The press was already
    // seen here, so the release shows at once.
    EXPECT_EQ(Read(d.input, KeyCode::E), kReleased);
    d.tw.Frame();
    EXPECT_EQ(Read(d.input, KeyCode::E), kIdle);
}

TEST(InputDevicesTest, KeysAndButtonsMapToTheGamesKeyCodes) {
    struct Case {
        SDL_Keycode sdl;
        KeyCode code;
    };
    // A key without a counterpart, such as caps lock, maps to None.
    const Case keys[] = {
        {SDLK_SPACE, KeyCode::Space},       {SDLK_LSHIFT, KeyCode::LeftShift},
        {SDLK_LCTRL, KeyCode::LeftControl}, {SDLK_e, KeyCode::E},
        {SDLK_ESCAPE, KeyCode::Escape},     {SDLK_UP, KeyCode::UpArrow},
        {SDLK_LEFT, KeyCode::LeftArrow},    {SDLK_F1, KeyCode::F1},
        {SDLK_F12, KeyCode::F12},           {SDLK_1, KeyCode::Alpha1},
        {SDLK_RETURN, KeyCode::Return},     {SDLK_RSHIFT, KeyCode::RightShift},
        {SDLK_CAPSLOCK, KeyCode::None},
    };
    for (const Case& c : keys) EXPECT_EQ(KeyCodeFromSdlKey(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
    // The numbers themselves are pinned, so reordering or renumbering the enum fails here even if
    // the names still match.
    EXPECT_EQ(static_cast<int>(KeyCodeFromSdlKey(SDLK_SPACE)), 32);
    EXPECT_EQ(static_cast<int>(KeyCodeFromSdlKey(SDLK_LSHIFT)), 304);
    EXPECT_EQ(static_cast<int>(KeyCodeFromSdlKey(SDLK_LCTRL)), 306);
    EXPECT_EQ(static_cast<int>(KeyCodeFromMouseButton(SDL_BUTTON_RIGHT)), 324);
    EXPECT_EQ(KeyCodeFromMouseButton(SDL_BUTTON_LEFT), KeyCode::Mouse0);
    // SDL numbers the buttons left, middle, right, while here right is Mouse1 and middle is
    // Mouse2, so a plain offset would swap the two.
    EXPECT_EQ(KeyCodeFromMouseButton(SDL_BUTTON_MIDDLE), KeyCode::Mouse2);
    EXPECT_EQ(KeyCodeFromMouseButton(SDL_BUTTON_X1), KeyCode::None);
}

TEST(InputDevicesTest, MovementKeysGiveTheAxesAndOppositeKeysCancel) {
    struct Case {
        std::vector<SDL_Scancode> held;
        Vec2 axes;
    };
    // Opposite directions add up to 0 even across key sets: the left arrow with D cancels, leaving
    // only W.
    const Case cases[] = {
        {{}, {0, 0}},
        {{SDL_SCANCODE_W}, {0, 1}},
        {{SDL_SCANCODE_S}, {0, -1}},
        {{SDL_SCANCODE_A}, {-1, 0}},
        {{SDL_SCANCODE_D}, {1, 0}},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, {1, 1}},
        {{SDL_SCANCODE_W, SDL_SCANCODE_S}, {0, 0}},
        {{SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0}},
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_D, SDL_SCANCODE_W}, {0, 1}},
        {{SDL_SCANCODE_W, SDL_SCANCODE_UP}, {0, 1}}, // two keys for one direction still read 1
    };
    for (const Case& c : cases) {
        // A fresh set for each case, so no key or axis carries over from the one before.
        Devices d;
        for (SDL_Scancode s : c.held) d.Send(KeyEvent(true, SDL_GetKeyFromScancode(s), s));
        d.tw.Frame();
        // Exact after a single frame: the axis jumps to its full value with no ramp.
        EXPECT_EQ(d.Movement(), c.axes) << c.held.size() << " keys held";
        for (SDL_Scancode s : c.held) d.Send(KeyEvent(false, SDL_GetKeyFromScancode(s), s));
        d.tw.Frame();
        EXPECT_EQ(d.Movement(), Vec2(0, 0)) << "all let go";
    }
}

TEST(InputDevicesTest, IdleDevicesLeaveAScriptedAxisAlone) {
    Devices d;
    d.tw.Frame();
    d.input.SetAxis("Vertical", 0.75f);
    // Frames without device input must not write a 0 over the value set by the script.
    d.tw.Frames(3);
    EXPECT_EQ(d.input.GetAxis("Vertical"), 0.75f);
    d.Send(KeyEvent(true, SDLK_s, SDL_SCANCODE_S));
    d.tw.Frame();
    // The key replaces the scripted 0.75 instead of adding to it, which would give -0.25.
    EXPECT_EQ(d.input.GetAxis("Vertical"), -1.0f) << "a device that changes takes the axis over";
}

TEST(InputDevicesTest, MouseMotionIsScaledIntoLookDeltasForOneFrame) {
    Devices d;
    d.devices.options().mouseSensitivity = 0.5f;
    // The window height is needed to turn the mouse position from a top-left to a bottom-left
    // origin.
    d.Send(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    d.Send(MouseMotion(100, 200, 4, -2));
    d.Send(MouseMotion(110, 190, 6, 10));
    d.tw.Frame();
    // Motions within a frame are summed before scaling: (4 + 6) * 0.5 = 5. For Mouse Y, (-2 + 10)
    // * 0.5 = 4, with the sign turned.
    EXPECT_FLOAT_EQ(d.input.GetAxis("Mouse X"), 5.0f);
    EXPECT_FLOAT_EQ(d.input.GetAxis("Mouse Y"), -4.0f) << "moving the mouse down looks down";
    // The last position wins instead of being summed: y is 600 - 190 = 410.
    EXPECT_EQ(d.input.mousePosition(), Vec2(110, 410)) << "origin at the bottom-left";
    d.tw.Frame();
    // A delta belongs to one frame; if it stayed, the view would go on turning with the mouse at
    // rest.
    EXPECT_EQ(d.input.GetAxis("Mouse X"), 0.0f);

    // Touches arrive as made-up mouse events too; those neither look nor click.
    d.Send(MouseMotion(50, 50, 30, 30, SDL_TOUCH_MOUSEID));
    // Carries the touch id, so it must not count as a press of the left button.
    d.Send(MouseButton(true, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    d.tw.Frame();
    EXPECT_EQ(d.input.GetAxis("Mouse X"), 0.0f);
    EXPECT_FALSE(d.input.GetKey(KeyCode::Mouse0));
}

TEST(InputDevicesTest, AKeyHeldByTwoDevicesIsReleasedWhenTheLastLetsGo) {
    Devices d;
    d.Send(KeyEvent(true, SDLK_SPACE, SDL_SCANCODE_SPACE));
    // The A button maps to the same KeyCode::Space as the space bar, so the key now has two
    // holders.
    d.Send(PadButton(0, SDL_CONTROLLER_BUTTON_A, true));
    d.tw.Frame();
    d.Send(KeyEvent(false, SDLK_SPACE, SDL_SCANCODE_SPACE));
    d.tw.Frame();
    // No release and no new press may show while the pad still holds the key.
    EXPECT_EQ(Read(d.input, KeyCode::Space), kHeld);
    d.Send(PadButton(0, SDL_CONTROLLER_BUTTON_A, false));
    d.tw.Frame();
    EXPECT_EQ(Read(d.input, KeyCode::Space), kReleased);
}

TEST(InputDevicesTest, GamepadButtonsAndTriggersHoldTheSameKeyCodesAsTheKeyboard) {
    struct Case {
        SDL_GameControllerButton button;
        KeyCode key;
    };
    // Two buttons may share one key: the left stick click and the left shoulder both give
    // LeftShift.
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_A, KeyCode::Space},
        {SDL_CONTROLLER_BUTTON_B, KeyCode::LeftControl},
        {SDL_CONTROLLER_BUTTON_X, KeyCode::E},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, KeyCode::LeftShift},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyCode::LeftShift},
        {SDL_CONTROLLER_BUTTON_START, KeyCode::Escape},
        {SDL_CONTROLLER_BUTTON_Y, KeyCode::H},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyCode::Q},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, KeyCode::R},
        {SDL_CONTROLLER_BUTTON_BACK, KeyCode::F},
    };
    for (const Case& c : cases) {
        Devices d;
        // The pad id is arbitrary, and no device-added event is sent first.
        d.Send(PadButton(3, c.button, true));
        d.tw.Frame();
        EXPECT_EQ(Read(d.input, c.key), kPressed) << SDL_GameControllerGetStringForButton(c.button);
        d.Send(PadButton(3, c.button, false));
        d.tw.Frame();
        EXPECT_EQ(Read(d.input, c.key), kReleased) << SDL_GameControllerGetStringForButton(c.button);
    }
    EXPECT_EQ(KeyCodeFromGamepadButton(SDL_CONTROLLER_BUTTON_GUIDE), KeyCode::None)
        << "the guide button is the system's";
    EXPECT_EQ(KeyCodeFromGamepadButton(SDL_CONTROLLER_BUTTON_DPAD_UP), KeyCode::None) << "the d-pad moves instead";
    Devices d;
    // About 0.31 of full travel, against about 0.92 for the 30000 sent next; the press threshold
    // lies between them.
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 10000)); // below the threshold
    d.tw.Frame();
    EXPECT_FALSE(d.input.GetKey(KeyCode::Mouse0));
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767));
    d.tw.Frame();
    EXPECT_EQ(Read(d.input, KeyCode::Mouse0), kPressed) << "the right trigger fires";
    EXPECT_EQ(Read(d.input, KeyCode::Mouse1), kPressed) << "the left trigger zooms";
    // Going back to rest counts as a key release, although triggers report an axis and send no
    // button events.
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0));
    d.tw.Frame();
    EXPECT_EQ(Read(d.input, KeyCode::Mouse0), kReleased);
}

TEST(InputDevicesTest, TheRadialDeadZoneSilencesSmallDeflectionsAndStretchesTheRest) {
    struct Case {
        Vec2 stick;
        Vec2 out;
    };
    // With a dead zone of 0.2 the new length is (length - 0.2) / 0.8, at most 1, so 0.6 becomes
    // 0.5 and 0.28 becomes 0.1. A length of exactly 0.2 still gives 0. The corner (1, 1) is 1.41
    // long and is cut to length 1. Testing the length rather than each axis keeps the direction.
    const Case cases[] = {
        {{0, 0}, {0, 0}},        {{0.1f, 0.1f}, {0, 0}},
        {{0.2f, 0}, {0, 0}},     {{0.6f, 0}, {0.5f, 0}},
        {{0, -1}, {0, -1}},      {{1, 1}, {0.70710678f, 0.70710678f}},
        {{0, 0.28f}, {0, 0.1f}}, {{-0.36f, 0.48f}, {-0.3f, 0.4f}}, // length 0.6 keeps its direction
    };
    for (const Case& c : cases) {
        Vec2 out = InputDevices::ApplyDeadZone(c.stick, 0.2f);
        EXPECT_NEAR(out.x, c.out.x, 1e-5f) << c.stick.x << ", " << c.stick.y;
        EXPECT_NEAR(out.y, c.out.y, 1e-5f) << c.stick.x << ", " << c.stick.y;
    }
    // A NaN makes the length NaN as well, and comparisons with it are false, so it must be turned
    // into a centred stick before it reaches an axis.
    EXPECT_EQ(InputDevices::ApplyDeadZone({NAN, 0.5f}, 0.2f), Vec2(0, 0));
}

TEST(InputDevicesTest, TheLeftStickMovesAndTheRightStickLooksByFrameTime) {
    Devices d;
    d.devices.options().gamepadLookSpeed = 100;
    // 3000 of 32767 is a deflection of about 0.09.
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 3000)); // a worn stick's drift: inside the dead zone
    d.tw.Frame();
    EXPECT_EQ(d.Movement(), Vec2(0, 0));
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 0));
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, -32767)); // pushed up: forward
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_RIGHTX, 32767));
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_RIGHTY, 32767)); // pulled down: look down
    d.tw.Frame(0.02);
    EXPECT_FLOAT_EQ(d.input.GetAxis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(d.input.GetAxis("Vertical"), 1.0f);
    // Both axes at full give a vector cut to length 1, so each keeps 0.7071, times 100 * 0.02 = 2.
    EXPECT_NEAR(d.input.GetAxis("Mouse X"), 2.0f * 0.70710678f, 1e-4f) << "full diagonal, 100/s for 0.02 s";
    EXPECT_NEAR(d.input.GetAxis("Mouse Y"), -2.0f * 0.70710678f, 1e-4f);
    // No new event is sent: a stick held over goes on turning the view each frame, unlike a mouse
    // delta, which is used up.
    d.tw.Frame(0.04);
    EXPECT_NEAR(d.input.GetAxis("Mouse X"), 4.0f * 0.70710678f, 1e-4f) << "a longer frame looks further";

    // The d-pad moves too, and adds up with the keyboard within -1..1.
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTY, 0));
    d.Send(PadButton(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true));
    d.Send(KeyEvent(true, SDLK_a, SDL_SCANCODE_A));
    d.tw.Frame();
    // D-pad and key each ask for -1; the sum of -2 is limited to -1.
    EXPECT_EQ(d.Movement(), Vec2(-1, 0));
}

TEST(InputDevicesTest, FocusLossReleasesEveryHeldKeyAndPausesTheApp) {
    Devices d;
    std::vector<bool> pauses;
    // Records every change in order, so a repeated pause would show as an extra entry.
    d.tw->application().AddPauseListener([&](bool p) { pauses.push_back(p); });
    d.Send(KeyEvent(true, SDLK_w, SDL_SCANCODE_W));
    d.Send(KeyEvent(true, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT));
    d.Send(MouseButton(true, SDL_BUTTON_RIGHT));
    d.Send(PadButton(0, SDL_CONTROLLER_BUTTON_A, true));
    d.Send(PadAxis(0, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    d.tw.Frame();
    // One axis comes from the stick and the other from the W key, so both devices count at once.
    EXPECT_EQ(d.Movement(), Vec2(1, 1));
    // This single event has to let go of keyboard, mouse and pad alike.
    d.Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    d.tw.Frame();
    // The keys end with a normal release frame, so code that waits for GetKeyUp still gets it.
    for (KeyCode k : {KeyCode::LeftShift, KeyCode::Mouse1, KeyCode::Space, KeyCode::W})
        EXPECT_EQ(Read(d.input, k), kReleased) << static_cast<int>(k);
    // The stick was never reported back at rest, so its last reading must be forgotten too.
    EXPECT_EQ(d.Movement(), Vec2(0, 0));
    // The key-up events that went to another window never come; nothing may stay held.
    d.tw.Frame();
    for (KeyCode k : {KeyCode::LeftShift, KeyCode::Mouse1, KeyCode::Space, KeyCode::W})
        EXPECT_EQ(Read(d.input, k), kIdle) << static_cast<int>(k);
    d.Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // One pause on losing focus and one resume on regaining it, with none repeated in the frames
    // between.
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_FALSE(d.tw->application().IsPaused());
}

TEST(InputDevicesTest, ARemovedGamepadLetsGoOfItsKeysAndStick) {
    Devices d;
    d.Send(PadButton(5, SDL_CONTROLLER_BUTTON_X, true));
    // Positive is down for SDL, so a stick pulled fully down reads as -1 on Vertical.
    d.Send(PadAxis(5, SDL_CONTROLLER_AXIS_LEFTY, 32767));
    d.tw.Frame();
    EXPECT_TRUE(d.input.GetKey(KeyCode::E));
    EXPECT_EQ(d.Movement(), Vec2(0, -1));
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 5;
    // No button-up or stick event comes before the removal, so the devices must clear what this
    // pad still held.
    d.Send(removed);
    d.tw.Frame();
    // Seen as an ordinary release, just as if the button had been let go.
    EXPECT_EQ(Read(d.input, KeyCode::E), kReleased);
    EXPECT_EQ(d.Movement(), Vec2(0, 0));
    EXPECT_EQ(d.devices.gamepadCount(), 0);
}

} // namespace
} // namespace engine
