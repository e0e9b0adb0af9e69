/*
 * Moves running tweens along by a frame's time and computes the values they write. Advance walks
 * order_ and passes each top-level record to GoTo, which places a single tween directly or lets a
 * sequence place its children through the same GoTo. Values come from Sample, which depends only
 * on the record, its start and end values and a time, so a tween can be put at any moment,
 * forwards or back. Records sit in reusable slots guarded by a generation. Ending a tween only
 * marks it; Compact frees the slot once no callback is running.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace engine {

namespace {

// Bounds the path's memory when a long duration meets a high vibrato.
constexpr int kMaxShakeWaypoints = 1000;

bool IsFiniteNonNegative(double v) { return std::isfinite(v) && v >= 0; }

// Trims the six decimals of to_string for messages: 1.500000 becomes 1.5 and 100.000000 becomes
// 100.
std::string Number(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// How many floats of a TweenValue are blended one by one. Kinds that give 0 are sampled in another
// way or have no value.
int ComponentCount(TweenKind kind) {
    switch (kind) {
    case TweenKind::Float: return 1;
    case TweenKind::Vec2: return 2;
    case TweenKind::Vec3:
    case TweenKind::EulerRotation: return 3;
    case TweenKind::Color: return 4;
    default: return 0;
    }
}

// Math.h's Slerp clamps t, but Back and Elastic eases carry a rotation past its end and back.
Quat SlerpUnclamped(Quat a, Quat b, float t) {
    // Returning the inputs untouched keeps rounding out of both end points.
    if (t == 0) return a;
    if (t == 1) return b;
    float d = Dot(a, b);
    Quat c = b;
    // A quaternion and its negative are the same rotation, so flipping one side when the dot
    // product is negative takes the shorter arc.
    if (d < 0) {
        c = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) close to 0, and dividing by it would blow up rounding
    // errors. A normalized straight blend is close enough at such small angles.
    if (d > 0.9995f)
        return Quat{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t, a.z + (c.z - a.z) * t, a.w + (c.w - a.w) * t}
            .Normalized();
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    // The weights also hold outside [0, 1]: at t = 1.1 the weight of `a` turns negative, which
    // carries the result past `b`.
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + c.x * wb, a.y * wa + c.y * wb, a.z * wa + c.z * wb, a.w * wa + c.w * wb}.Normalized();
}

// Where `local` seconds after the delay fall: which run, and how far into it. The end of the
// last run counts as the end of that run, not the start of one more.
struct RunPosition {
    // Counted from 0.
    int64_t run = 0;
    // Seconds into the run, not yet mirrored for a yoyo.
    double time = 0;
};

// With a duration of 2 and 3 loops, 5 seconds is run 2 at 1 second, and 6 or more is run 2 at 2
// seconds. An inner boundary belongs to the next run: 4 seconds is run 2 at 0.
RunPosition Locate(const TweenRecord& r, double local) {
    // Avoids dividing by zero: a tween without length sits in its last run, or in run 0 when it is
    // endless.
    if (r.duration <= 0) return {r.loops < 0 ? 0 : r.loops - 1, 0};
    if (r.loops >= 0 && local >= r.duration * r.loops) return {r.loops - 1, r.duration};
    double run = std::floor(local / r.duration);
    // Rounding in the division can leave the remainder slightly outside the run.
    double time = std::clamp(local - run * r.duration, 0.0, r.duration);
    return {static_cast<int64_t>(run), time};
}

bool RunsBackwards(const TweenRecord& r, int64_t run) { return r.loopType == LoopType::Yoyo && run % 2 == 1; }

// With a duration of 2, being 0.5 into a reversed run means playhead 1.5.
double Playhead(const TweenRecord& s, RunPosition p) { return RunsBackwards(s, p.run) ? s.duration - p.time : p.time; }

// A shake's waypoints: each swing heads roughly back the way the last one came, turned by up to
// `randomness` degrees, within the axes that have a strength. The last waypoint is the start itself.
std::vector<Vec3> MakeShakePath(Random& random, double duration, const ShakeOptions& options) {
    // A negative strength counts by its size, and one that is not finite switches the axis off.
    auto axisStrength = [](float s) { return std::isfinite(s) ? std::fabs(s) : 0.0f; };
    Vec3 strength{axisStrength(options.strength.x), axisStrength(options.strength.y), axisStrength(options.strength.z)};
    float vibrato = std::isfinite(options.vibrato) ? std::max(options.vibrato, 0.0f) : 0.0f;
    float randomness = std::isfinite(options.randomness) ? std::clamp(options.randomness, 0.0f, 180.0f) : 90.0f;
    // Vibrato counts waypoints per second, so 10 over 0.5 seconds gives 5. Taking the minimum
    // before rounding keeps the result within an int.
    int count = static_cast<int>(std::lround(std::min<double>(vibrato * duration, kMaxShakeWaypoints)));
    // Two waypoints are the least that allow one swing and the return, and they keep count - 1
    // above 0 for the fade below.
    count = std::clamp(count, 2, kMaxShakeWaypoints);

    // Packs the axes in use to the front: strength on x and z gives axes 0 and 2 with dims 2. With
    // no strength at all the path is zeros and the shake rests on its start.
    int axes[3];
    int dims = 0;
    if (strength.x > 0) axes[dims++] = 0;
    if (strength.y > 0) axes[dims++] = 1;
    if (strength.z > 0) axes[dims++] = 2;
    auto unit = [](int axis) { return axis == 0 ? Vec3::Right() : axis == 1 ? Vec3::Up() : Vec3::Forward(); };

    std::vector<Vec3> path(static_cast<size_t>(count));
    Vec3 direction;
    float angle = 0;
    for (int k = 0; k + 1 < count; ++k) {
        if (dims == 1) {
            // A single axis has only two directions, so the swing flips each time and `randomness`
            // plays no part.
            direction = k == 0 ? unit(axes[0]) * (random.Value() < 0.5f ? -1.0f : 1.0f) : -direction;
        } else if (dims == 2) {
            // From 30 degrees with a randomness of 90, the next swing heads somewhere between 120
            // and 300 degrees.
            angle = k == 0 ? random.RangeFloat(0, 360) : angle + 180 + random.RangeFloat(-randomness, randomness);
            float a = angle * kDegToRad;
            direction = unit(axes[0]) * std::cos(a) + unit(axes[1]) * std::sin(a);
        } else if (dims == 3) {
            if (k == 0) {
                direction = random.OnUnitSphere();
            } else {
                Vec3 back = -direction;
                Vec3 axis;
                for (int tries = 0; tries < 8 && axis.LengthSquared() < 1e-6f; ++tries)
                    axis = Cross(back, random.OnUnitSphere());
                // Random vectors almost parallel to `back` give no usable axis. After eight such
                // draws a fixed vector takes over, and the test on back.y keeps that one from
                // being parallel as well.
                if (axis.LengthSquared() < 1e-6f)
                    axis = Cross(back, std::fabs(back.y) < 0.9f ? Vec3::Up() : Vec3::Right());
                direction = (Quat::AngleAxis(random.RangeFloat(-randomness, randomness), axis) * back).Normalized();
            }
        }
        // Five waypoints fade as 1, 0.75, 0.5 and 0.25, followed by the zero set after the loop.
        float amplitude = options.fadeOut ? static_cast<float>(count - 1 - k) / static_cast<float>(count - 1) : 1.0f;
        path[static_cast<size_t>(k)] = Scale(direction, strength) * amplitude;
    }
    path.back() = Vec3{};
    return path;
}

// The shake's offset at `progress` through a run: straight segments between waypoints, each shaped by the ease.
Vec3 ShakeOffset(const std::vector<Vec3>& path, double progress, Ease ease) {
    if (path.empty()) return {};
    // With 5 waypoints, progress 0.5 scales to 2.5, which is halfway from path[1] to path[2].
    double scaled = progress * static_cast<double>(path.size());
    // Progress 1 would index one past the last waypoint; capped, it becomes the end of the last
    // segment.
    size_t i = std::min(static_cast<size_t>(std::max(scaled, 0.0)), path.size() - 1);
    float f = static_cast<float>(scaled - static_cast<double>(i));
    Vec3 from = i == 0 ? Vec3{} : path[i - 1];
    return from + (path[i] - from) * Evaluate(ease, f);
}

// Start and end values for a tween whose property reads `current` now.
void StartValues(const TweenRecord& r, TweenValue current, TweenValue& start, TweenValue& end) {
    start = current;
    // The property reads as a quaternion, but this kind blends angles. The conversion has to come
    // before the relative end is added to the start.
    if (r.kind == TweenKind::EulerRotation) start = TweenValue::Of(current.As<Quat>().EulerAngles());
    switch (r.kind) {
    case TweenKind::Float:
    case TweenKind::Vec2:
    case TweenKind::Vec3:
    case TweenKind::Color:
    case TweenKind::EulerRotation:
        end = r.endInput;
        if (r.relative)
            for (int i = 0; i < 4; ++i) end.v[i] = start.v[i] + r.endInput.v[i];
        break;
    case TweenKind::Rotation:
        // The relative turn is multiplied on the right, so it applies in the start rotation's own
        // axes.
        end = r.relative ? TweenValue::Of((start.As<Quat>() * r.endInput.As<Quat>()).Normalized()) : r.endInput;
        break;
    case TweenKind::ShakeVec3:
    case TweenKind::ShakeRotation: end = start; break;
    case TweenKind::None:
    case TweenKind::Sequence: break;
    }
}

// The value a tween sets `local` seconds after its delay: a pure function of its settings.
TweenValue Sample(const TweenRecord& r, const TweenValue& start, const TweenValue& end, double local) {
    // Times still inside the delay give the start value.
    RunPosition at = Locate(r, std::max(local, 0.0));
    // A tween without length counts as finished. A yoyo of 2 runs then mirrors to progress 0 and
    // rests on its start.
    double progress = r.duration > 0 ? at.time / r.duration : 1.0;
    // Mirroring before the ease makes a reversed run retrace the same values.
    if (RunsBackwards(r, at.run)) progress = 1 - progress;
    switch (r.kind) {
    case TweenKind::Float:
    case TweenKind::Vec2:
    case TweenKind::Vec3:
    case TweenKind::Color:
    case TweenKind::EulerRotation: {
        float e = Evaluate(r.ease, static_cast<float>(progress));
        // Going from 0 to 10, incremental run 2 blends from 20 to 30.
        float runs = r.loopType == LoopType::Incremental ? static_cast<float>(at.run) : 0.0f;
        TweenValue out;
        for (int i = 0, n = ComponentCount(r.kind); i < n; ++i) {
            float change = end.v[i] - start.v[i];
            float a = start.v[i] + change * runs, b = end.v[i] + change * runs;
            out.v[i] = a * (1 - e) + b * e; // exact at both ends
        }
        // Angles become a quaternion only after blending, so a change of 720 degrees keeps both
        // its turns.
        if (r.kind == TweenKind::EulerRotation) return TweenValue::Of(Quat::Euler(out.As<Vec3>()));
        return out;
    }
    case TweenKind::Rotation:
        return TweenValue::Of(
            SlerpUnclamped(start.As<Quat>(), end.As<Quat>(), Evaluate(r.ease, static_cast<float>(progress))));
    case TweenKind::ShakeVec3:
        if (progress <= 0 || progress >= 1) return start;
        return TweenValue::Of(start.As<Vec3>() + ShakeOffset(r.shakePath, progress, r.ease));
    case TweenKind::ShakeRotation: {
        if (progress <= 0 || progress >= 1) return start;
        Vec3 offset = ShakeOffset(r.shakePath, progress, r.ease);
        return TweenValue::Of((start.As<Quat>() * Quat::Euler(offset)).Normalized());
    }
    case TweenKind::None:
    case TweenKind::Sequence: break;
    }
    return {};
}

} // namespace

// self_ has a deleter that does nothing: it exists so handles can hold weak references that expire
// with the manager, and it never deletes the manager.
TweenManager::TweenManager(Log* log, uint32_t seed)
    : self_(this, [](TweenManager*) {}), log_(log ? log : &ownLog_), random_(seed) {}

TweenManager::~TweenManager() = default;

void TweenManager::Warn(std::string_view message) { log_->Warning("Tweens: " + std::string(message)); }

// ---- records ----------------------------------------------------------------------------------

uint32_t TweenManager::NewRecord() {
    uint32_t slot;
    // Reusing a freed slot also reuses the step and path buffers that Free kept in it.
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    TweenRecord& r = records_[slot];
    r.inUse = true;
    r.alive = true;
    return slot;
}

// Also returns records that have died but are not yet freed, so callers must test `alive`
// themselves.
TweenRecord* TweenManager::Find(uint32_t slot, uint32_t generation) {
    if (slot >= records_.size()) return nullptr;
    TweenRecord& r = records_[slot];
    return r.inUse && r.generation == generation ? &r : nullptr;
}

void TweenManager::Free(uint32_t slot) {
    TweenRecord& r = records_[slot];
    // Freeing a slot twice would list it twice in free_ and later give two tweens the same record.
    if (!r.inUse) return;
    r.inUse = false;
    for (const TweenStep& step : r.steps)
        if (step.child != kNoTweenSlot) Free(step.child);
    // Keep the buffers so a reused slot allocates nothing.
    uint32_t generation = r.generation + 1 == 0 ? 1 : r.generation + 1;
    std::vector<TweenStep> steps = std::move(r.steps);
    std::vector<Vec3> path = std::move(r.shakePath);
    steps.clear();
    path.clear();
    // The reset drops the callbacks, accessors and lifeline. The raised generation goes back in
    // afterwards, so old handles to this slot stop matching.
    r = TweenRecord{};
    r.generation = generation;
    r.steps = std::move(steps);
    r.shakePath = std::move(path);
    free_.push_back(slot);
}

void TweenManager::Compact() {
    // While a callback runs, functions further up the stack may still use a dead record. The flag
    // stays set, so a later call does the work.
    if (!needsCompaction_ || busyDepth_ > 0) return;
    needsCompaction_ = false;
    size_t kept = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        uint32_t slot = order_[i];
        TweenRecord& r = records_[slot];
        if (!r.inUse || r.nested) continue; // nested ones go with their sequence
        if (!r.alive) {
            Free(slot);
            continue;
        }
        // Survivors slide down in place, which keeps the order in which tweens are updated.
        order_[kept++] = slot;
    }
    order_.resize(kept);
}

// ---- creation ---------------------------------------------------------------------------------

Tween TweenManager::Create(TweenKind kind, TweenValue end, float duration, TweenTarget target,
                           std::function<TweenValue()> read, std::function<void(const TweenValue&)> write) {
    if (!IsFiniteNonNegative(duration)) {
        Warn("a tween's duration must be 0 or more seconds, got " + Number(duration) + "; using 0");
        duration = 0;
    }
    // The property is not read here; that waits for Start, so settings such as the delay or a
    // relative end can still be chained on.
    uint32_t slot = NewRecord();
    TweenRecord& r = records_[slot];
    r.kind = kind;
    r.endInput = end;
    r.duration = duration;
    r.targetKey = target.key;
    r.lifeline = std::move(target.lifeline);
    r.read = std::move(read);
    r.write = std::move(write);
    order_.push_back(slot);
    return Tween(self_, slot, r.generation);
}

Tween TweenManager::CreateShake(TweenKind kind, float duration, const ShakeOptions& options, TweenTarget target,
                                std::function<TweenValue()> read, std::function<void(const TweenValue&)> write) {
    Tween tween = Create(kind, {}, duration, std::move(target), std::move(read), std::move(write));
    // Takes the duration from the record, because Create may have replaced a bad one with 0.
    records_[tween.slot_].shakePath = MakeShakePath(random_, records_[tween.slot_].duration, options);
    return tween;
}

Tween TweenManager::Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
    std::function<void(const TweenValue&)> write;
    // An empty callback must not be wrapped: the wrapper would look callable and throw when it
    // ran.
    if (onValue) write = [fn = std::move(onValue)](const TweenValue& v) { fn(v.As<float>()); };
    return Create(
        TweenKind::Float, TweenValue::Of(to), duration, {}, [from] { return TweenValue::Of(from); }, std::move(write));
}

Tween TweenManager::DelayedCall(float seconds, std::function<void()> callback, bool unscaled) {
    if (!IsFiniteNonNegative(seconds)) {
        Warn("a delayed call needs 0 or more seconds, got " + Number(seconds) + "; calling on the next advance");
        seconds = 0;
    }
    // The wait is the duration of a tween that animates nothing, and the call is its complete
    // callback. A wait of 0 fires on the next advance with a positive time step.
    Tween tween = Create(TweenKind::None, {}, seconds, {}, nullptr, nullptr);
    TweenRecord& r = records_[tween.slot_];
    r.ease = Ease::Linear;
    r.unscaled = unscaled;
    r.onComplete = std::move(callback);
    return tween;
}

TweenSequence TweenManager::CreateSequence() {
    uint32_t slot = NewRecord();
    TweenRecord& r = records_[slot];
    r.kind = TweenKind::Sequence;
    order_.push_back(slot);
    return TweenSequence(self_, slot, r.generation);
}

// ---- sequence building ------------------------------------------------------------------------

bool TweenManager::CanAddSteps(TweenRecord& s) {
    if (!s.alive) return false;
    if (s.kind != TweenKind::Sequence) return false;
    if (s.nested) {
        Warn("a sequence inside another sequence cannot get more steps; build it before adding it");
        return false;
    }
    if (s.started || s.elapsed > 0) {
        Warn("a sequence cannot get more steps once it has started playing");
        return false;
    }
    return true;
}

// Takes over a top-level tween as a child, which from then on is moved, ended and freed with the
// sequence. A refused child stays an independent tween.
void TweenManager::AddStep(TweenRecord& s, double at, const TweenHandle& child) {
    if (!CanAddSteps(s)) return;
    TweenManager* owner = nullptr;
    TweenRecord* c = child.Record(&owner);
    // The step stores a bare slot number, which in another manager would name an unrelated record.
    if (!c || !c->alive || owner != this) {
        Warn("a sequence can only take an active tween of its own manager");
        return;
    }
    // Longer cycles cannot form either, because a nested sequence takes no more steps.
    if (c == &s) {
        Warn("a sequence cannot contain itself");
        return;
    }
    if (c->nested) {
        Warn("that tween is already in a sequence");
        return;
    }
    if (c->started || c->elapsed > 0) {
        Warn("a tween that has started playing cannot join a sequence");
        return;
    }
    // An endless child would give its step, and so the whole sequence, no end.
    if (c->loops < 0) {
        Warn("endless loops inside a sequence play once");
        c->loops = 1;
    }
    c->nested = true;
    // The child is still listed in order_ until Compact drops it; until then `nested` makes
    // Advance pass over it.
    needsCompaction_ = true;
    TweenStep step;
    step.at = at;
    step.length = TotalTime(*c);
    step.child = child.slot_;
    // Inserting after equal times keeps steps that start together in the order they were added,
    // and the scrubbing code relies on the list being sorted.
    auto pos = std::upper_bound(s.steps.begin(), s.steps.end(), at,
                                [](double t, const TweenStep& st) { return t < st.at; });
    s.steps.insert(pos, std::move(step));
    // A child of 2 seconds placed at 2 stretches a 3-second sequence to 4, while one placed at 0
    // leaves it at 3.
    s.duration = std::max(s.duration, at + TotalTime(*c));
    s.lastInsertAt = at;
}

void TweenManager::AddCallback(TweenRecord& s, double at, std::function<void()> callback) {
    if (!CanAddSteps(s)) return;
    TweenStep step;
    step.at = at;
    step.callback = std::move(callback);
    auto pos = std::upper_bound(s.steps.begin(), s.steps.end(), at,
                                [](double t, const TweenStep& st) { return t < st.at; });
    s.steps.insert(pos, std::move(step));
    // A callback has no length but still counts: placed at 5 it stretches a 3-second sequence to
    // 5.
    s.duration = std::max(s.duration, at);
}

// ---- the frame --------------------------------------------------------------------------------

void TweenManager::Advance(float scaledDeltaTime, float unscaledDeltaTime) {
    if (advancing_ || busyDepth_ > 0) {
        Warn("Advance was called from inside a tween callback; ignored");
        return;
    }
    advancing_ = true;
    // Negative, NaN and infinite steps become 0, so Advance does not move time backwards.
    double scaled = std::isfinite(scaledDeltaTime) && scaledDeltaTime > 0 ? scaledDeltaTime : 0.0;
    double unscaled = std::isfinite(unscaledDeltaTime) && unscaledDeltaTime > 0 ? unscaledDeltaTime : 0.0;
    // Tweens created by callbacks from here on land beyond `count` and wait for the next advance.
    size_t count = order_.size();
    for (size_t i = 0; i < count; ++i) {
        TweenRecord& r = records_[order_[i]];
        if (!r.alive || r.nested || r.paused) continue;
        double dt = r.unscaled ? unscaled : scaled;
        if (dt <= 0) continue; // a stopped clock holds everything on it
        // While this is set, a completing Kill from a callback only leaves a request, which is
        // picked up right after the step.
        r.busy = true;
        GoTo(r, r.elapsed + dt, true);
        r.busy = false;
        if (r.completeRequested && r.alive) CompleteNow(r);
    }
    advancing_ = false;
    Compact();
}

void TweenManager::GoTo(TweenRecord& r, double to, bool callbacks) {
    if (r.kind == TweenKind::Sequence) GoToSequence(r, to, callbacks);
    else GoToTween(r, to, callbacks);
}

// Reads the property once. Later frames blend from the stored values, so outside changes to the
// property are overwritten, not adopted.
void TweenManager::Start(TweenRecord& r) {
    r.started = true;
    if (!r.read) {
        StartValues(r, {}, r.start, r.end);
        return;
    }
    TweenValue current = r.read();
    StartValues(r, current, r.start, r.end);
}

// Places the tween at `to` seconds, delay included: first the value is written, then update, step
// and complete callbacks fire. A callback may kill the tween, so `alive` is tested again after
// each of the first two kinds.
void TweenManager::GoToTween(TweenRecord& r, double to, bool callbacks) {
    double total = TotalTime(r);
    to = std::clamp(to, 0.0, total);
    double from = r.elapsed;
    // A tween that has not started goes on even when no time passes, so one of zero length still
    // writes its value and completes.
    if (r.started && to == from) return;
    if (r.silent) {
        r.elapsed = to;
        return;
    }
    // Must come before the accessors are used, since they may hold a raw pointer to the target.
    if (!TargetAlive(r)) {
        LoseTarget(r);
        return;
    }
    r.elapsed = to;
    // Negative during the delay. The start value is read only after it, so the tween sets out from
    // wherever the property is by then.
    double local = to - r.delay;
    if (local < 0) {
        // Only a sequence moving back over this tween's delay gets here.
        if (r.started && r.write) r.write(Sample(r, r.start, r.end, 0));
        return;
    }
    if (!r.started) {
        Start(r);
        if (!r.alive || r.silent) return;
    }
    if (r.write) r.write(Sample(r, r.start, r.end, local));
    if (!callbacks) return;
    if (r.onUpdate) {
        Fire(r, &TweenRecord::onUpdate);
        if (!r.alive) return;
    }
    // One long step can pass several run ends: with a duration of 1, no delay and endless loops,
    // going from 0.5 to 3.2 fires three times.
    if (r.onStepComplete)
        for (int64_t done = LoopsDone(r, from), now = LoopsDone(r, to); done < now; ++done) {
            Fire(r, &TweenRecord::onStepComplete);
            if (!r.alive) return;
        }
    // A nested tween is revisited by its sequence; it completes when passing its end, not when resting there.
    bool finished = r.loops >= 0 && to >= total && (!r.nested || from < total);
    if (finished) {
        // A nested tween stays alive, because its sequence may loop and play it again.
        if (!r.nested) MarkDead(r);
        Fire(r, &TweenRecord::onComplete);
    }
}

void TweenManager::GoToSequence(TweenRecord& s, double to, bool callbacks) {
    // Tested here because the duration is final only once the steps are in.
    if (!s.started && s.loops < 0 && s.duration <= 0) {
        Warn("an endless sequence needs a duration above 0; it plays once");
        s.loops = 1;
    }
    double total = TotalTime(s);
    to = std::clamp(to, 0.0, total);
    double from = s.elapsed;
    if (s.started && to == from) return;
    if (s.silent) {
        s.elapsed = to;
        return;
    }
    if (!TargetAlive(s)) {
        LoseTarget(s);
        return;
    }
    s.elapsed = to;
    if (to < s.delay && !s.started) return;
    double fromLocal = std::max(from - s.delay, 0.0), toLocal = std::max(to - s.delay, 0.0);
    // Says whether callbacks exactly at the point where this move begins still have to fire. A
    // forward move clears the flag, so that a callback on the boundary does not fire twice.
    bool fresh = s.freshRun;
    s.started = true;

    if (toLocal < fromLocal) {
        // Only a nested sequence moves back in time (its parent yoyos or restarts): show, don't fire.
        Render(s, Playhead(s, Locate(s, toLocal)));
        // Back at the very start, the next forward move has to fire the callbacks at 0 again.
        s.freshRun = toLocal == 0;
        return;
    }

    RunPosition a = Locate(s, fromLocal), b = Locate(s, toLocal);
    int64_t run = a.run;
    double time = a.time;
    // With a duration of 2, moving from 1.5 to 4.5 plays the last 0.5 of run 0, all of run 1 and
    // the first 0.5 of run 2.
    while (run < b.run) {
        PlayRun(s, run, time, s.duration, fresh, callbacks);
        if (!s.alive) return;
        fresh = false;
        if (callbacks && s.onStepComplete) {
            Fire(s, &TweenRecord::onStepComplete);
            if (!s.alive) return;
        }
        ++run;
        time = 0;
        // A yoyo turns round where it stands and needs no rewind.
        if (s.loopType != LoopType::Yoyo) {
            Render(s, 0); // a restart puts every step back to its start
            fresh = true;
        }
    }
    PlayRun(s, run, time, b.time, fresh, callbacks);
    if (!s.alive) return;
    s.freshRun = false;
    if (!callbacks) return;
    if (s.onUpdate) {
        Fire(s, &TweenRecord::onUpdate);
        if (!s.alive) return;
    }
    bool finished = s.loops >= 0 && to >= total && (!s.nested || from < total);
    if (finished) {
        // Locate keeps the final end inside the last run, so the loop above does not cross it and
        // its step callback fires here.
        if (s.onStepComplete) {
            Fire(s, &TweenRecord::onStepComplete);
            if (!s.alive) return;
        }
        if (!s.nested) MarkDead(s);
        Fire(s, &TweenRecord::onComplete);
    }
}

void TweenManager::PlayRun(TweenRecord& s, int64_t run, double from, double to, bool includeStart, bool callbacks) {
    // With a duration of 2, moving from 0.5 to 1.5 in a reversed run takes the children from 1.5
    // back to 0.5.
    if (RunsBackwards(s, run)) ScrubBackward(s, s.duration - from, s.duration - to, callbacks);
    else ScrubForward(s, from, to, includeStart, callbacks);
}

void TweenManager::ScrubForward(TweenRecord& s, double from, double to, bool includeStart, bool callbacks) {
    // Steps are sorted by start, so earlier steps settle before later ones read their start values.
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const TweenStep& step = s.steps[i];
        if (step.at > to) break;
        if (step.child == kNoTweenSlot) {
            if (!callbacks || !step.callback) continue;
            // Moving from 1 to 2 fires a callback at 2 but not one at 1, which belonged to the
            // move before, unless includeStart asks for it.
            if (includeStart ? step.at < from : step.at <= from) continue;
            ++busyDepth_;
            step.callback();
            --busyDepth_;
        } else {
            // A child whose step is over is sent to its end again, where GoTo returns early
            // because nothing changed.
            GoTo(records_[step.child], std::clamp(to - step.at, 0.0, step.length), callbacks);
        }
        if (!s.alive) return;
    }
}

// Goes from the last step to the first, so where steps share a property the earlier one writes
// last and its value stays.
void TweenManager::ScrubBackward(TweenRecord& s, double from, double to, bool callbacks) {
    for (size_t i = s.steps.size(); i-- > 0;) {
        const TweenStep& step = s.steps[i];
        if (step.at > from) continue;
        if (step.child == kNoTweenSlot) {
            // The reverse of the forward rule: moving from 2 back to 1 fires a callback at 1 but
            // not one at 2.
            if (!callbacks || !step.callback || step.at >= from || step.at < to) continue;
            ++busyDepth_;
            step.callback();
            --busyDepth_;
        } else {
            GoTo(records_[step.child], std::clamp(to - step.at, 0.0, step.length), callbacks);
        }
        if (!s.alive) return;
    }
}

void TweenManager::Render(TweenRecord& s, double playhead) {
    // Later steps first go back to their start, then earlier ones settle on top, so a property
    // several steps share shows the value of the step that owns that moment.
    for (size_t i = s.steps.size(); i-- > 0;) {
        const TweenStep& step = s.steps[i];
        if (step.child == kNoTweenSlot || step.at <= playhead) continue;
        TweenRecord& child = records_[step.child];
        // A child that has not started wrote nothing that needs undoing, and sending it to 0 could
        // make it read its start value too early.
        if (child.started) GoTo(child, 0, false);
    }
    for (size_t i = 0; i < s.steps.size(); ++i) {
        const TweenStep& step = s.steps[i];
        if (step.at > playhead) break;
        if (step.child != kNoTweenSlot)
            GoTo(records_[step.child], std::clamp(playhead - step.at, 0.0, step.length), false);
    }
}

void TweenManager::Fire(TweenRecord& r, std::function<void()> TweenRecord::*callback) {
    if (!(r.*callback)) return;
    // Moved out while it runs, so a callback that replaces itself does not destroy the running function.
    std::function<void()> fn = std::move(r.*callback);
    // A moved-from function is in an unspecified state. Clearing it makes the test after the call
    // reliable: if it is set by then, the callback installed a successor.
    r.*callback = nullptr;
    ++busyDepth_;
    fn();
    --busyDepth_;
    if (!(r.*callback)) r.*callback = std::move(fn);
}

void TweenManager::LoseTarget(TweenRecord& r) {
    // A silent child still keeps time, so the other steps of the sequence play on as planned.
    if (r.nested) r.silent = true;
    else MarkDead(r);
}

// Only sets flags, on the children of a sequence too. The slots stay in use until Compact, so
// references held further up the stack remain usable.
void TweenManager::MarkDead(TweenRecord& r) {
    if (!r.alive) return;
    r.alive = false;
    needsCompaction_ = true;
    for (const TweenStep& step : r.steps)
        if (step.child != kNoTweenSlot) MarkDead(records_[step.child]);
}

void TweenManager::CompleteNow(TweenRecord& r) {
    if (!r.alive || r.nested) return;
    r.busy = true;
    ++busyDepth_;
    r.completeRequested = false;
    if (r.loops < 0) {
        // An endless loop completes by finishing the run in progress.
        int64_t done = r.duration > 0
                           ? static_cast<int64_t>(std::floor(std::max(r.elapsed - r.delay, 0.0) / r.duration))
                           : 0;
        // With a duration of 2 and no delay, an endless tween at 5 seconds has 2 runs done, gets 3
        // loops and jumps to 6.
        r.loops = static_cast<int>(std::min<int64_t>(done + 1, std::numeric_limits<int>::max()));
    }
    GoTo(r, TotalTime(r), true);
    // GoTo can return without finishing, for example when the time is already at the end, so the
    // tween is marked here as well.
    MarkDead(r);
    r.busy = false;
    --busyDepth_;
}

void TweenManager::Kill(TweenRecord& r, bool complete) {
    if (!r.alive) return;
    if (r.nested) {
        Warn("a tween inside a sequence is driven by its sequence; kill the sequence instead");
        return;
    }
    if (!complete) {
        MarkDead(r);
        return;
    }
    // The call comes from inside the tween's own step, and completing now would run GoTo within
    // itself.
    if (r.busy) {
        r.completeRequested = true; // finished once its current step returns
        return;
    }
    CompleteNow(r);
}

// ---- by target --------------------------------------------------------------------------------

int TweenManager::KillAll(const void* targetKey, bool complete) {
    if (!targetKey) return 0;
    int killed = 0;
    // Completion callbacks may add tweens for the same target; the count taken up front leaves
    // those running.
    for (size_t i = 0, count = order_.size(); i < count; ++i) {
        TweenRecord& r = records_[order_[i]];
        if (!r.alive || r.nested || r.targetKey != targetKey) continue;
        ++killed;
        Kill(r, complete);
    }
    return killed;
}

// A sequence counts as one, however many children it has.
int TweenManager::KillEverything(bool complete) {
    int killed = 0;
    for (size_t i = 0, count = order_.size(); i < count; ++i) {
        TweenRecord& r = records_[order_[i]];
        if (!r.alive || r.nested) continue;
        ++killed;
        Kill(r, complete);
    }
    return killed;
}

bool TweenManager::IsTweening(const void* targetKey) const {
    if (!targetKey) return false;
    for (uint32_t slot : order_) {
        const TweenRecord& r = records_[slot];
        // Dead and newly nested records linger in order_ until it is compacted, so both flags are
        // tested.
        if (r.alive && !r.nested && r.targetKey == targetKey) return true;
    }
    return false;
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (uint32_t slot : order_) {
        const TweenRecord& r = records_[slot];
        if (r.alive && !r.nested) ++n;
    }
    return n;
}

TweenValue TweenManager::ValueAt(const TweenRecord& r, double elapsed) const {
    TweenValue start = r.start, end = r.end;
    // Before the start nothing is stored yet, so the values are worked out in local copies and the
    // record stays unchanged.
    if (!r.started) {
        if (!r.read || !TargetAlive(r)) return {};
        StartValues(r, r.read(), start, end);
    }
    return Sample(r, start, end, elapsed - r.delay);
}

} // namespace engine
