/*
 * Each pointer handler checks IsInteractable at the moment it is called and only then raises its
 * event, so a control disabled mid-press raises onPress without the matching onRelease.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::OnPointerDown() {
    if (IsInteractable()) onPress.Invoke();
}
void Button::OnPointerUp() {
    if (IsInteractable()) onRelease.Invoke();
}
void Button::OnPointerClick() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Inherit<Selectable>()
        .Field("onClick", &Button::onClick)
        .Field("onPress", &Button::onPress)
        .Field("onRelease", &Button::onRelease)
        .Operation("Click", &Button::Click);
}

} // namespace engine
