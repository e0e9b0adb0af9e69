/*
 * Builds a small overlay and keeps it fed with an averaged frame rate. Create assembles the
 * objects and applies the stored choice; after that Update counts frames and real time until a
 * window is full, writes the figures to the label and starts again. Showing or hiding the line
 * discards a half-filled window.
 */
#include "engine/ui/FrameRateLine.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"

#include <cstdio>

namespace engine {

namespace {

constexpr int kTopmostSortOrder = 32000;

} // namespace

FrameRateLine& FrameRateLine::Create(World& world) {
    GameObject& root = world.CreateObject("Frame Rate Line");
    world.DontDestroyOnLoad(root);
    Canvas* canvas = root.AddComponent<Canvas>();
    canvas->sortOrder = kTopmostSortOrder;

    GameObject& panel = world.CreateObject("Backing", &root);
    RectTransform* rect = panel.AddComponent<RectTransform>();
    // The bottom-left corner: play screens keep their counters along the top.
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    rect->anchoredPosition = {6, 4};
    rect->sizeDelta = {200, 30};
    UiImage* backing = panel.AddComponent<UiImage>();
    backing->color = {0, 0, 0, 0.55f};
    backing->raycastTarget = false;

    GameObject& labelObject = world.CreateObject("Label", &panel);
    RectTransform* labelRect = labelObject.AddComponent<RectTransform>();
    labelRect->anchorMin = {0, 0};
    labelRect->anchorMax = {1, 1};
    labelRect->sizeDelta = {-16, 0};
    Text* label = labelObject.AddComponent<Text>();
    label->fontSize = 18;
    label->alignment = TextAlignment::MiddleLeft;
    label->wrap = false;
    label->richText = false;
    label->color = {0.85f, 1, 0.75f, 1};
    label->text = Format(0, 0);

    // Sits on the root, not on the panel, so hiding the panel does not stop Update from listening
    // for the toggle key.
    FrameRateLine* line = root.AddComponent<FrameRateLine>();
    line->panel_ = &panel;
    line->label_ = label;
    // Set directly because SetShown would write the value just read back to the settings. Any
    // stored number other than 1 counts as hidden.
    line->shown_ = world.settings().GetInt(kSettingKey, 0) == 1;
    panel.SetActive(line->shown_);
    return *line;
}

std::string FrameRateLine::Format(int frames, double seconds) {
    // Guards both divisions below. For example, 31 frames in 0.5 seconds give "62 fps  16.1 ms".
    if (frames <= 0 || seconds <= 0) return "-- fps";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f fps  %.1f ms", frames / seconds, seconds * 1000 / frames);
    return text;
}

void FrameRateLine::SetShown(bool on) {
    // The setting is written only on a real change, while the panel and the counters are brought
    // into line on every call.
    if (on != shown_) {
        shown_ = on;
        world().settings().SetInt(kSettingKey, on ? 1 : 0);
    }
    if (GameObject* panel = panel_.Get()) panel->SetActive(on);
    // A fresh window, so the first figure shown is not an average over time spent hidden.
    frames_ = 0;
    seconds_ = 0;
}

void FrameRateLine::Update() {
    // Tested before the hidden check, or the key could never bring the line back.
    if (world().input().GetKeyDownIgnoringConsumed(toggleKey)) {
        Toggle();
        return;
    }
    if (!shown_) return;
    ++frames_;
    // Unscaled time keeps the figure true while the game is paused or slowed.
    seconds_ += world().time().unscaledDeltaTime();
    // The window closes on the first frame that reaches the limit, so it usually runs slightly
    // over; Format divides by the time measured, not by the constant.
    if (seconds_ < kWindowSeconds) return;
    line_ = Format(frames_, seconds_);
    if (Text* label = label_.Get()) label->SetText(line_);
    frames_ = 0;
    seconds_ = 0;
}

} // namespace engine
