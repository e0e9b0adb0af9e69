#pragma once
// The on-screen controls' logic, free of any window: fingers come down, move and lift in
// normalised screen coordinates (origin bottom-left), and each finger belongs to the control it
// came down on until it lifts, wherever it slides. Out come the joystick vector, the keys the
// buttons hold and the look movement of the look area. A finger that came down on the interface
// (a button of the game's menus or HUD) belongs to no control for its whole life.

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"
#include "engine/input/TouchLayout.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class TouchControls {
public:
    // Interface: the finger came down on an interface element that took it.
    enum class Control { None, Joystick, LookArea, Button, Interface };
    struct Owner {
        Control control = Control::None;
        int button = -1; // index into the layout's buttons when control is Button
        bool operator==(const Owner&) const = default;
    };

    // Lifts every finger first, so no key stays held by a button that moved or vanished.
    void SetLayout(TouchLayout layout);
    const TouchLayout& layout() const { return layout_; }

    void FingerDown(int64_t finger, Vec2 position);
    // A finger that came down on the interface: known until it lifts, but it drives nothing.
    void FingerDownOnInterface(int64_t finger, Vec2 position);
    void FingerMove(int64_t finger, Vec2 position);
    void FingerUp(int64_t finger, Vec2 position);
    void LiftAll();

    // (0, 0) when no finger holds the stick; never longer than 1.
    Vec2 joystick() const { return joystick_; }
    // Keys held by buttons right now, each once.
    std::vector<KeyCode> HeldKeys() const;
    // Look movement ("Mouse X", "Mouse Y") gathered since the last call.
    Vec2 TakeLookDelta();
    Owner OwnerOf(int64_t finger) const;
    int fingerCount() const { return static_cast<int>(fingers_.size()); }

    // The stick vector for a finger at `position` with the stick centred at `center` on `base`.
    static Vec2 StickVector(const TouchRect& base, Vec2 center, Vec2 position);

private:
    struct Finger {
        Owner owner;
        Vec2 last;
    };
    void UpdateJoystick(Vec2 position);

    TouchLayout layout_;
    std::unordered_map<int64_t, Finger> fingers_;
    bool joystickHeld_ = false;
    Vec2 joystickCenter_;
    Vec2 joystick_;
    Vec2 lookDelta_;
};

} // namespace engine
