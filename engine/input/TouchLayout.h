#pragma once
// Where the on-screen controls sit: a joystick, a look area and buttons bound to key codes, as
// rectangles in normalised screen coordinates (0..1, origin at the bottom-left corner, +y up).
// Plain data: the touch controls read it, the interface toolkit draws it, a scene may carry it.

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/input/KeyCode.h"

#include <string>
#include <vector>

namespace engine {

struct TouchRect {
    float x = 0, y = 0, width = 0, height = 0;

    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // A rectangle with no area (or a non-finite corner) takes no fingers.
    bool IsUsable() const;

    static void Reflect(TypeBuilder<TouchRect>& t) {
        t.Field("x", &TouchRect::x)
            .Field("y", &TouchRect::y)
            .Field("width", &TouchRect::width)
            .Field("height", &TouchRect::height);
    }
};

struct TouchButton {
    std::string name; // lets the interface toolkit find it to draw or to bind an operation
    TouchRect rect;
    KeyCode key = KeyCode::None;

    static void Reflect(TypeBuilder<TouchButton>& t) {
        t.Field("name", &TouchButton::name).Field("rect", &TouchButton::rect).Field("key", &TouchButton::key);
    }
};

struct TouchLayout {
    bool enabled = true;
    // The stick's base: a finger at its centre is (0, 0), at its edge full deflection.
    TouchRect joystick{0.04f, 0.06f, 0.22f, 0.38f};
    // When set, the stick's centre is where the finger came down (inside the base) instead of
    // the base's centre.
    bool floatingJoystick = false;
    TouchRect lookArea{0.5f, 0.0f, 0.5f, 1.0f};
    // "Mouse X" / "Mouse Y" per full screen width / height of finger travel.
    Vec2 lookSensitivity{90.0f, 50.0f};
    // Checked before the joystick and the look area, in order; the first that contains a finger wins.
    std::vector<TouchButton> buttons{
        {"Jump", {0.86f, 0.08f, 0.11f, 0.18f}, KeyCode::Space},
        {"Crouch", {0.86f, 0.30f, 0.11f, 0.18f}, KeyCode::LeftControl},
        {"Sprint", {0.73f, 0.08f, 0.11f, 0.18f}, KeyCode::LeftShift},
    };

    static void Reflect(TypeBuilder<TouchLayout>& t) {
        t.Field("enabled", &TouchLayout::enabled)
            .Field("joystick", &TouchLayout::joystick)
            .Field("floatingJoystick", &TouchLayout::floatingJoystick)
            .Field("lookArea", &TouchLayout::lookArea)
            .Field("lookSensitivity", &TouchLayout::lookSensitivity)
            .Field("buttons", &TouchLayout::buttons);
    }
};

} // namespace engine
