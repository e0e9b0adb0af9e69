#pragma once
// A choice among a list of strings: a click opens the list below the control (drawn on top of
// everything), a click on an item chooses it and closes the list, a click elsewhere just closes
// it. Value-changed is raised only when the index changes, never by SetValueWithoutNotify. The
// caption text, when set, shows the chosen option.

#include "engine/core/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace engine {

class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    int value = 0;
    EventOf<int> onValueChanged;
    Ref<Text> captionText;

    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    // Shows the current option in the caption (after changing the options from code).
    void RefreshShownValue();
    void ClearOptions();
    void AddOptions(const std::vector<std::string>& more);
    void AddOption(std::string option) { AddOptions({std::move(option)}); }

    bool isExpanded() const { return expanded_; }
    void Show();
    void Hide() { expanded_ = false; }
    // The open list's rows, in canvas units, one per option, stacked below the control.
    UiRect ItemRect(int index) const;
    // The row under a canvas point, or -1.
    int ItemAt(Vec2 canvasPoint) const;

    void OnPointerClick() override;

    static void Reflect(TypeBuilder<Dropdown>& t);

protected:
    void Start() override { RefreshShownValue(); }
    void OnDisable() override { expanded_ = false; }

private:
    int Clamp(int index) const;
    bool expanded_ = false;
};

} // namespace engine
