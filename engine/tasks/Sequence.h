#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the world once per frame.
//
//   Sequence Door::Swing() {
//       co_await WaitSeconds(0.5f);          // scaled game time
//       co_await Fade(true, 0.3f);            // another sequence, run to its end as a nested step
//       co_await WaitUntil([this] { return open; });
//   }
//   SequenceHandle h = StartSequence(Swing());   // the first segment runs right here
//
// A wait begun in a frame whose time is t ends in the first later frame whose time is >= t + d.

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class Component;
class SequenceScheduler;
struct SequenceState;

class Sequence {
public:
    struct promise_type {
        SequenceState* root = nullptr;
        std::coroutine_handle<promise_type> parent;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    // Awaiting a sequence runs it as a nested step: it starts at once and the caller goes on
    // right after it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> caller) noexcept;
    void await_resume() const noexcept {}

private:
    friend class SequenceScheduler;
    explicit Sequence(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }
    std::coroutine_handle<promise_type> handle_;
};

// Weak handle to a started sequence; reads as not running once it ended or was stopped.
class SequenceHandle {
public:
    SequenceHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    void Reset() { state_.reset(); }
    bool operator==(const SequenceHandle& o) const {
        return !state_.owner_before(o.state_) && !o.state_.owner_before(state_);
    }

private:
    friend class SequenceScheduler;
    friend struct WaitForSequence;
    explicit SequenceHandle(std::weak_ptr<SequenceState> s) : state_(std::move(s)) {}
    std::weak_ptr<SequenceState> state_;
};

// ---- Waits --------------------------------------------------------------------------------------

struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};

// One frame.
struct WaitFrame : WaitBase {
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

// Seconds of scaled game time; never ends while the time scale is 0.
struct WaitSeconds : WaitBase {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

// Seconds of real time, whatever the time scale.
struct WaitRealSeconds : WaitBase {
    explicit WaitRealSeconds(double s) : seconds(s) {}
    double seconds;
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

// Until the condition holds; tested once per frame, first in the next frame.
struct WaitUntil : WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

struct WaitWhile : WaitBase {
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

// Until right after the next physics step.
struct WaitPhysicsStep : WaitBase {
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

// Until another started sequence has ended: resumes in the frame it ends (or the next frame if it
// ended in the frame this wait began).
struct WaitForSequence : WaitBase {
    explicit WaitForSequence(SequenceHandle h) : other(std::move(h)) {}
    SequenceHandle other;
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
};

} // namespace engine
