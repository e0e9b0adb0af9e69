/*
 * Holds an on/off state and mirrors it onto an optional check mark object. Clicks go through
 * SetIsOn, which stores the state, updates the mark and then raises the event, in that order.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/GameObject.h"

namespace engine {

void Toggle::ShowState() {
    if (GameObject* mark = checkmark.Get(); mark && mark->activeSelf() != isOn) mark->SetActive(isOn);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    ShowState();
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    // No early return here, so the mark is brought back in line even when the state is unchanged.
    isOn = on;
    ShowState();
}

void Toggle::OnPointerClick() {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::Reflect(TypeBuilder<Toggle>& t) {
    t.Inherit<Selectable>()
        .Field("isOn", &Toggle::isOn)
        .Field("onValueChanged", &Toggle::onValueChanged)
        .Field("checkmark", &Toggle::checkmark)
        .Operation("SetIsOn", &Toggle::SetIsOn)
        .Operation("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
}

} // namespace engine
