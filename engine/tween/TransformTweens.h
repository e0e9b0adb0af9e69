#pragma once
// Tweens of a transform's placement, on its world's tween manager. Each is keyed by the
// transform (KillTweens and KillAll(&transform) reach them) and ends quietly with its object.
//
//   TweenLocalScale(transform, 1.2f, 0.5f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
//   TweenRotation(transform, {0, 0, 10}, 0.5f).SetLoops(-1, LoopType::Yoyo);
//   ShakeLocalRotation(transform, 1, {.strength = {0, 0, 15}, .vibrato = 10}).SetLoops(-1);

#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"

namespace engine {

Tween TweenPosition(Transform& transform, Vec3 end, float duration);
Tween TweenLocalPosition(Transform& transform, Vec3 end, float duration);
Tween TweenLocalPositionX(Transform& transform, float end, float duration);
Tween TweenLocalPositionY(Transform& transform, float end, float duration);
Tween TweenLocalPositionZ(Transform& transform, float end, float duration);

Tween TweenLocalScale(Transform& transform, Vec3 end, float duration);
// The same end on every axis.
Tween TweenLocalScale(Transform& transform, float end, float duration);
Tween TweenLocalScaleX(Transform& transform, float end, float duration);
Tween TweenLocalScaleY(Transform& transform, float end, float duration);
Tween TweenLocalScaleZ(Transform& transform, float end, float duration);

// World rotation to the Euler angles `endEuler` (degrees).
Tween TweenRotation(Transform& transform, Vec3 endEuler, float duration, RotateMode mode = RotateMode::Shortest);
Tween TweenLocalRotation(Transform& transform, Vec3 endEuler, float duration, RotateMode mode = RotateMode::Shortest);

// Shakes around the value at start, ending exactly on it.
Tween ShakeLocalPosition(Transform& transform, float duration, ShakeOptions options = {});
// Strength in degrees about the local axes.
Tween ShakeLocalRotation(Transform& transform, float duration, ShakeOptions options = {});

// Kills the tweens keyed by this transform; returns how many.
int KillTweens(Transform& transform, bool complete = false);

} // namespace engine
