/*
 * Counts hits one call at a time and starts the shared completion sequence when the count reaches
 * the target. Start warns about unset parts, begins the description reveal, draws the counter and
 * hides the success panel. From then on RegisterHit drives the count, and the two sequence handles
 * serve to tell whether the reveal or the completion is still running.
 */
#include "game/objectives/HexmoraHitManager.h"

#include "engine/core/World.h"
#include "game/objectives/ObjectiveSequences.h"

#include <limits>
#include <string>

namespace zorvik {

void HexmoraHitManager::Reflect(engine::TypeBuilder<HexmoraHitManager>& t) {
    t.Field("hexmoraHitItem", &HexmoraHitManager::hexmoraHitItem)
        .Field("currentHits", &HexmoraHitManager::currentHits)
        .Field("levelDescriptionText", &HexmoraHitManager::levelDescriptionText)
        .Field("HitItemCounterText", &HexmoraHitManager::HitItemCounterText)
        .Field("levelDescription", &HexmoraHitManager::levelDescription)
        .Field("successPanel", &HexmoraHitManager::successPanel)
        .Field("LevelUp", &HexmoraHitManager::LevelUp)
        .Field("LevelUpSound", &HexmoraHitManager::LevelUpSound)
        .Operation("RegisterHit", &HexmoraHitManager::RegisterHit)
        .Operation("UpdateCounterUI", &HexmoraHitManager::UpdateCounterUI);
}

void HexmoraHitManager::Awake() { instance = this; }

void HexmoraHitManager::Start() {
    WarnMissingParts(*this, "HexmoraHitManager",
                     {{"levelDescriptionText", bool(levelDescriptionText)},
                      {"HitItemCounterText", bool(HitItemCounterText)},
                      {"successPanel", bool(successPanel)},
                      {"LevelUp", bool(LevelUp)},
                      {"LevelUpSound", bool(LevelUpSound)}});
    if (engine::Text* label = levelDescriptionText.Get()) {
        label->gameObject().SetActive(true);
        label->SetText({});
    }
    revealSequence = StartSequence(RevealDescription(levelDescriptionText, levelDescription));
    UpdateCounterUI();
    SetPartShown(successPanel, false);
    // RegisterHit raises the count before it compares, so a target of 3 with 3 hits already
    // counted goes straight to 4 and is never equal.
    if (hexmoraHitItem <= currentHits)
        world().log().Warning("HexmoraHitManager '" + name() + "' needs " + std::to_string(hexmoraHitItem) +
                              " hits but has " + std::to_string(currentHits) + " already; it will never complete.");
}

void HexmoraHitManager::UpdateCounterUI() {
    if (engine::Text* label = HitItemCounterText.Get())
        label->SetText(std::to_string(currentHits) + " / " + std::to_string(hexmoraHitItem));
}

void HexmoraHitManager::RegisterHit() {
    // Stops at the largest int, because one more increment would be signed overflow, which is
    // undefined.
    if (currentHits < std::numeric_limits<int>::max()) ++currentHits;
    UpdateCounterUI();
    world().log().Info("Item hit Hexmora! Current hits: " + std::to_string(currentHits));
    // Tests for equality, not at-least, so that later hits do not start completion again: with a
    // target of 3 the third hit starts it, and the fourth makes 4 and starts nothing.
    if (currentHits == hexmoraHitItem)
        completionSequence = StartSequence(CompleteObjective(LevelUpSound, LevelUp, successPanel));
}

} // namespace zorvik
