#pragma once
// The common part of the pointer-driven controls (button, toggle, slider, dropdown): an
// interactable flag that also honours every alpha group above the control.

#include "engine/core/Component.h"
#include "engine/core/PointerTarget.h"
#include "engine/core/Reflection.h"
#include "engine/core/Math.h"

namespace engine {

class Selectable : public Component, public PointerTarget {
public:
    bool interactable = true;
    // Multiplied into the graphic on the same object while pressed / while not interactable.
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.5f};

    // Its own flag and every alpha group above it allow interaction, and it is active and enabled.
    bool IsInteractable() const;
    void SetInteractable(bool on) { interactable = on; }

    // While the pointer that pressed it moves (canvas units); sliders follow it.
    virtual void OnPointerDrag(Vec2 /*canvasPoint*/) {}

    static void Reflect(TypeBuilder<Selectable>& t) {
        t.Field("interactable", &Selectable::interactable)
            .Field("pressedColor", &Selectable::pressedColor)
            .Field("disabledColor", &Selectable::disabledColor)
            .Operation("SetInteractable", &Selectable::SetInteractable);
    }
};

} // namespace engine
