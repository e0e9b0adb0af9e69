/*
 * Builds tweens from a getter and setter pair on one component, run by the tween manager of that
 * component's world. The end value is absolute, the pair captures a raw pointer, and
 * TweenTarget::Of ties the tween to the component it writes to.
 */
#include "engine/ui/InterfaceTweens.h"

#include "engine/core/GameObject.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

namespace {
TweenManager& ManagerOf(Component& c) { return Tweens(c.world()); }
} // namespace

// Components are reached by pointer: the tween's lifeline check keeps every call on a live one.
Tween TweenAnchoredPosition(RectTransform& rect, Vec2 end, float duration) {
    RectTransform* r = &rect;
    return ManagerOf(rect).To([r] { return r->anchoredPosition; }, [r](Vec2 v) { r->anchoredPosition = v; }, end,
                              duration, TweenTarget::Of(rect));
}

Tween TweenAnchoredPositionX(RectTransform& rect, float end, float duration) {
    RectTransform* r = &rect;
    // Touches one axis only, so an X and a Y tween can run on the same rectangle without
    // overwriting each other.
    return ManagerOf(rect).To([r] { return r->anchoredPosition.x; }, [r](float v) { r->anchoredPosition.x = v; }, end,
                              duration, TweenTarget::Of(rect));
}

Tween TweenAnchoredPositionY(RectTransform& rect, float end, float duration) {
    RectTransform* r = &rect;
    return ManagerOf(rect).To([r] { return r->anchoredPosition.y; }, [r](float v) { r->anchoredPosition.y = v; }, end,
                              duration, TweenTarget::Of(rect));
}

Tween TweenAlpha(CanvasGroup& group, float end, float duration) {
    CanvasGroup* g = &group;
    // Changes the alpha alone; whether the group blocks or accepts the pointer is left to the
    // caller, as PanelFader::Toggle does.
    return ManagerOf(group).To([g] { return g->alpha; }, [g](float v) { g->alpha = v; }, end, duration,
                               TweenTarget::Of(group));
}

Tween TweenFillAmount(UiImage& image, float end, float duration) {
    UiImage* i = &image;
    // Goes through SetFillAmount instead of the field, so each step gets whatever handling the
    // setter gives.
    return ManagerOf(image).To([i] { return i->fillAmount; }, [i](float v) { i->SetFillAmount(v); }, end, duration,
                               TweenTarget::Of(image));
}

Tween TweenValue(Slider& slider, float end, float duration) {
    Slider* s = &slider;
    return ManagerOf(slider).To([s] { return s->value; }, [s](float v) { s->SetValue(v); }, end, duration,
                                TweenTarget::Of(slider));
}

Tween TweenColorAlpha(Graphic& graphic, float end, float duration) {
    Graphic* g = &graphic;
    // Red, green and blue stay untouched, so a colour change made meanwhile is kept.
    return ManagerOf(graphic).To([g] { return g->color.a; }, [g](float v) { g->color.a = v; }, end, duration,
                                 TweenTarget::Of(graphic));
}

} // namespace engine
