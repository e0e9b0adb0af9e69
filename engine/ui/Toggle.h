#pragma once
// An on/off control: a click flips it; value-changed is raised only when the state changes,
// never by SetIsOnWithoutNotify. The optional check mark object is shown while on.

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Toggle : public Selectable {
public:
    bool isOn = false;
    EventOf<bool> onValueChanged;
    Ref<GameObject> checkmark;

    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick() override;

    static void Reflect(TypeBuilder<Toggle>& t);

protected:
    void Start() override { ShowState(); }

private:
    void ShowState();
};

} // namespace engine
