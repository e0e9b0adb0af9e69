#pragma once
// A test component for scenario scripts: fields of every common kind, operations with and
// without an argument, and an Update that reads input the way player code does.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <string>
#include <vector>

namespace engine::testing {

class ScenarioProbe : public Component {
public:
    int counter = 0;
    float speed = 1;
    std::string label = "idle";
    Vec3 offset;
    std::vector<int> history;
    // What Update saw of the jump key (Space) and the "Horizontal" axis.
    int heldFrames = 0;
    int presses = 0;
    int releases = 0;
    float lastAxis = 0;
    // Whole seconds of scaled time, counted by a timed sequence.
    int ticks = 0;

    static void Reflect(TypeBuilder<ScenarioProbe>& t) {
        t.Field("counter", &ScenarioProbe::counter)
            .Field("speed", &ScenarioProbe::speed)
            .Field("label", &ScenarioProbe::label)
            .Field("offset", &ScenarioProbe::offset)
            .Field("history", &ScenarioProbe::history)
            .Field("heldFrames", &ScenarioProbe::heldFrames)
            .Field("presses", &ScenarioProbe::presses)
            .Field("releases", &ScenarioProbe::releases)
            .Field("lastAxis", &ScenarioProbe::lastAxis)
            .Field("ticks", &ScenarioProbe::ticks)
            .Operation("Increment", &ScenarioProbe::Increment)
            .Operation("Add", &ScenarioProbe::Add)
            .Operation("SetLabel", &ScenarioProbe::SetLabel)
            .Operation("Shout", &ScenarioProbe::Shout);
    }

    void Increment() { Add(1); }
    void Add(int amount) {
        counter += amount;
        history.push_back(counter);
    }
    void SetLabel(const std::string& text) { label = text; }
    void Shout() { world().log().Error("probe '" + name() + "' shouts"); }

protected:
    void Start() override {
        world().log().Info("probe '" + name() + "' started");
        StartSequence(CountSeconds());
    }

    void Update() override {
        Input& input = world().input();
        lastAxis = input.GetAxis("Horizontal");
        transform().Translate(Vec3{lastAxis * speed * world().time().deltaTime(), 0, 0});
        if (input.GetKey(KeyCode::Space)) ++heldFrames;
        if (input.GetKeyDown(KeyCode::Space)) ++presses;
        if (input.GetKeyUp(KeyCode::Space)) ++releases;
    }

private:
    Sequence CountSeconds() {
        while (true) {
            co_await WaitSeconds(1);
            ++ticks;
            world().log().Info("probe '" + name() + "' tick " + std::to_string(ticks));
        }
    }
};

} // namespace engine::testing
