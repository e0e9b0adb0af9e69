#pragma once
// A test component that appends "Name.Step" to its world's record log for every lifecycle step
// (Name is its label, or its object's name), and can run a test's action inside any step.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace engine::testing {

enum class Step { Awake, OnEnable, Start, FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy };

class Recorder : public Component {
public:
    Recorder() = default;
    explicit Recorder(std::string label_) : label(std::move(label_)) {}

    std::string label;
    bool recordFrameSteps = true; // FixedUpdate, Update and LateUpdate lines
    int pings = 0;

    // Reflected operation for delayed calls: writes "Name.Ping".
    void Ping();
    // Writes "Name.<what>".
    void Note(std::string_view what);
    std::string Label() const;

    // Runs `action` right after the step's line is written, every time the step runs.
    void On(Step step, std::function<void(Recorder&)> action) {
        actions_[static_cast<size_t>(step)] = std::move(action);
    }

    static void Reflect(TypeBuilder<Recorder>& t);
    static void Register();

protected:
    void Awake() override { Record(Step::Awake, "Awake"); }
    void OnEnable() override { Record(Step::OnEnable, "OnEnable"); }
    void Start() override { Record(Step::Start, "Start"); }
    void FixedUpdate() override { Record(Step::FixedUpdate, "FixedUpdate"); }
    void Update() override { Record(Step::Update, "Update"); }
    void LateUpdate() override { Record(Step::LateUpdate, "LateUpdate"); }
    void OnDisable() override { Record(Step::OnDisable, "OnDisable"); }
    void OnDestroy() override { Record(Step::OnDestroy, "OnDestroy"); }

private:
    void Record(Step step, std::string_view name);
    std::array<std::function<void(Recorder&)>, 8> actions_;
};

} // namespace engine::testing
