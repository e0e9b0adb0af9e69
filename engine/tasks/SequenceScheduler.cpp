#include "engine/tasks/SequenceScheduler.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

SequenceScheduler::~SequenceScheduler() {
    for (auto& s : sequences_) {
        if (s->root) s->root.destroy();
        s->root = {};
    }
}

SequenceHandle SequenceScheduler::Start(Component* owner, Sequence sequence) {
    auto handle = sequence.release();
    if (!handle) return {};
    auto state = std::make_shared<SequenceState>();
    state->scheduler = this;
    state->owner = owner;
    state->root = handle;
    state->leaf = handle;
    handle.promise().root = state.get();
    sequences_.push_back(state);
    Resume(*state);
    return SequenceHandle(state);
}

void SequenceScheduler::Resume(SequenceState& s) {
    s.running = true;
    s.leaf.resume();
    s.running = false;
    if (s.failed) {
        log_.Error("A timed sequence ended by an exception");
        s.done = true;
    }
    // Stopped from inside its own segment: the frame could not be destroyed while it ran.
    if (s.done || s.stopped) Destroy(s);
}

void SequenceScheduler::Destroy(SequenceState& s) {
    if (s.running) return; // finished by Resume once the segment returns
    if (s.root) {
        auto root = s.root;
        s.root = {};
        s.leaf = {};
        root.destroy();
    }
    s.wait = SequenceWait{};
}

void SequenceScheduler::Stop(const SequenceHandle& handle) {
    auto s = handle.state_.lock();
    if (!s || s->done || s->stopped) return;
    s->stopped = true;
    Destroy(*s);
}

void SequenceScheduler::StopAll(const Component* owner) {
    for (size_t i = 0; i < sequences_.size(); ++i) {
        SequenceState& s = *sequences_[i];
        if (s.owner == owner && !s.done && !s.stopped) {
            s.stopped = true;
            Destroy(s);
        }
    }
}

bool SequenceScheduler::TestCondition(SequenceState& s) {
    if (!s.wait.condition) return true;
    // The condition may stop this very sequence, which clears its wait: run it from a local so
    // the function is not destroyed while it runs, and put it back only if the wait still stands.
    std::function<bool()> condition = std::move(s.wait.condition);
    bool holds = condition();
    if (!s.done && !s.stopped && s.root) s.wait.condition = std::move(condition);
    return holds;
}

bool SequenceScheduler::IsDue(SequenceState& s) {
    const SequenceWait& w = s.wait;
    if (time_.frameCount() <= w.beginFrame) return false;
    switch (w.kind) {
    case SequenceWait::Kind::None:
    case SequenceWait::Kind::Frame: return true;
    case SequenceWait::Kind::ScaledTime: return Time::HasReached(time_.time(), w.until);
    case SequenceWait::Kind::RealTime: return Time::HasReached(time_.unscaledTime(), w.until);
    case SequenceWait::Kind::Until: return TestCondition(s);
    case SequenceWait::Kind::While: return !TestCondition(s);
    case SequenceWait::Kind::PhysicsStep: return false; // resumed by ResumeAfterPhysicsStep
    case SequenceWait::Kind::OtherSequence: {
        auto other = w.other.lock();
        return !other || other->done || other->stopped;
    }
    }
    return true;
}

bool SequenceScheduler::IsLive(const SequenceState& s) { return !s.done && !s.stopped && s.root; }

void SequenceScheduler::ResumeDue() {
    // Index loop: sequences started by a resumed one are appended and were begun this frame,
    // so they are not due yet. A wait's test may stop its own sequence: check again before resuming.
    for (size_t i = 0; i < sequences_.size(); ++i) {
        std::shared_ptr<SequenceState> s = sequences_[i];
        if (IsLive(*s) && IsDue(*s) && IsLive(*s)) Resume(*s);
    }
    // A sequence waiting for one that ended later in this pass resumes in this frame too, so the
    // frame does not depend on which of the two started first. Each resume begins a new wait
    // (not due before the next frame) or ends the waiter, so this settles.
    for (bool resumed = true; resumed;) {
        resumed = false;
        for (size_t i = 0; i < sequences_.size(); ++i) {
            std::shared_ptr<SequenceState> s = sequences_[i];
            if (!IsLive(*s) || s->wait.kind != SequenceWait::Kind::OtherSequence || !IsDue(*s)) continue;
            Resume(*s);
            resumed = true;
        }
    }
    Compact();
}

void SequenceScheduler::ResumeAfterPhysicsStep() {
    for (size_t i = 0; i < sequences_.size(); ++i) {
        std::shared_ptr<SequenceState> s = sequences_[i];
        if (!IsLive(*s)) continue;
        if (s->wait.kind == SequenceWait::Kind::PhysicsStep && time_.fixedStepCount() > s->wait.beginStep) Resume(*s);
    }
}

void SequenceScheduler::Compact() {
    std::erase_if(sequences_,
                  [](const std::shared_ptr<SequenceState>& s) { return (s->done || s->stopped) && !s->root; });
}

size_t SequenceScheduler::RunningCount() const {
    return static_cast<size_t>(
        std::count_if(sequences_.begin(), sequences_.end(), [](const auto& s) { return !s->done && !s->stopped; }));
}

void SequenceScheduler::Schedule(Component* owner, std::string name, double delay, std::function<void()> run) {
    calls_.push_back({owner, std::move(name), time_.time() + std::max(0.0, delay), time_.frameCount(), std::move(run)});
}

void SequenceScheduler::Cancel(const Component* owner, std::string_view name) {
    for (DelayedCall& c : calls_)
        if (c.owner == owner && (name.empty() || c.name == name)) c.cancelled = true;
}

bool SequenceScheduler::IsPending(const Component* owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const DelayedCall& c) {
        return !c.cancelled && c.owner == owner && (name.empty() || c.name == name);
    });
}

void SequenceScheduler::RunDueCalls() {
    // Earliest due first, equal times in scheduling order. One at a time, because a call may
    // schedule or cancel others; calls scheduled during this pass wait for a later frame.
    for (;;) {
        DelayedCall* next = nullptr;
        for (DelayedCall& c : calls_) {
            if (c.cancelled || time_.frameCount() <= c.beginFrame || !Time::HasReached(time_.time(), c.due)) continue;
            if (!next || c.due < next->due) next = &c;
        }
        if (!next) break;
        next->cancelled = true;
        std::function<void()> run = std::move(next->run);
        run();
    }
    std::erase_if(calls_, [](const DelayedCall& c) { return c.cancelled; });
}

} // namespace engine
