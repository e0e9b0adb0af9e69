/*
 * Keeps the chosen index within the option list, mirrors it in the caption and tracks whether the
 * list is open. Changes made through the methods end in RefreshShownValue, and SetValue alone goes
 * on to raise the event. A click on the control here only opens or closes the list; ItemAt finds
 * the row under a point by testing the rectangles from ItemRect.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

namespace engine {

int Dropdown::Clamp(int index) const {
    // With no options the upper bound below would be -1, and std::clamp is undefined when the
    // bounds are reversed.
    if (options.empty()) return 0;
    return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
    int next = Clamp(index);
    if (next == value) return;
    value = next;
    RefreshShownValue();
    // Raised last, so listeners already see the new value and caption.
    onValueChanged.Invoke(value);
}

void Dropdown::SetValueWithoutNotify(int index) {
    value = Clamp(index);
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    // Both options and value are public and may have changed since the last call, so the index is
    // clamped again before the lookup.
    value = Clamp(value);
    if (Text* caption = captionText.Get())
        caption->text = options.empty() ? std::string() : options[static_cast<size_t>(value)];
}

void Dropdown::ClearOptions() {
    options.clear();
    value = 0;
    expanded_ = false;
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::Show() {
    if (!options.empty()) expanded_ = true;
}

UiRect Dropdown::ItemRect(int index) const {
    const RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return {};
    const UiRect& r = rt->rect();
    // Rows run downwards while y grows upwards: for a control at y 100 and 30 high, row 0 starts
    // at 70 and row 1 at 40.
    return {r.x, r.y - r.height * static_cast<float>(index + 1), r.width, r.height};
}

int Dropdown::ItemAt(Vec2 p) const {
    if (!expanded_) return -1;
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
        if (ItemRect(i).Contains(p)) return i;
    return -1;
}

void Dropdown::OnPointerClick() {
    if (!IsInteractable()) return;
    if (expanded_) Hide();
    else Show();
}

void Dropdown::Reflect(TypeBuilder<Dropdown>& t) {
    t.Inherit<Selectable>()
        .Field("options", &Dropdown::options)
        .Field("value", &Dropdown::value)
        .Field("onValueChanged", &Dropdown::onValueChanged)
        .Field("captionText", &Dropdown::captionText)
        .Operation("SetValue", &Dropdown::SetValue)
        .Operation("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Operation("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Operation("ClearOptions", &Dropdown::ClearOptions)
        .Operation("AddOption", &Dropdown::AddOption);
}

} // namespace engine
