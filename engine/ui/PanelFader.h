#pragma once
// Fades an alpha group in and out with a tween each time Toggle is called (a button's click
// binding in a scene file); while faded out the group neither draws nor takes the pointer.

#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

class PanelFader : public Component {
public:
    Ref<CanvasGroup> group;
    float duration = 0.35f;

    void Toggle();
    bool shown() const { return shown_; }

    static void Reflect(TypeBuilder<PanelFader>& t) {
        t.Field("group", &PanelFader::group)
            .Field("duration", &PanelFader::duration)
            .Operation("Toggle", &PanelFader::Toggle);
    }

protected:
    void Start() override;

private:
    bool shown_ = true;
};

} // namespace engine
