/*
 * Looks up the tween's record on each call and reads or changes it there; a handle holds no tween
 * state of its own. Queries fall back to false or 0 when the record is gone, and settings do
 * nothing once the tween is no longer alive. Changes that would upset a sequence's timing or come
 * too late are refused with a warning, while unusable values are replaced by a working default.
 */
#include "engine/tween/Tween.h"

#include "engine/tween/TweenManager.h"

#include <cmath>
#include <limits>
#include <string>

namespace engine {

// The pointers handed back are not kept alive by anything, so use them at once and do not store
// them. `manager` is filled in even when the slot has moved on to another generation and the
// result is null.
TweenRecord* TweenHandle::Record(TweenManager** manager) const {
    std::shared_ptr<TweenManager> m = manager_.lock();
    if (!m) return nullptr;
    if (manager) *manager = m.get();
    return m->Find(slot_, generation_);
}

bool TweenHandle::IsActive() const {
    // A finished or killed record can still be found until the manager compacts, so `alive` has to
    // be tested too.
    const TweenRecord* r = Record();
    return r && r->alive;
}

bool TweenHandle::IsPlaying() const {
    const TweenRecord* r = Record();
    return r && r->alive && !r->paused;
}

void TweenHandle::Kill(bool complete) {
    TweenManager* m = nullptr;
    if (TweenRecord* r = Record(&m)) m->Kill(*r, complete);
}

void TweenHandle::Pause() {
    TweenManager* m = nullptr;
    TweenRecord* r = Record(&m);
    if (!r || !r->alive) return;
    // Advance skips nested tweens and their sequence moves them without looking at `paused`, so
    // the flag would have no effect.
    if (r->nested) m->Warn("a tween inside a sequence cannot be paused on its own");
    else r->paused = true;
}

void TweenHandle::Play() {
    TweenManager* m = nullptr;
    TweenRecord* r = Record(&m);
    if (!r || !r->alive) return;
    if (r->nested) m->Warn("a tween inside a sequence cannot be played on its own");
    else r->paused = false;
}

double TweenHandle::Duration(bool includeLoops) const {
    const TweenRecord* r = Record();
    if (!r) return 0;
    if (!includeLoops) return r->duration;
    // A duration of 2 with 3 loops gives 6.
    return r->loops < 0 ? std::numeric_limits<double>::infinity() : r->duration * r->loops;
}

double TweenHandle::Elapsed() const {
    const TweenRecord* r = Record();
    return r ? r->elapsed : 0;
}

int TweenHandle::CompletedLoops() const {
    const TweenRecord* r = Record();
    // The 64-bit run count is capped before narrowing, because an endless tween may pass more runs
    // than an int holds.
    return r ? static_cast<int>(std::min<int64_t>(LoopsDone(*r, r->elapsed), std::numeric_limits<int>::max())) : 0;
}

void TweenHandle::ApplyLoops(int loops, LoopType type) {
    TweenManager* m = nullptr;
    TweenRecord* r = Record(&m);
    if (!r || !r->alive) return;
    // The sequence stored this tween's total time as its step length, so changed loops would no
    // longer fit the step.
    if (r->nested) {
        m->Warn("the loops of a tween inside a sequence are fixed when it is added");
        return;
    }
    if (loops == 0) loops = 1;
    if (loops < -1) {
        m->Warn("loops must be -1 (forever) or a positive count, got " + std::to_string(loops) + "; playing once");
        loops = 1;
    }
    // With no length, time never leaves the first run. Sequences are exempt because their duration
    // still grows as steps are added; GoToSequence tests them when they start.
    if (loops == -1 && r->kind != TweenKind::Sequence && r->duration <= 0) {
        m->Warn("an endless loop needs a duration above 0; playing once");
        loops = 1;
    }
    if (type != LoopType::Restart && type != LoopType::Yoyo && type != LoopType::Incremental) {
        m->Warn("unknown loop type " + std::to_string(static_cast<int>(type)) + "; using Restart");
        type = LoopType::Restart;
    }
    r->loops = loops;
    r->loopType = type;
}

void TweenHandle::ApplyDelay(float seconds) {
    TweenManager* m = nullptr;
    TweenRecord* r = Record(&m);
    if (!r || !r->alive) return;
    if (r->nested) {
        m->Warn("the delay of a tween inside a sequence is fixed when it is added");
        return;
    }
    // Elapsed time includes the delay, so changing it midway would shift the value already
    // reached.
    if (r->started || r->elapsed > 0) {
        m->Warn("a delay can only be set before the tween starts playing");
        return;
    }
    // NaN and negative numbers fail the first test, infinity the second.
    if (!(seconds >= 0) || !std::isfinite(seconds)) {
        m->Warn("a delay must be 0 or more seconds, got " + std::to_string(seconds) + "; using 0");
        seconds = 0;
    }
    r->delay = seconds;
}

void TweenHandle::ApplyUpdate(bool unscaled) {
    if (TweenRecord* r = Record(); r && r->alive) r->unscaled = unscaled;
}

void TweenHandle::ApplyTarget(TweenTarget target) {
    if (TweenRecord* r = Record(); r && r->alive) {
        r->targetKey = target.key;
        r->lifeline = std::move(target.lifeline);
    }
}

// The numbers match those passed by TweenSettings, and a new callback replaces the one before it.
void TweenHandle::ApplyCallback(int which, std::function<void()> callback) {
    TweenRecord* r = Record();
    if (!r || !r->alive) return;
    switch (which) {
    case 0: r->onUpdate = std::move(callback); break;
    case 1: r->onStepComplete = std::move(callback); break;
    default: r->onComplete = std::move(callback); break;
    }
}

Tween& Tween::SetEase(Ease ease) {
    TweenManager* m = nullptr;
    TweenRecord* r = Record(&m);
    if (!r || !r->alive) return *this;
    auto index = static_cast<size_t>(ease);
    // A negative ease turns into a huge index, so this one comparison catches both ends of the
    // range.
    if (index >= EnumNames(ease).size()) {
        m->Warn("unknown ease " + std::to_string(static_cast<int>(ease)) + "; using the default");
        ease = kDefaultEase;
    }
    r->ease = ease;
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    TweenManager* m = nullptr;
    TweenRecord* r = Record(&m);
    if (!r || !r->alive) return *this;
    // Start has already worked out the end value from this flag.
    if (r->started) m->Warn("a tween can only become relative before it starts");
    else r->relative = relative;
    return *this;
}

TweenValue Tween::ValueAtRaw(double elapsed, TweenValueType type) const {
    TweenManager* m = nullptr;
    const TweenRecord* r = Record(&m);
    if (!r) return {};
    if (ValueTypeOf(r->kind) != type) {
        m->Warn("ValueAt asked for another type than the tween animates");
        return {};
    }
    return m->ValueAt(*r, elapsed);
}

} // namespace engine
