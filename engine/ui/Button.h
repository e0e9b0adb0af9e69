#pragma once
// A clickable control: press, release and click (a press and a release over it) events, each a
// list of file bindings and run-time listeners. Ignores the pointer while not interactable.
//
//   button->onClick.AddListener([&] { menu.Close(); });

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button : public Selectable {
public:
    Event onClick;
    Event onPress;
    Event onRelease;

    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnPointerClick() override;
    // Raises the click from code, as a pointer click would.
    void Click() { OnPointerClick(); }

    static void Reflect(TypeBuilder<Button>& t);
};

} // namespace engine
