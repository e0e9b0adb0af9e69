#pragma once
// The manager's bookkeeping for one tween or sequence. Internal to engine/tween: game code holds
// Tween and TweenSequence handles instead.

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenValue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace engine {

enum class TweenKind : uint8_t {
    None, // delayed calls and value-less drivers: only time and callbacks
    Float,
    Vec2,
    Vec3,
    Color,
    Rotation,      // quaternion, the shortest way
    EulerRotation, // Euler angles, any distance (beyond 360 degrees)
    ShakeVec3,
    ShakeRotation,
    Sequence,
};

inline constexpr uint32_t kNoTweenSlot = 0xFFFFFFFFu;

struct TweenStep {
    double at = 0;
    double length = 0;             // the nested tween's delay plus all its loops
    uint32_t child = kNoTweenSlot; // none for a callback
    std::function<void()> callback;
};

struct TweenRecord {
    uint32_t generation = 1;
    bool inUse = false;
    bool alive = false;   // neither completed nor killed
    bool nested = false;  // owned and timed by a sequence
    bool started = false; // delay over, start value read
    bool paused = false;
    bool unscaled = false;
    bool relative = false;
    bool silent = false;  // a nested tween whose target died: it no longer touches anything
    bool freshRun = true; // a sequence at the start of a run: callbacks at its very start are still due
    bool busy = false;    // being advanced or completed right now
    bool completeRequested = false;

    TweenKind kind = TweenKind::None;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    int loops = 1; // -1 forever
    double delay = 0;
    double duration = 0; // one run; a sequence's grows as steps are added
    double elapsed = 0;  // since the first advance, delay included
    double lastInsertAt = 0;

    TweenValue start, end, endInput;
    const void* targetKey = nullptr;
    std::shared_ptr<Lifeline> lifeline;
    std::function<TweenValue()> read;
    std::function<void(const TweenValue&)> write;
    std::function<void()> onUpdate, onStepComplete, onComplete;

    std::vector<TweenStep> steps; // sequences, sorted by start time (ties in insertion order)
    std::vector<Vec3> shakePath;  // shakes: offsets of the waypoints; the last is zero
};

} // namespace engine

namespace engine {

// Delay plus every run; infinity for endless loops.
inline double TotalTime(const TweenRecord& r) {
    return r.loops < 0 ? std::numeric_limits<double>::infinity() : r.delay + r.duration * r.loops;
}

// Runs finished by `elapsed` (delay included).
inline int64_t LoopsDone(const TweenRecord& r, double elapsed) {
    double local = elapsed - r.delay;
    if (local < 0) return 0;
    if (r.duration <= 0) return r.loops < 0 ? 1 : r.loops;
    auto done = static_cast<int64_t>(std::floor(local / r.duration));
    return r.loops < 0 ? done : std::min<int64_t>(done, r.loops);
}

inline bool TargetAlive(const TweenRecord& r) { return !r.lifeline || r.lifeline->target != nullptr; }

inline TweenValueType ValueTypeOf(TweenKind kind) {
    switch (kind) {
    case TweenKind::Float: return TweenValueType::Float;
    case TweenKind::Vec2: return TweenValueType::Vec2;
    case TweenKind::Vec3:
    case TweenKind::ShakeVec3: return TweenValueType::Vec3;
    case TweenKind::Color: return TweenValueType::Color;
    case TweenKind::Rotation:
    case TweenKind::EulerRotation:
    case TweenKind::ShakeRotation: return TweenValueType::Quat;
    case TweenKind::None:
    case TweenKind::Sequence: break;
    }
    return TweenValueType::None;
}

} // namespace engine
