#pragma once
// Owns and advances tweens, sequences, shakes and delayed calls. Tweens advance in creation order;
// one created while the manager advances (from a callback) starts with the next advance. Steady
// play allocates nothing per frame. A world reaches its manager through Tweens(world).
//
//   manager.To([&] { return alpha; }, [&](float a) { alpha = a; }, 0.2f, 0.8f, TweenTarget::Of(text))
//       .SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutSine).SetUpdate(true);

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenRecord.h"
#include "engine/tween/TweenSequence.h"

#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

// A shake moves a value around its start by random offsets and ends exactly on the start.
struct ShakeOptions {
    // Largest offset on each axis (degrees for rotations); a zero axis does not move.
    Vec3 strength{1, 1, 1};
    // Vibrations per second: a shake of d seconds visits about vibrato * d waypoints (at least 2).
    float vibrato = 10;
    // Degrees by which each swing may turn away from straight back the way it came (0 to 180);
    // on a single axis every swing simply reverses.
    float randomness = 90;
    // The offsets shrink towards zero over the run.
    bool fadeOut = true;
};

class TweenManager {
public:
    // Warnings go to `log` (the manager's own stderr log if null); shakes draw from a Random seeded with `seed`.
    explicit TweenManager(Log* log = nullptr, uint32_t seed = Random::kDefaultSeed);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // ---- tweens of a property through a getter and a setter ----
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, float> Tween To(Get getter, Set setter, float end,
                                                                        float duration, TweenTarget target = {}) {
        return Create(
            TweenKind::Float, TweenValue::Of(end), duration, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<float>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<float>()); });
    }
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, Vec2> Tween To(Get getter, Set setter, Vec2 end, float duration,
                                                                       TweenTarget target = {}) {
        return Create(
            TweenKind::Vec2, TweenValue::Of(end), duration, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<Vec2>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<Vec2>()); });
    }
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, Vec3> Tween To(Get getter, Set setter, Vec3 end, float duration,
                                                                       TweenTarget target = {}) {
        return Create(
            TweenKind::Vec3, TweenValue::Of(end), duration, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<Vec3>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<Vec3>()); });
    }
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, Color> Tween To(Get getter, Set setter, Color end,
                                                                        float duration, TweenTarget target = {}) {
        return Create(
            TweenKind::Color, TweenValue::Of(end), duration, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<Color>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<Color>()); });
    }
    // A rotation (getter and setter of a Quat) to the rotation of the Euler angles `endEuler`.
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, Quat> Tween ToRotation(Get getter, Set setter, Vec3 endEuler,
                                                                               float duration,
                                                                               RotateMode mode = RotateMode::Shortest,
                                                                               TweenTarget target = {}) {
        bool shortest = mode == RotateMode::Shortest;
        return Create(
            shortest ? TweenKind::Rotation : TweenKind::EulerRotation,
            shortest ? TweenValue::Of(Quat::Euler(endEuler)) : TweenValue::Of(endEuler), duration, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<Quat>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<Quat>()); });
    }

    // ---- shakes ----
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, Vec3>
        Tween Shake(Get getter, Set setter, float duration, ShakeOptions options = {}, TweenTarget target = {}) {
        return CreateShake(
            TweenKind::ShakeVec3, duration, options, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<Vec3>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<Vec3>()); });
    }
    // Offsets are Euler angles in degrees about the rotation's own axes.
    template <class Get, class Set>
    requires std::invocable<Get> && std::invocable<Set, Quat> Tween ShakeRotation(Get getter, Set setter,
                                                                                  float duration,
                                                                                  ShakeOptions options = {},
                                                                                  TweenTarget target = {}) {
        return CreateShake(
            TweenKind::ShakeRotation, duration, options, std::move(target),
            [g = std::move(getter)] { return TweenValue::Of(static_cast<Quat>(g())); },
            [s = std::move(setter)](const TweenValue& v) { s(v.As<Quat>()); });
    }

    // ---- tweens of no property ----
    // A value from `from` to `to` handed to `onValue` on every advance (drivers, counters).
    Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue);
    // `callback` after `seconds` (real seconds when unscaled); the handle can cancel it.
    Tween DelayedCall(float seconds, std::function<void()> callback, bool unscaled = false);
    TweenSequence CreateSequence();

    // ---- the frame ----
    // Moves every playing tween on by its time: scaled or unscaled seconds.
    void Advance(float scaledDeltaTime, float unscaledDeltaTime);

    // ---- by target ----
    // Kills the tweens and sequences whose target key is `targetKey` (not steps inside a
    // sequence); returns how many.
    int KillAll(const void* targetKey, bool complete = false);
    int KillEverything(bool complete = false);
    bool IsTweening(const void* targetKey) const;
    // Tweens and sequences still active, steps inside sequences not counted.
    int ActiveCount() const;

    Random& random() { return random_; }
    Log& log() { return *log_; }

private:
    friend class TweenHandle;
    friend class Tween;
    friend class TweenSequence;

    Tween Create(TweenKind kind, TweenValue end, float duration, TweenTarget target, std::function<TweenValue()> read,
                 std::function<void(const TweenValue&)> write);
    Tween CreateShake(TweenKind kind, float duration, const ShakeOptions& options, TweenTarget target,
                      std::function<TweenValue()> read, std::function<void(const TweenValue&)> write);
    uint32_t NewRecord();
    TweenRecord* Find(uint32_t slot, uint32_t generation);
    void Warn(std::string_view message);

    // Playback.
    void GoTo(TweenRecord& r, double to, bool callbacks);
    void GoToTween(TweenRecord& r, double to, bool callbacks);
    void GoToSequence(TweenRecord& s, double to, bool callbacks);
    void PlayRun(TweenRecord& s, int64_t run, double from, double to, bool includeStart, bool callbacks);
    void ScrubForward(TweenRecord& s, double from, double to, bool includeStart, bool callbacks);
    void ScrubBackward(TweenRecord& s, double from, double to, bool callbacks);
    void Render(TweenRecord& s, double playhead);
    void Fire(TweenRecord& r, std::function<void()> TweenRecord::*callback);
    void Start(TweenRecord& r);
    void LoseTarget(TweenRecord& r);
    void MarkDead(TweenRecord& r);
    void CompleteNow(TweenRecord& r);
    void Kill(TweenRecord& r, bool complete);
    void Compact();
    void Free(uint32_t slot);

    // Sequence building.
    bool CanAddSteps(TweenRecord& s);
    void AddStep(TweenRecord& s, double at, const TweenHandle& child);
    void AddCallback(TweenRecord& s, double at, std::function<void()> callback);

    TweenValue ValueAt(const TweenRecord& r, double elapsed) const;

    std::shared_ptr<TweenManager> self_; // handles hold it weakly, so they outlive the manager safely
    Log ownLog_;
    Log* log_;
    Random random_;
    std::deque<TweenRecord> records_; // a deque keeps references stable while callbacks add tweens
    std::vector<uint32_t> free_;
    std::vector<uint32_t> order_; // top-level tweens in creation order
    int busyDepth_ = 0;
    bool advancing_ = false;
    bool needsCompaction_ = false;
};

} // namespace engine
