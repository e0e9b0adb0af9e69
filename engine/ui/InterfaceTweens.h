#pragma once
// One-line tweens of the interface properties the game animates, on the world's tween manager;
// each is keyed by its component (KillAll(&component) reaches it) and ends quietly with it.
//
//   TweenAlpha(*panelGroup, 0, 0.4f).SetEase(Ease::OutQuad);
//   TweenFillAmount(*staminaRing, 0.25f, 1.0f);

#include "engine/tween/TweenManager.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

namespace engine {

Tween TweenAnchoredPosition(RectTransform& rect, Vec2 end, float duration);
Tween TweenAnchoredPositionX(RectTransform& rect, float end, float duration);
Tween TweenAnchoredPositionY(RectTransform& rect, float end, float duration);
Tween TweenAlpha(CanvasGroup& group, float end, float duration);
Tween TweenFillAmount(UiImage& image, float end, float duration);
// Sets the value with notification, as dragging would.
Tween TweenValue(Slider& slider, float end, float duration);
// The alpha of a text's (or image's) colour.
Tween TweenColorAlpha(Graphic& graphic, float end, float duration);

} // namespace engine
