/*
 * Polls a list of objects to learn how many are gone. Start hides the success panel, clears the
 * description label, begins its reveal and launches BreakageCheck beside it. That loop recounts,
 * redraws the counter, and then either waits for the next check or starts the completion sequence
 * and ends.
 */
#include "game/objectives/LevelManager.h"

#include "engine/core/World.h"
#include "game/objectives/ObjectiveSequences.h"

#include <string>

namespace zorvik {

void LevelManager::Reflect(engine::TypeBuilder<LevelManager>& t) {
    t.Field("breakableItems", &LevelManager::breakableItems)
        .Field("requiredBrokenItems", &LevelManager::requiredBrokenItems)
        .Field("brokenItemsCount", &LevelManager::brokenItemsCount)
        .Field("breakItemCounterText", &LevelManager::breakItemCounterText)
        .Field("successPanel", &LevelManager::successPanel)
        .Field("LevelUpSound", &LevelManager::LevelUpSound)
        .Field("LevelUp", &LevelManager::LevelUp)
        .Field("levelDescriptionText", &LevelManager::levelDescriptionText)
        .Field("levelDescription", &LevelManager::levelDescription)
        .Operation("UpdateCounterUI", &LevelManager::UpdateCounterUI);
}

void LevelManager::Start() {
    WarnMissingParts(*this, "LevelManager",
                     {{"breakItemCounterText", bool(breakItemCounterText)},
                      {"successPanel", bool(successPanel)},
                      {"LevelUpSound", bool(LevelUpSound)},
                      {"LevelUp", bool(LevelUp)},
                      {"levelDescriptionText", bool(levelDescriptionText)}});
    SetPartShown(successPanel, false);
    if (engine::Text* label = levelDescriptionText.Get()) {
        label->gameObject().SetActive(true);
        label->SetText({});
    }
    UpdateCounterUI();
    revealSequence = StartSequence(RevealDescription(levelDescriptionText, levelDescription));
    checkSequence = StartSequence(BreakageCheck());
}

// Counts from scratch and remembers nothing, so an item that is shown again before the next check
// no longer counts. An item also counts while only its parent is hidden.
int LevelManager::CountBroken() const {
    int broken = 0;
    for (const engine::Ref<engine::GameObject>& entry : breakableItems) {
        engine::GameObject* item = entry.Get();
        // An object destroyed this frame is gone already, though it is freed only at the frame's end.
        if (!item || item->IsDestroyPending() || !item->activeInHierarchy()) ++broken;
    }
    return broken;
}

void LevelManager::UpdateCounterUI() {
    if (engine::Text* label = breakItemCounterText.Get())
        label->SetText(std::to_string(brokenItemsCount) + " / " + std::to_string(requiredBrokenItems));
}

engine::Sequence LevelManager::BreakageCheck() {
    while (true) {
        brokenItemsCount = CountBroken();
        UpdateCounterUI();
        // Tests for at-least because several items can go between two checks: with 3 required, a
        // jump from 2 to 4 still completes. A requirement of 0 is met at the first check.
        if (brokenItemsCount >= requiredBrokenItems) {
            completionSequence = StartSequence(CompleteObjective(LevelUpSound, LevelUp, successPanel));
            // Ending the loop here keeps completion to one run. The count then stays as it was,
            // even if more items break.
            co_return;
        }
        co_await engine::WaitSeconds(kCheckSeconds);
    }
}

} // namespace zorvik
