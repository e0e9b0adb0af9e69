#pragma once
// A horizontal value control between minValue and maxValue (whole numbers if asked): pressing
// or dragging over it sets the value from the pointer's position across its rectangle.
// Value-changed is raised only when the clamped value changes, never by SetValueWithoutNotify.
// The optional fill and handle rectangles follow the value through their anchors.

#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    EventOf<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // 0..1 across the range.
    float normalizedValue() const;
    // The value a raw one becomes: clamped, rounded if whole numbers.
    float Constrain(float v) const;

    void OnPointerDown() override;
    void OnPointerDrag(Vec2 canvasPoint) override;
    // Where the last press or drag was, for OnPointerDown (set by the interface system).
    void SetPointer(Vec2 canvasPoint) { pointer_ = canvasPoint; }

    static void Reflect(TypeBuilder<Slider>& t);

protected:
    void Start() override;

private:
    void ShowValue();
    Vec2 pointer_;
};

} // namespace engine
