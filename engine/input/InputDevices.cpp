/*
 * Turns SDL events into the wanted state that Input keeps: held keys, axis values, look deltas and
 * the joystick vector. HandleEvent takes events as they arrive. Key changes go through Press and
 * Release, which remember the holders of a key by source, so two devices can share a key and Input
 * hears of the first press and the last release. Stick, D-pad and movement-key state is stored and
 * summed once per frame in PollInput, which runs after Input::BeginFrame. The touch layout is read
 * again from the scene's settings after each scene load, and losing focus drops everything held.
 */
#include "engine/input/InputDevices.h"

#include "engine/input/SdlKeyMap.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace {

// The raw range is lopsided: -32768 / 32767 falls just below -1, so the clamp brings it back to
// exactly -1.
float AxisValue(int16_t raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

int64_t FingerKey(SDL_TouchID touch, SDL_FingerID finger) {
    // Finger ids are only unique per touch device.
    return static_cast<int64_t>(finger) * 1000003 + static_cast<int64_t>(touch);
}

// Touch reports top-left origin; our screen coordinates grow upwards.
Vec2 TouchPoint(const SDL_TouchFingerEvent& e) { return {e.x, 1.0f - e.y}; }

// A number printed with %g takes about a dozen characters at most, so four of them fit the buffer,
// infinities and NaN included.
std::string Describe(const TouchRect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g x %g)", r.x, r.y, r.width, r.height);
    return text;
}

} // namespace

// Finds the world's existing instance or appends a new one to its subsystems. Appending is allowed
// while a subsystem hook runs, because the world walks that list by index.
InputDevices& InputDevices::Of(World& world) {
    if (auto* devices = world.GetSubsystem<InputDevices>()) return *devices;
    return world.AddSubsystem(std::make_unique<InputDevices>(world));
}

InputDevices::InputDevices(World& world, InputDevicesOptions options) : world_(world), options_(options) {
    // Only a real window brings gamepads; a test without SDL feeds pad events by hand.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) {
        // Remembered so that the destructor shuts down the controller subsystem only if this
        // object started it.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) ownsControllerSubsystem_ = true;
        else world_.log().Warning(std::string("input: gamepads unavailable: ") + SDL_GetError());
    }
    // The scene listener holds its own share of this cell, not a bare `this`. The destructor sets
    // the cell to null, so a scene loaded after the devices are gone finds nothing to call.
    self_ = std::make_shared<InputDevices*>(this);
    world_.scenes().AddSceneLoadedListener([self = self_](const ActiveScene&) {
        if (*self) (*self)->ApplySceneTouchLayout();
    });
    // The devices often come with the window's first event, after the first scene loaded.
    ApplySceneTouchLayout();
}

InputDevices::~InputDevices() {
    *self_ = nullptr;
    // Controllers are closed before their subsystem quits. A pad known only from hand-fed events
    // has a null controller and needs no closing.
    for (auto& [id, pad] : pads_)
        if (pad.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad.controller));
    if (ownsControllerSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The dead zone is radial, and the rest of the range is stretched so output starts from 0 at its
// edge. With a dead zone of 0.2, a stick at (0.6, 0) gives (0.6 - 0.2) / 0.8 = 0.5, so (0.5, 0).
// The direction is kept.
Vec2 InputDevices::ApplyDeadZone(Vec2 stick, float deadZone) {
    if (!std::isfinite(stick.x) || !std::isfinite(stick.y)) return {};
    // The 0.99 ceiling keeps the divisor 1 - deadZone above zero.
    deadZone = std::clamp(std::isfinite(deadZone) ? deadZone : 0.0f, 0.0f, 0.99f);
    float length = stick.Length();
    // This also catches a centred stick when the dead zone is 0, so the division by length below
    // cannot be by zero.
    if (length <= deadZone) return {};
    float scaled = std::min(1.0f, (length - deadZone) / (1.0f - deadZone));
    return stick * (scaled / length);
}

// ---- keys -------------------------------------------------------------------------------------

bool InputDevices::HeldByAny(int key) const {
    // A source keeps its entry with an empty set after its last release, so the sets must be
    // searched; having an entry says nothing.
    for (const auto& [source, keys] : heldBy_)
        if (keys.contains(key)) return true;
    return false;
}

// Safe to repeat for a key the source already holds: nothing new reaches Input. SyncTouch and the
// triggers rely on this.
void InputDevices::Press(int source, KeyCode key) {
    if (key == KeyCode::None) return;
    int k = static_cast<int>(key);
    // Must be asked before the insert below, which would make the answer true every time.
    bool before = HeldByAny(k);
    heldBy_[source].insert(k);
    if (before) return;
    world_.input().SetKeyHeld(key, true);
    downSinceFrame_.insert(k);
}

// A release without a matching press from the same source is ignored, such as a key-up that
// arrives after ReleaseEverything. If the mouse and a pad trigger both hold Mouse0, letting go of
// one leaves it held.
void InputDevices::Release(int source, KeyCode key) {
    int k = static_cast<int>(key);
    auto it = heldBy_.find(source);
    if (it == heldBy_.end() || it->second.erase(k) == 0) return;
    if (HeldByAny(k)) return;
    world_.input().SetKeyHeld(key, false);
    // Down and up before any frame saw it: the frame must still see one press.
    if (downSinceFrame_.erase(k) != 0) world_.input().TapKey(key);
}

void InputDevices::ReleaseSource(int source) {
    auto it = heldBy_.find(source);
    if (it == heldBy_.end()) return;
    // Copied because Release erases from the very set being walked.
    std::vector<int> keys(it->second.begin(), it->second.end());
    for (int k : keys) Release(source, static_cast<KeyCode>(k));
}

void InputDevices::ReleaseEverything() {
    std::vector<int> sources;
    for (const auto& [source, keys] : heldBy_) sources.push_back(source);
    for (int source : sources) ReleaseSource(source);
    // Keyboard movement reads the scancodes, not heldBy_, so without this the movement axes would
    // stay pushed after focus is lost.
    scancodes_.clear();
    for (auto& [id, pad] : pads_) {
        // The open controller handle survives the reset, so the pad keeps working on return; its
        // stick, trigger and D-pad values go back to their defaults.
        void* controller = pad.controller;
        pad = Pad{};
        pad.controller = controller;
    }
    touch_.LiftAll();
}

// ---- events -----------------------------------------------------------------------------------

void InputDevices::HandleEvent(const SDL_Event& e) {
    Input& input = world_.input();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        if (down && e.key.repeat != 0) break; // auto-repeat is not a new press
        // Movement goes by scancode, the key's physical place, while key states go by the symbol
        // the keyboard layout gives it. The W, A, S, D positions therefore steer on other layouts
        // too.
        if (down) scancodes_.insert(e.key.keysym.scancode);
        else scancodes_.erase(e.key.keysym.scancode);
        KeyCode key = KeyCodeFromSdlKey(e.key.keysym.sym);
        if (down) Press(kKeyboard, key);
        else Release(kKeyboard, key);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Touches also arrive as made-up mouse events; the touch controls handle them instead.
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.type == SDL_MOUSEBUTTONDOWN) Press(kMouse, KeyCodeFromMouseButton(e.button.button));
        else Release(kMouse, KeyCodeFromMouseButton(e.button.button));
        break;
    case SDL_MOUSEMOTION: {
        // SDL counts y from the top and Input from the bottom: in a window 720 high, y = 100
        // becomes 620. With no known height the raw y is passed on.
        float height = WindowHeight(e.motion.windowID);
        float y = static_cast<float>(e.motion.y);
        // Set before the touch check, so the pointer position follows a finger too, while touch
        // look deltas come through SyncTouch alone.
        input.SetMousePosition({static_cast<float>(e.motion.x), height > 0 ? height - y : y});
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Screen y grows downwards; "Mouse Y" is positive when looking up.
        input.AddAxisDelta("Mouse X", static_cast<float>(e.motion.xrel) * options_.mouseSensitivity);
        input.AddAxisDelta("Mouse Y", -static_cast<float>(e.motion.yrel) * options_.mouseSensitivity);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        input.AddAxisDelta("Mouse ScrollWheel", e.wheel.preciseY);
        break;
    case SDL_FINGERDOWN: {
        int64_t finger = FingerKey(e.tfinger.touchId, e.tfinger.fingerId);
        Vec2 point = TouchPoint(e.tfinger);
        // Asked once: a finger that pressed a button of the interface must not also turn the
        // camera or press a control under it, wherever it slides later.
        if (input.InterfaceTakesPress(point)) touch_.FingerDownOnInterface(finger, point);
        else touch_.FingerDown(finger, point);
        SyncTouch();
        break;
    }
    case SDL_FINGERMOTION:
        touch_.FingerMove(FingerKey(e.tfinger.touchId, e.tfinger.fingerId), TouchPoint(e.tfinger));
        SyncTouch();
        break;
    case SDL_FINGERUP:
        touch_.FingerUp(FingerKey(e.tfinger.touchId, e.tfinger.fingerId), TouchPoint(e.tfinger));
        SyncTouch();
        break;
    case SDL_CONTROLLERAXISMOTION: OnPadAxis(e.caxis.which, e.caxis.axis, e.caxis.value); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        OnPadButton(e.cbutton.which, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    // For this event `which` is a device index; for removal, axis and button events it is the
    // instance id that keys pads_.
    case SDL_CONTROLLERDEVICEADDED: OnPadAdded(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: OnPadRemoved(e.cdevice.which); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST: OnFocus(false); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: OnFocus(true); break;
        // The fallback that WindowHeight returns when SDL has no such window.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED: windowHeight_ = static_cast<float>(e.window.data2); break;
        default: break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND: OnFocus(false); break;
    case SDL_APP_DIDENTERFOREGROUND: OnFocus(true); break;
    default: break;
    }
}

float InputDevices::WindowHeight(uint32_t windowId) const {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (h > 0) return static_cast<float>(h);
        }
    }
    return windowHeight_;
}

void InputDevices::OnFocus(bool gained) {
    // Key-up events may go elsewhere while the window is unfocused, which would leave keys stuck
    // down.
    if (!gained) ReleaseEverything();
    // The system may drop relative mode while we are away; set it again on return.
    if (gained) appliedLock_ = CursorLockMode::None;
    if (options_.pauseAppOnFocusLoss) world_.application().SetPaused(!gained);
}

// Brings the keys held by the touch source in line with what the touch controls report now: if A
// was held and B is wanted, A is released and B pressed. Called after each finger event and layout
// change.
void InputDevices::SyncTouch() {
    std::vector<KeyCode> wanted = touch_.HeldKeys();
    std::vector<int> held;
    if (auto it = heldBy_.find(kTouch); it != heldBy_.end()) held.assign(it->second.begin(), it->second.end());
    for (int k : held)
        if (std::find(wanted.begin(), wanted.end(), static_cast<KeyCode>(k)) == wanted.end())
            Release(kTouch, static_cast<KeyCode>(k));
    for (KeyCode key : wanted) Press(kTouch, key);
    // mouseSensitivity is not applied here; the touch layout carries a look sensitivity of its
    // own.
    Vec2 look = touch_.TakeLookDelta();
    if (look.x != 0) world_.input().AddAxisDelta("Mouse X", look.x);
    if (look.y != 0) world_.input().AddAxisDelta("Mouse Y", look.y);
}

// An unusable part is blanked with a warning and the rest of the layout still applies, so one bad
// button does not cost the player the joystick.
void InputDevices::SetTouchLayout(TouchLayout layout) {
    Log& log = world_.log();
    auto check = [&log](TouchRect& rect, const std::string& what) {
        if (rect.IsUsable()) return;
        log.Warning("touch controls: " + what + " has no usable area " + Describe(rect) + "; it takes no fingers");
        rect = {};
    };
    check(layout.joystick, "the joystick");
    check(layout.lookArea, "the look area");
    for (TouchButton& b : layout.buttons) {
        check(b.rect, "button '" + b.name + "'");
        if (b.key == KeyCode::None) log.Warning("touch controls: button '" + b.name + "' has no key; it does nothing");
    }
    if (!std::isfinite(layout.lookSensitivity.x) || !std::isfinite(layout.lookSensitivity.y)) {
        log.Warning("touch controls: the look sensitivity is not a number; using the default");
        layout.lookSensitivity = TouchLayout{}.lookSensitivity;
    }
    touch_.SetLayout(std::move(layout));
    // Keys the touch controls no longer report under the new layout are released now, not at the
    // next finger event.
    SyncTouch();
}

// Starts from the default layout, so a scene without a "touch" section does not inherit the layout
// of the scene before it.
void InputDevices::ApplySceneTouchLayout() {
    TouchLayout layout;
    const DataValue& settings = world_.scenes().GetActiveSceneSettings();
    if (const DataValue* section = settings.IsObject() ? settings.Find("touch") : nullptr) {
        std::vector<std::string> errors;
        ReadContext ctx(errors);
        // Read into a separate value, so a read that fails halfway leaves the default layout
        // untouched.
        TouchLayout read;
        if (FieldCodec<TouchLayout>::Read(*section, read, ctx)) {
            layout = std::move(read);
        } else {
            std::string message = "touch controls: scene '" + world_.scenes().GetActiveScene().name +
                                  "' settings 'touch' cannot be used; keeping the default layout:";
            for (const std::string& e : errors) message += "\n  " + e;
            world_.log().Warning(message);
        }
    }
    SetTouchLayout(std::move(layout));
}

// ---- gamepads ---------------------------------------------------------------------------------

void InputDevices::OnPadAxis(int id, int axis, int16_t value) {
    // Creates the pad if the id is new, which lets hand-fed events work with no controller opened.
    Pad& pad = pads_[id];
    float v = AxisValue(value);
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: pad.left.x = v; break;
    case SDL_CONTROLLER_AXIS_LEFTY: pad.left.y = -v; break; // SDL's sticks grow downwards
    case SDL_CONTROLLER_AXIS_RIGHTX: pad.right.x = v; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: pad.right.y = -v; break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
        bool right = axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        (right ? pad.rightTrigger : pad.leftTrigger) = v;
        KeyCode key = right ? KeyCode::Mouse0 : KeyCode::Mouse1;
        // Axis events repeat as the trigger travels, and Press and Release ignore the repeats.
        // With a threshold of 0.5, raw 16384 presses and 16383 releases. The pad's id doubles as
        // the key source, so kKeyboard, kMouse and kTouch must differ from every pad id.
        if (v >= options_.triggerThreshold) Press(id, key);
        else Release(id, key);
        break;
    }
    default: break;
    }
}

void InputDevices::OnPadButton(int id, int button, bool down) {
    Pad& pad = pads_[id];
    switch (button) {
    // The D-pad is stored as movement for PollInput to add up and returns early, so it presses no
    // key.
    case SDL_CONTROLLER_BUTTON_DPAD_UP: pad.up = down; return;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: pad.down = down; return;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: pad.leftPad = down; return;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: pad.rightPad = down; return;
    default: break;
    }
    KeyCode key = KeyCodeFromGamepadButton(button);
    if (down) Press(id, key);
    else Release(id, key);
}

void InputDevices::OnPadAdded(int deviceIndex) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        world_.log().Warning(std::string("input: could not open gamepad: ") + SDL_GetError());
        return;
    }
    int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Pad& pad = pads_[id];
    if (pad.controller) { // already open (SDL reports pads present at start-up once more)
        // Opening a controller twice raises SDL's reference count, so this close gives back the
        // extra reference and the first handle stays valid.
        SDL_GameControllerClose(controller);
        return;
    }
    pad.controller = controller;
    const char* name = SDL_GameControllerName(controller);
    world_.log().Info(std::string("input: gamepad connected: ") + (name ? name : "unnamed"));
}

void InputDevices::OnPadRemoved(int id) {
    auto it = pads_.find(id);
    if (it == pads_.end()) return;
    // Done before the pad is forgotten: no further events would come to release the keys it holds.
    ReleaseSource(id);
    if (it->second.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.controller));
    pads_.erase(it);
}

// ---- per frame --------------------------------------------------------------------------------

Vec2 InputDevices::KeyboardMovement() const {
    auto held = [this](std::initializer_list<int> codes) {
        for (int c : codes)
            if (scancodes_.contains(c)) return true;
        return false;
    };
    // Opposite keys cancel out: D and A together give 0.
    float x = (held({SDL_SCANCODE_D, SDL_SCANCODE_RIGHT}) ? 1.0f : 0.0f) -
              (held({SDL_SCANCODE_A, SDL_SCANCODE_LEFT}) ? 1.0f : 0.0f);
    float y = (held({SDL_SCANCODE_W, SDL_SCANCODE_UP}) ? 1.0f : 0.0f) -
              (held({SDL_SCANCODE_S, SDL_SCANCODE_DOWN}) ? 1.0f : 0.0f);
    return {x, y};
}

void InputDevices::ApplyCursorLock() {
    CursorLockMode wanted = world_.input().cursorLockMode();
    // OnFocus sets appliedLock_ to None on return, so a Locked or Confined mode differs here and
    // is applied again.
    if (wanted == appliedLock_) return;
    // Recorded before the attempt, so a lock that fails warns once and not every frame.
    appliedLock_ = wanted;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // Locked: the pointer is hidden and only its motion counts, so looking never hits a screen edge.
    if (SDL_SetRelativeMouseMode(wanted == CursorLockMode::Locked ? SDL_TRUE : SDL_FALSE) != 0 &&
        wanted == CursorLockMode::Locked)
        world_.log().Warning(std::string("input: cursor lock unavailable: ") + SDL_GetError());
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window) window = SDL_GetMouseFocus();
    if (window) SDL_SetWindowGrab(window, wanted == CursorLockMode::Confined ? SDL_TRUE : SDL_FALSE);
}

void InputDevices::PollInput(World& world) {
    // Input::BeginFrame has already turned the presses so far into this frame's state, so a key
    // released from here on needs no tap to be noticed.
    downSinceFrame_.clear();
    ApplyCursorLock();
    Input& input = world.input();

    Vec2 movement = KeyboardMovement() + touch_.joystick();
    // Capped so that a long stall does not swing the camera far while the look stick is held.
    float dt = std::min(world.time().unscaledDeltaTime(), static_cast<float>(Time::kMaximumDeltaTime));
    for (const auto& [id, pad] : pads_) {
        movement = movement + ApplyDeadZone(pad.left, options_.gamepadDeadZone);
        movement = movement + Vec2{(pad.rightPad ? 1.0f : 0.0f) - (pad.leftPad ? 1.0f : 0.0f),
                                   (pad.up ? 1.0f : 0.0f) - (pad.down ? 1.0f : 0.0f)};
        // The stick gives a turning rate, so it is scaled by time: full tilt at a look speed of
        // 120 adds 2 in a frame of 1/60 second.
        Vec2 look = ApplyDeadZone(pad.right, options_.gamepadDeadZone) * (options_.gamepadLookSpeed * dt);
        // The pending deltas were already moved into this frame by BeginFrame; AddAxisDelta would
        // make the stick lag one frame behind.
        if (look.x != 0) input.AddAxisDeltaThisFrame("Mouse X", look.x);
        if (look.y != 0) input.AddAxisDeltaThisFrame("Mouse Y", look.y);
    }
    // Devices add up and each axis is limited separately: a held D plus a stick at 0.5 gives 1. A
    // diagonal may still be longer than 1.
    movement = {std::clamp(movement.x, -1.0f, 1.0f), std::clamp(movement.y, -1.0f, 1.0f)};
    // Written only on a change, so an axis value set by another feeder, such as a script, stays
    // while these devices are idle. The joystick below follows the same rule.
    if (movement != lastMovement_) {
        input.SetAxis("Horizontal", movement.x);
        input.SetAxis("Vertical", movement.y);
        lastMovement_ = movement;
    }
    if (touch_.joystick() != lastJoystick_) {
        input.SetJoystick(touch_.joystick());
        lastJoystick_ = touch_.joystick();
    }
}

} // namespace engine
