#pragma once
// Runs the world's timed sequences and delayed calls in a stable order (start order).
// Every wait rule lives here, so scaled, real, frame and physics-step waits are one mechanism.

#include "engine/tasks/Sequence.h"

#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class Log;
class Time;

struct SequenceWait {
    enum class Kind { None, Frame, ScaledTime, RealTime, Until, While, PhysicsStep, OtherSequence };
    Kind kind = Kind::None;
    int64_t beginFrame = 0;
    int64_t beginStep = 0;
    double until = 0;
    std::function<bool()> condition;
    std::weak_ptr<SequenceState> other;
};

struct SequenceState {
    SequenceScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    std::coroutine_handle<Sequence::promise_type> root;
    std::coroutine_handle<Sequence::promise_type> leaf; // innermost frame, where it waits
    SequenceWait wait;
    bool done = false;
    bool stopped = false;
    bool running = false;
    bool failed = false; // ended by an exception
};

class SequenceScheduler {
public:
    SequenceScheduler(const Time& time, Log& log) : time_(time), log_(log) {}
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    const Time& time() const { return time_; }

    // Runs the first segment now. The owner may be null for sequences owned by the world itself.
    SequenceHandle Start(Component* owner, Sequence sequence);
    void Stop(const SequenceHandle& handle);
    void StopAll(const Component* owner);

    // Resumes every sequence whose wait is over; the frame loop calls this once per frame.
    void ResumeDue();
    // Resumes sequences waiting for the physics step that has just run.
    void ResumeAfterPhysicsStep();

    // Delayed calls: `run` after `delay` scaled seconds, keyed by owner and name.
    void Schedule(Component* owner, std::string name, double delay, std::function<void()> run);
    void Cancel(const Component* owner, std::string_view name); // empty name: all of the owner's
    bool IsPending(const Component* owner, std::string_view name) const;
    void RunDueCalls();

    size_t RunningCount() const;

private:
    struct DelayedCall {
        Component* owner;
        std::string name;
        double due;
        int64_t beginFrame;
        std::function<void()> run;
        bool cancelled = false;
    };

    static bool IsLive(const SequenceState& s);
    bool IsDue(SequenceState& s);
    bool TestCondition(SequenceState& s);
    void Resume(SequenceState& s);
    void Destroy(SequenceState& s);
    void Compact();

    const Time& time_;
    Log& log_;
    std::vector<std::shared_ptr<SequenceState>> sequences_;
    std::vector<DelayedCall> calls_;
};

} // namespace engine
