/*
 * Turns lifecycle callbacks into lines in the log of the TestWorld whose world the component lives
 * in; each line goes through Note, which looks that log up by world on every call.
 */
#include "support/Recorder.h"

#include "engine/core/GameObject.h"
#include "support/TestWorld.h"

namespace engine::testing {

std::string Recorder::Label() const { return label.empty() ? gameObject().name() : label; }

void Recorder::Note(std::string_view what) {
    TestWorld::RecordsOf(world()).push_back(Label() + "." + std::string(what));
}

void Recorder::Ping() {
    ++pings;
    Note("Ping");
}

// Turning recordFrameSteps off silences only the line: an Update then writes nothing but still
// runs its action, while Awake or OnDestroy is written either way.
void Recorder::Record(Step step, std::string_view name) {
    bool frameStep = step == Step::FixedUpdate || step == Step::Update || step == Step::LateUpdate;
    if (!frameStep || recordFrameSteps) Note(name);
    // A copy: the action may replace itself.
    if (auto action = actions_[static_cast<size_t>(step)]) action(*this);
}

void Recorder::Reflect(TypeBuilder<Recorder>& t) {
    t.Field("label", &Recorder::label)
        .Field("recordFrameSteps", &Recorder::recordFrameSteps)
        .Field("pings", &Recorder::pings)
        .Operation("Ping", &Recorder::Ping);
}

void Recorder::Register() { TypeRegistry::Instance().Register<Recorder>("TestRecorder"); }

} // namespace engine::testing
