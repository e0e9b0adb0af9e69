#pragma once
// What game code reads: named axes and key states by key code. Feeders (keyboard and mouse,
// touch controls, the scenario console) write the wanted state; the frame's first phase turns
// it into this frame's held / pressed / released states, so every reader sees the same frame.

#include "engine/core/Math.h"
#include "engine/core/WorldService.h"
#include "engine/input/KeyCode.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace engine {

enum class CursorLockMode { None, Locked, Confined };

class Input : public WorldService {
public:
    // ---- reading (game code) ----
    float GetAxis(std::string_view name) const;
    // A press the interface consumed reads as not pressed, not held and not released.
    bool GetKey(KeyCode key) const { return Visible(held_, key); }
    bool GetKeyDown(KeyCode key) const { return Visible(pressed_, key); }
    bool GetKeyUp(KeyCode key) const { return Visible(released_, key); }
    // The states with consumed presses included, for the interface that consumed them.
    bool GetKeyIgnoringConsumed(KeyCode key) const { return held_.contains(static_cast<int>(key)); }
    bool GetKeyDownIgnoringConsumed(KeyCode key) const { return pressed_.contains(static_cast<int>(key)); }
    bool GetKeyUpIgnoringConsumed(KeyCode key) const { return released_.contains(static_cast<int>(key)); }
    bool IsKeyPressConsumed(KeyCode key) const { return consumed_.contains(static_cast<int>(key)); }
    CursorLockMode cursorLockMode() const { return cursorLock_; }
    void SetCursorLockMode(CursorLockMode mode) { cursorLock_ = mode; }
    // The on-screen joystick's vector (inside the unit circle; +y is forward), for game code that
    // moves by the stick itself rather than by the movement axes.
    Vec2 GetJoystick() const { return joystick_; }
    // The pointer in window coordinates, origin at the bottom-left corner.
    Vec2 mousePosition() const { return mousePosition_; }

    // ---- feeding (drivers, controls, scripts) ----
    // Axis values stay until changed; per-frame deltas ("Mouse X") are fed again each frame.
    // "Horizontal" and "Vertical" are held to -1..1; a non-finite value reads as 0.
    void SetAxis(std::string_view name, float value);
    // Accumulates a per-frame delta that is cleared after the frame reads it; non-finite ones are dropped.
    void AddAxisDelta(std::string_view name, float delta);
    void SetKeyHeld(KeyCode key, bool held);
    // A press and release between two frames still counts as pressed and released once.
    void TapKey(KeyCode key);
    // For feeders that sample once per frame after the frame began (a gamepad's look stick): the
    // delta counts in the current frame instead of the next.
    void AddAxisDeltaThisFrame(std::string_view name, float delta);
    // Longer vectors are shortened to length 1; a non-finite one reads as zero.
    void SetJoystick(Vec2 vector);
    void SetMousePosition(Vec2 position) { mousePosition_ = position; }

    // The interface took the current press of `key` (a click on a button): game code does not see
    // it, pressed or held, up to and including the frame it is released. Does nothing when the key
    // is not held this frame.
    void ConsumeKeyPress(KeyCode key);

    // First phase of each frame.
    void BeginFrame() override;

    // ---- the interface's claim on fingers ----
    // Whether the interface takes a press at `point` (normalised screen coordinates, 0..1, origin
    // bottom-left, as the touch controls use). The touch controls ask once when a finger comes
    // down: a finger the interface takes is never the joystick's, the look area's or a button's.
    // The interface installs the test, so input needs to know nothing about it.
    using InterfacePressTest = std::function<bool(Vec2 point)>;
    // Replaces the test `owner` added before; an empty test removes it.
    void AddInterfacePressTest(const void* owner, InterfacePressTest test);
    void RemoveInterfacePressTest(const void* owner);
    // True when any installed test says so; false with none.
    bool InterfaceTakesPress(Vec2 point) const;

private:
    bool Visible(const std::unordered_set<int>& states, KeyCode key) const {
        int k = static_cast<int>(key);
        return states.contains(k) && !consumed_.contains(k);
    }

    std::unordered_map<std::string, float> axes_;
    std::unordered_map<std::string, float> pendingDeltas_;
    std::unordered_map<std::string, float> frameDeltas_;
    std::unordered_set<int> wanted_;
    std::unordered_set<int> taps_;
    std::unordered_set<int> held_;
    std::unordered_set<int> pressed_;
    std::unordered_set<int> released_;
    std::unordered_set<int> consumed_; // held keys whose press the interface took
    CursorLockMode cursorLock_ = CursorLockMode::None;
    Vec2 joystick_;
    Vec2 mousePosition_;
    std::vector<std::pair<const void*, InterfacePressTest>> interfaceTests_;
};

} // namespace engine
