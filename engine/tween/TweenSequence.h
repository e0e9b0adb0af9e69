#pragma once
// A timeline of tweens and callbacks played as one: appended steps run one after another, a joined
// step starts with the step before it, inserted steps start at a given time, intervals are pauses.
// Nested tweens read their start values when the timeline reaches them, and from then on the
// sequence alone drives them (they cannot be paused or killed on their own).
//
//   TweenSequence s = Tweens(world).CreateSequence();
//   s.Append(TweenLocalPositionX(t, x + 200, 1)).Join(TweenLocalScaleX(t, 0.5f, 1)).AppendInterval(0.2f);
//   s.SetLoops(-1, LoopType::Yoyo).SetUpdate(true);
//
// Steps can only be added before the sequence first advances. Callbacks fire when the playhead
// passes them, backwards too while a yoyo plays back (inside a nested sequence, forwards only);
// a restart puts every step back to its start without firing anything.

#include "engine/tween/Tween.h"

#include <functional>

namespace engine {

class TweenSequence : public TweenSettings<TweenSequence> {
public:
    TweenSequence() = default;

    // After everything added so far.
    TweenSequence& Append(const TweenHandle& tween);
    // Starting together with the tween added last.
    TweenSequence& Join(const TweenHandle& tween);
    // Starting `atTime` seconds into the sequence.
    TweenSequence& Insert(float atTime, const TweenHandle& tween);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& AppendCallback(std::function<void()> callback);
    TweenSequence& InsertCallback(float atTime, std::function<void()> callback);

private:
    friend class TweenManager;
    TweenSequence(std::weak_ptr<TweenManager> manager, uint32_t slot, uint32_t generation)
        : TweenSettings(std::move(manager), slot, generation) {}
};

} // namespace engine
