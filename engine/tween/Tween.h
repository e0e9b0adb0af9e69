#pragma once
// Handles to running tweens. A handle is a small weak reference (slot and generation in its
// manager): it reads as inactive once its tween completed or was killed, and every setting on a
// dead handle does nothing, so game code may keep handles as long as it likes.
//
//   Tween pulse = TweenLocalScale(transform, 1.1f, 0.6f).SetEase(Ease::InOutQuad).SetLoops(-1, LoopType::Yoyo);
//   ...
//   pulse.Kill();

#include "engine/tween/Ease.h"
#include "engine/tween/TweenTarget.h"
#include "engine/tween/TweenValue.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class TweenManager;
struct TweenRecord;

// How a looping tween starts its next run: from the start again, back the way it came, or from
// where the last run ended (each run adds the change once more).
enum class LoopType { Restart, Yoyo, Incremental };

// How a rotation tween reaches Euler end angles: the shortest way round, or by turning each
// Euler angle from its start value to the given one (a turn of 720 degrees spins twice).
enum class RotateMode { Shortest, BeyondFullCircle };

// What every handle can do, tween or sequence.
class TweenHandle {
public:
    TweenHandle() = default;

    // Neither completed nor killed.
    bool IsActive() const;
    // Active and not paused (also while its delay runs).
    bool IsPlaying() const;
    // Ends it now. Completing jumps to the end as one long step would (values reach their end,
    // callbacks on the way fire, then the complete callback); an endless loop finishes the run in
    // progress. Without completing, values stay where they are and nothing fires.
    void Kill(bool complete = false);
    void Pause();
    void Play();

    // One run, or all runs (infinity for endless loops); the delay is not included.
    double Duration(bool includeLoops = true) const;
    // Time advanced so far, delay included.
    double Elapsed() const;
    int CompletedLoops() const;

    // The same tween of the same manager.
    bool operator==(const TweenHandle& other) const {
        return slot_ == other.slot_ && generation_ == other.generation_ && !manager_.owner_before(other.manager_) &&
               !other.manager_.owner_before(manager_);
    }

protected:
    friend class TweenManager;
    friend class TweenSequence;
    TweenHandle(std::weak_ptr<TweenManager> manager, uint32_t slot, uint32_t generation)
        : manager_(std::move(manager)), slot_(slot), generation_(generation) {}

    // The live record and its manager, or null for a dead handle.
    TweenRecord* Record(TweenManager** manager = nullptr) const;

    void ApplyLoops(int loops, LoopType type);
    void ApplyDelay(float seconds);
    void ApplyUpdate(bool unscaled);
    void ApplyTarget(TweenTarget target);
    void ApplyCallback(int which, std::function<void()> callback);

    std::weak_ptr<TweenManager> manager_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Chainable settings shared by tweens and sequences; each returns the handle it was called on.
template <class Self>
class TweenSettings : public TweenHandle {
public:
    TweenSettings() = default;

    // Runs in all (1 = once, -1 = forever).
    Self& SetLoops(int loops, LoopType type = LoopType::Restart) {
        ApplyLoops(loops, type);
        return self();
    }
    // Seconds before it starts; only before it has advanced.
    Self& SetDelay(float seconds) {
        ApplyDelay(seconds);
        return self();
    }
    // Unscaled tweens run on real time: they keep moving while the game's time scale is 0.
    Self& SetUpdate(bool unscaled) {
        ApplyUpdate(unscaled);
        return self();
    }
    // The key KillAll matches, and the object whose death ends the tween quietly.
    Self& SetTarget(TweenTarget target) {
        ApplyTarget(std::move(target));
        return self();
    }
    // Every time it moves.
    Self& OnUpdate(std::function<void()> callback) {
        ApplyCallback(0, std::move(callback));
        return self();
    }
    // At the end of every run, the last one included.
    Self& OnStepComplete(std::function<void()> callback) {
        ApplyCallback(1, std::move(callback));
        return self();
    }
    // Once, after the last run; the handle already reads as inactive inside it.
    Self& OnComplete(std::function<void()> callback) {
        ApplyCallback(2, std::move(callback));
        return self();
    }

protected:
    using TweenHandle::TweenHandle;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

// One property of one target, from its value when the tween starts to an end value.
class Tween : public TweenSettings<Tween> {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    // The end value counts from the start value (added; for rotations, turned by). Only before start.
    Tween& SetRelative(bool relative = true);

    // The value it sets at `elapsed` seconds (delay included), without touching anything: from the
    // start value it read, or, before it started, from the property's value now.
    // T is the type it animates (rotations are Quat); another T logs a warning and gives T{}.
    template <class T>
    T ValueAt(double elapsed) const {
        return ValueAtRaw(elapsed, TweenValue::TypeOf<T>()).template As<T>();
    }

private:
    friend class TweenManager;
    Tween(std::weak_ptr<TweenManager> manager, uint32_t slot, uint32_t generation)
        : TweenSettings(std::move(manager), slot, generation) {}
    TweenValue ValueAtRaw(double elapsed, TweenValueType type) const;
};

} // namespace engine
