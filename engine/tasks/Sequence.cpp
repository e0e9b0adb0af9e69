/*
 * Moves control between nested coroutines and records what each wait needs. Awaiting a child links
 * it to its caller and enters it; when the child ends, control passes back to that caller. The
 * frames of one chain share a SequenceState, whose leaf is the frame the scheduler resumes next.
 * SequenceScheduler::Start must set the root pointer before the body runs, since every wait
 * dereferences it.
 */
#include "engine/tasks/Sequence.h"

#include "engine/core/Time.h"
#include "engine/tasks/SequenceScheduler.h"

#include <cmath>

namespace engine {

// Returning the parent's handle resumes it without growing the stack. The outermost frame marks
// the state done instead, and the no-op handle gives control back to SequenceScheduler::Resume,
// which then destroys the frame.
std::coroutine_handle<>
Sequence::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.parent) {
        p.root->leaf = p.parent;
        return p.parent;
    }
    if (p.root) p.root->done = true;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    if (root) root->failed = true;
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

// Destroying a frame also destroys the Sequence objects held in it, so nested frames go with their
// parent.
Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Sequence::await_suspend(std::coroutine_handle<promise_type> caller) noexcept {
    promise_type& child = handle_.promise();
    child.root = caller.promise().root;
    child.parent = caller;
    if (child.root) child.root->leaf = handle_;
    return handle_;
}

bool SequenceHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->done && !s->stopped;
}

namespace {
SequenceState& Root(std::coroutine_handle<Sequence::promise_type> h) { return *h.promise().root; }

// A negative or non-finite wait is a mistake in the caller; it waits one frame rather than forever.
double SafeSeconds(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

// Clears the previous wait, so callers must set their deadline or condition after this call. The
// stored frame keeps IsDue false until a later one: begun in frame 10, due in 11 at the earliest.
void Begin(std::coroutine_handle<Sequence::promise_type> h, SequenceWait::Kind kind) {
    SequenceState& s = Root(h);
    s.leaf = h;
    s.wait = SequenceWait{};
    s.wait.kind = kind;
    s.wait.beginFrame = s.scheduler->time().frameCount();
    s.wait.beginStep = s.scheduler->time().fixedStepCount();
}
} // namespace

void WaitFrame::await_suspend(std::coroutine_handle<Sequence::promise_type> h) { Begin(h, SequenceWait::Kind::Frame); }

void WaitSeconds::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Begin(h, SequenceWait::Kind::ScaledTime);
    SequenceState& s = Root(h);
    s.wait.until = s.scheduler->time().time() + SafeSeconds(seconds);
}

void WaitRealSeconds::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Begin(h, SequenceWait::Kind::RealTime);
    SequenceState& s = Root(h);
    s.wait.until = s.scheduler->time().unscaledTime() + SafeSeconds(seconds);
}

void WaitUntil::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Begin(h, SequenceWait::Kind::Until);
    Root(h).wait.condition = std::move(condition);
}

void WaitWhile::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Begin(h, SequenceWait::Kind::While);
    Root(h).wait.condition = std::move(condition);
}

void WaitPhysicsStep::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Begin(h, SequenceWait::Kind::PhysicsStep);
}

void WaitForSequence::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
    Begin(h, SequenceWait::Kind::OtherSequence);
    // Held weakly: an empty or expired handle counts as ended, so the wait is over in the next
    // frame.
    Root(h).wait.other = other.state_;
}

} // namespace engine
