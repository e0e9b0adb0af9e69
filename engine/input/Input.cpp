#include "engine/input/Input.h"

#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

Input& World::input() {
    if (Input* input = input_.get()) return *input;
    return input_.Put(std::make_unique<Input>());
}

float Input::GetAxis(std::string_view name) const {
    std::string key(name);
    float value = 0;
    if (auto it = axes_.find(key); it != axes_.end()) value = it->second;
    if (auto it = frameDeltas_.find(key); it != frameDeltas_.end()) value += it->second;
    return value;
}

void Input::SetAxis(std::string_view name, float value) {
    // A bad feeder value must not reach movement code; the movement axes are -1..1 by contract,
    // whatever a feeder (a script, two summed devices) hands in.
    if (!std::isfinite(value)) value = 0;
    if (name == "Horizontal" || name == "Vertical") value = std::clamp(value, -1.0f, 1.0f);
    axes_[std::string(name)] = value;
}

void Input::AddAxisDelta(std::string_view name, float delta) {
    if (!std::isfinite(delta)) return; // one bad delta would poison the frame's sum
    pendingDeltas_[std::string(name)] += delta;
}

void Input::AddAxisDeltaThisFrame(std::string_view name, float delta) {
    if (!std::isfinite(delta)) return;
    frameDeltas_[std::string(name)] += delta;
}

void Input::SetJoystick(Vec2 vector) {
    if (!std::isfinite(vector.x) || !std::isfinite(vector.y)) vector = {};
    float length = vector.Length();
    joystick_ = length > 1 ? vector * (1 / length) : vector;
}

void Input::SetKeyHeld(KeyCode key, bool held) {
    if (held) wanted_.insert(static_cast<int>(key));
    else wanted_.erase(static_cast<int>(key));
}

void Input::TapKey(KeyCode key) { taps_.insert(static_cast<int>(key)); }

void Input::ConsumeKeyPress(KeyCode key) {
    int k = static_cast<int>(key);
    if (held_.contains(k)) consumed_.insert(k);
}

void Input::BeginFrame() {
    // A consumed press ends with the frame that showed its release; the next press is the game's again.
    std::erase_if(consumed_, [this](int k) { return !held_.contains(k); });
    pressed_.clear();
    released_.clear();
    for (int k : wanted_)
        if (!held_.contains(k)) pressed_.insert(k);
    for (int k : held_)
        if (!wanted_.contains(k)) released_.insert(k);
    held_ = wanted_;
    // A tap is pressed this frame and released the next.
    for (int k : taps_) {
        if (!held_.contains(k)) {
            pressed_.insert(k);
            held_.insert(k);
        }
    }
    taps_.clear();
    frameDeltas_ = std::move(pendingDeltas_);
    pendingDeltas_.clear();
}

void Input::AddInterfacePressTest(const void* owner, InterfacePressTest test) {
    RemoveInterfacePressTest(owner);
    if (test) interfaceTests_.emplace_back(owner, std::move(test));
}

void Input::RemoveInterfacePressTest(const void* owner) {
    std::erase_if(interfaceTests_, [owner](const auto& entry) { return entry.first == owner; });
}

bool Input::InterfaceTakesPress(Vec2 point) const {
    for (const auto& [owner, test] : interfaceTests_)
        if (test(point)) return true;
    return false;
}

} // namespace engine
