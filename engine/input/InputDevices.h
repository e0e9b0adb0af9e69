#pragma once
// Turns the window's device events (keyboard, mouse, gamepads, touch) into what game code reads
// from Input: key states by key code, the movement axes "Horizontal" / "Vertical", the look
// deltas "Mouse X" / "Mouse Y", the on-screen joystick. The window driver hands every SDL event to
// HandleEvent; the per-frame part runs in the frame's input phase. No window is needed: tests feed
// synthetic events.
//
// Several devices may hold the same key (Space on the keyboard and A on a pad): it is released
// when the last of them lets go. A press and release between two frames still shows as one press.
// The movement axes are written only when the devices' combined value changes, so a script that
// holds an axis is not overwritten by idle devices. A finger that comes down where the interface
// takes the press (Input::InterfaceTakesPress) is left to the interface: no on-screen control
// gets it.

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/input/TouchControls.h"
#include "engine/input/TouchLayout.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

union SDL_Event;

namespace engine {

struct InputDevicesOptions {
    float mouseSensitivity = 0.1f;   // look axis units per pixel of mouse travel
    float gamepadDeadZone = 0.2f;    // radial, as a fraction of full stick travel
    float gamepadLookSpeed = 60.0f;  // look axis units per second at full right-stick deflection
    float triggerThreshold = 0.5f;   // trigger travel at which it counts as a held key
    bool pauseAppOnFocusLoss = true; // focus loss pauses the app, focus gain resumes it
};

class InputDevices : public Subsystem {
public:
    // The world's device input, added on first use.
    static InputDevices& Of(World& world);

    explicit InputDevices(World& world, InputDevicesOptions options = {});
    ~InputDevices() override;
    InputDevices(const InputDevices&) = delete;
    InputDevices& operator=(const InputDevices&) = delete;

    // Every SDL event the window receives; ones that are not about input are ignored.
    void HandleEvent(const SDL_Event& event);

    // Lets go of every key, stick and finger (focus loss does this, so no key stays stuck).
    void ReleaseEverything();

    InputDevicesOptions& options() { return options_; }
    // Replaces the on-screen controls; unusable rectangles and buttons without a key are
    // reported in the log and take no fingers. Fingers down at the time are lifted.
    void SetTouchLayout(TouchLayout layout);
    const TouchLayout& touchLayout() const { return touch_.layout(); }
    // Sets the layout the active scene carries in its "touch" settings section, or the default
    // one when it has none; a section that does not read is logged field by field and the default
    // is used. Runs on creation and after every scene load.
    void ApplySceneTouchLayout();
    const TouchControls& touchControls() const { return touch_; }
    int gamepadCount() const { return static_cast<int>(pads_.size()); }

    // Shortens a stick vector by a radial dead zone: inside it reads 0, beyond it the rest of the
    // travel is stretched back to 0..1, so the stick starts gently at the zone's edge.
    static Vec2 ApplyDeadZone(Vec2 stick, float deadZone);

    void PollInput(World& world) override;

private:
    enum Source : int { kKeyboard = -1, kMouse = -2, kTouch = -3 }; // gamepads use their ids (>= 0)
    struct Pad {
        void* controller = nullptr; // SDL_GameController*, when we opened it
        Vec2 left, right;           // +y is up / forward
        float leftTrigger = 0, rightTrigger = 0;
        bool up = false, down = false, leftPad = false, rightPad = false;
    };

    void Press(int source, KeyCode key);
    void Release(int source, KeyCode key);
    void ReleaseSource(int source);
    bool HeldByAny(int key) const;
    void SyncTouch();
    void OnFocus(bool gained);
    void OnPadAxis(int pad, int axis, int16_t value);
    void OnPadButton(int pad, int button, bool down);
    void OnPadAdded(int deviceIndex);
    void OnPadRemoved(int pad);
    void ApplyCursorLock();
    Vec2 KeyboardMovement() const;
    float WindowHeight(uint32_t windowId) const;

    World& world_;
    InputDevicesOptions options_;
    std::unordered_map<int, std::unordered_set<int>> heldBy_; // source -> key codes it holds
    std::unordered_set<int> downSinceFrame_;                  // keys that went down since the frame began
    std::unordered_set<int> scancodes_;                       // movement keys by position (WASD on any layout)
    std::map<int, Pad> pads_;
    TouchControls touch_;
    Vec2 lastMovement_;
    Vec2 lastJoystick_;
    CursorLockMode appliedLock_ = CursorLockMode::None;
    bool ownsControllerSubsystem_ = false;
    // The scene-loaded listener's way back here: the scene manager may outlive us, and may also
    // go first, so the listener is never removed and finds this empty once we are gone.
    std::shared_ptr<InputDevices*> self_;
    float windowHeight_ = 0;
};

} // namespace engine
