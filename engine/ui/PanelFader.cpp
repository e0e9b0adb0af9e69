/*
 * Flips a panel between shown and hidden, starting from the state its group's alpha suggests.
 */
#include "engine/ui/PanelFader.h"

#include "engine/tween/TweenSystem.h"
#include "engine/ui/InterfaceTweens.h"

namespace engine {

void PanelFader::Start() {
    if (CanvasGroup* g = group.Get()) shown_ = g->alpha > 0.5f;
}

void PanelFader::Toggle() {
    CanvasGroup* g = group.Get();
    if (!g) {
        world().log().Warning("PanelFader on '" + name() + "' has no group to fade");
        return;
    }
    shown_ = !shown_;
    // Without this, a second toggle during a fade would leave two tweens writing the same alpha.
    Tweens(world()).KillAll(static_cast<const Object*>(g));
    g->blocksRaycasts = shown_;
    g->interactable = shown_;
    TweenAlpha(*g, shown_ ? 1.0f : 0.0f, duration).SetEase(Ease::InOutSine);
}

} // namespace engine
