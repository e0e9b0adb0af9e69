/*
 * Both callbacks go through one helper, so the button's active state follows each enable and
 * disable; with no button set, either call does nothing.
 */
#include "game/weapons/ButtonEnebleDisable.h"

namespace zorvik {

void ButtonEnebleDisable::Reflect(engine::TypeBuilder<ButtonEnebleDisable>& t) {
    t.Field("FireButton", &ButtonEnebleDisable::FireButton);
}

void ButtonEnebleDisable::OnEnable() { SetButtonShown(true); }

void ButtonEnebleDisable::OnDisable() { SetButtonShown(false); }

void ButtonEnebleDisable::SetButtonShown(bool shown) {
    if (engine::GameObject* button = FireButton.Get()) button->SetActive(shown);
}

} // namespace zorvik
