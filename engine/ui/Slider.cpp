/*
 * Keeps a number in step with its fill and handle rectangles. Pointer input is turned into a
 * fraction of the slider's width, then into a value, and goes through SetValue like a call from
 * code. Each path that stores a value constrains it first and then updates the rectangles'
 * anchors.
 */
#include "engine/ui/Slider.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Constrain(float v) const {
    if (!std::isfinite(v)) v = minValue;
    // std::clamp needs ordered bounds, so a reversed range such as 10 to 0 is sorted first.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: 2.5 between 10 and 0 gives -7.5 /
    // -10 = 0.75.
    if (maxValue == minValue) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::ShowValue() {
    float n = normalizedValue();
    if (RectTransform* f = fillRect.Get()) f->anchorMax.x = n;
    if (RectTransform* h = handleRect.Get()) h->anchorMin.x = h->anchorMax.x = n;
}

void Slider::SetValue(float v) {
    float next = Constrain(v);
    if (next == value) return;
    value = next;
    // The value and rectangles are updated before the event, so listeners see the new state.
    ShowValue();
    onValueChanged.Invoke(value);
}

void Slider::SetValueWithoutNotify(float v) {
    value = Constrain(v);
    ShowValue();
}

// Uses the point stored by SetPointer, which must therefore be called before this.
void Slider::OnPointerDown() { OnPointerDrag(pointer_); }

void Slider::OnPointerDrag(Vec2 p) {
    if (!IsInteractable()) return;
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt || rt->rect().width <= 0) return;
    float t = std::clamp((p.x - rt->rect().x) / rt->rect().width, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::Start() {
    value = Constrain(value);
    ShowValue();
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Inherit<Selectable>()
        .Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value)
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Field("fillRect", &Slider::fillRect)
        .Field("handleRect", &Slider::handleRect)
        .Operation("SetValue", &Slider::SetValue)
        .Operation("SetValueWithoutNotify", &Slider::SetValueWithoutNotify);
}

} // namespace engine
