#pragma once
// An alpha group: its alpha multiplies into everything below it (nested groups multiply),
// `interactable` false makes every control below it ignore the pointer, and `blocksRaycasts`
// false lets the pointer pass through everything below it.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    void SetAlpha(float a) { alpha = a; }

    static void Reflect(TypeBuilder<CanvasGroup>& t) {
        t.Field("alpha", &CanvasGroup::alpha)
            .Field("interactable", &CanvasGroup::interactable)
            .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
            .Operation("SetAlpha", &CanvasGroup::SetAlpha);
    }
};

} // namespace engine
