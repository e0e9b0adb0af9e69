/*
 * Turns building calls into start times on the sequence's record and hands the steps to the
 * manager; when the handle finds no record, a call does nothing but still returns the sequence, so
 * chains go on.
 */
#include "engine/tween/TweenSequence.h"

#include "engine/tween/TweenManager.h"

#include <cmath>
#include <string>

namespace engine {

namespace {

// A time inside the sequence: 0 or more; anything else is logged and read as 0.
double CheckedTime(TweenManager& m, double seconds, const char* what) {
    // NaN and infinity fail this test too, so no such argument reaches the timeline.
    if (std::isfinite(seconds) && seconds >= 0) return seconds;
    m.log().Warning(std::string("Tweens: ") + what + " must be 0 or more seconds, got " + std::to_string(seconds) +
                    "; using 0");
    return 0;
}

} // namespace

TweenSequence& TweenSequence::Append(const TweenHandle& tween) {
    TweenManager* m = nullptr;
    if (TweenRecord* s = Record(&m)) m->AddStep(*s, s->duration, tween);
    return *this;
}

TweenSequence& TweenSequence::Join(const TweenHandle& tween) {
    TweenManager* m = nullptr;
    // An interval leaves lastInsertAt alone: with a 1 s tween at 0, then a 0.2 s interval, Join
    // starts at 0 but Append at 1.2.
    if (TweenRecord* s = Record(&m)) m->AddStep(*s, s->lastInsertAt, tween);
    return *this;
}

TweenSequence& TweenSequence::Insert(float atTime, const TweenHandle& tween) {
    TweenManager* m = nullptr;
    if (TweenRecord* s = Record(&m)) m->AddStep(*s, CheckedTime(*m, atTime, "an insert time"), tween);
    return *this;
}

TweenSequence& TweenSequence::AppendInterval(float seconds) {
    TweenManager* m = nullptr;
    TweenRecord* s = Record(&m);
    // An interval is only added length, not a step, so the check is made here before the duration
    // changes.
    if (!s || !m->CanAddSteps(*s)) return *this;
    s->duration += CheckedTime(*m, seconds, "an interval");
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(std::function<void()> callback) {
    TweenManager* m = nullptr;
    if (TweenRecord* s = Record(&m)) m->AddCallback(*s, s->duration, std::move(callback));
    return *this;
}

TweenSequence& TweenSequence::InsertCallback(float atTime, std::function<void()> callback) {
    TweenManager* m = nullptr;
    if (TweenRecord* s = Record(&m))
        m->AddCallback(*s, CheckedTime(*m, atTime, "a callback time"), std::move(callback));
    return *this;
}

} // namespace engine
