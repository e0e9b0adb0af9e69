/*
 * Tracks each finger from touch to lift and turns it into stick, key or look input. FingerDown
 * picks the owning control once, and later moves and the lift act on that stored owner rather than
 * testing the rectangles again. The stick vector and held keys reflect the current fingers, while
 * look movement accumulates until TakeLookDelta collects it.
 */
#include "engine/input/TouchControls.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool TouchRect::IsUsable() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height) && width > 0 &&
           height > 0;
}

void TouchControls::SetLayout(TouchLayout layout) {
    // Finger owners hold indices into the old button list, so they must go before it is replaced,
    // or HeldKeys could index past the new one.
    LiftAll();
    layout_ = std::move(layout);
}

Vec2 TouchControls::StickVector(const TouchRect& base, Vec2 center, Vec2 position) {
    float halfW = base.width * 0.5f, halfH = base.height * 0.5f;
    // Written as a negated comparison so that NaN sizes are rejected along with zero and negative
    // ones.
    if (!(halfW > 0) || !(halfH > 0)) return {};
    Vec2 v{(position.x - center.x) / halfW, (position.y - center.y) / halfH};
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
    float length = v.Length();
    // With a base 0.22 wide, a finger 0.055 right of centre gives (0.5, 0); one 0.22 right gives
    // (2, 0), shortened to (1, 0).
    return length > 1 ? v * (1 / length) : v;
}

void TouchControls::FingerDown(int64_t finger, Vec2 position) {
    // A repeated down for a finger still known means we missed its lift: start it afresh.
    if (fingers_.contains(finger)) FingerUp(finger, position);
    Finger f;
    f.last = position;
    if (layout_.enabled) {
        for (size_t i = 0; i < layout_.buttons.size(); ++i) {
            const TouchButton& b = layout_.buttons[i];
            if (b.key != KeyCode::None && b.rect.IsUsable() && b.rect.Contains(position)) {
                f.owner = {Control::Button, static_cast<int>(i)};
                break;
            }
        }
        // Only one finger can hold the stick; a second one on the base falls through to the look
        // area test.
        if (f.owner.control == Control::None && !joystickHeld_ && layout_.joystick.IsUsable() &&
            layout_.joystick.Contains(position)) {
            f.owner = {Control::Joystick, -1};
            joystickHeld_ = true;
            // Must be set before UpdateJoystick reads it. A floating stick therefore starts at (0,
            // 0) wherever the finger lands.
            joystickCenter_ = layout_.floatingJoystick ? position : layout_.joystick.Center();
            UpdateJoystick(position);
        }
        if (f.owner.control == Control::None && layout_.lookArea.IsUsable() && layout_.lookArea.Contains(position))
            f.owner = {Control::LookArea, -1};
    }
    // Stored even without an owner, so sliding onto a control later does not activate it.
    fingers_[finger] = f;
}

void TouchControls::FingerDownOnInterface(int64_t finger, Vec2 position) {
    if (fingers_.contains(finger)) FingerUp(finger, position);
    fingers_[finger] = {{Control::Interface, -1}, position};
}

void TouchControls::FingerMove(int64_t finger, Vec2 position) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    Finger& f = it->second;
    switch (f.owner.control) {
    case Control::Joystick: UpdateJoystick(position); break;
    case Control::LookArea: {
        Vec2 d = position - f.last;
        if (std::isfinite(d.x) && std::isfinite(d.y))
            lookDelta_ = lookDelta_ + Vec2{d.x * layout_.lookSensitivity.x, d.y * layout_.lookSensitivity.y};
        break;
    }
    default: break;
    }
    f.last = position;
}

void TouchControls::FingerUp(int64_t finger, Vec2 position) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    // Counts the travel between the last move and the lift, which would otherwise be lost.
    if (it->second.owner.control == Control::LookArea) FingerMove(finger, position);
    if (it->second.owner.control == Control::Joystick) {
        joystickHeld_ = false;
        joystick_ = {};
    }
    fingers_.erase(finger);
}

void TouchControls::LiftAll() {
    fingers_.clear();
    joystickHeld_ = false;
    joystick_ = {};
    // Uncollected look movement is dropped here, whereas a single FingerUp leaves it for the next
    // TakeLookDelta.
    lookDelta_ = {};
}

std::vector<KeyCode> TouchControls::HeldKeys() const {
    std::vector<KeyCode> keys;
    for (const auto& [id, f] : fingers_) {
        if (f.owner.control != Control::Button) continue;
        KeyCode key = layout_.buttons[static_cast<size_t>(f.owner.button)].key;
        // Two fingers on one button, or two buttons bound to the same key, still yield one entry.
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    return keys;
}

Vec2 TouchControls::TakeLookDelta() {
    Vec2 d = lookDelta_;
    lookDelta_ = {};
    return d;
}

TouchControls::Owner TouchControls::OwnerOf(int64_t finger) const {
    auto it = fingers_.find(finger);
    return it == fingers_.end() ? Owner{} : it->second.owner;
}

void TouchControls::UpdateJoystick(Vec2 position) {
    joystick_ = StickVector(layout_.joystick, joystickCenter_, position);
}

} // namespace engine
