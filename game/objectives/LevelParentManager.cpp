/*
 * Shows one level object out of a list and keeps its index in the settings store, so that the next
 * load resumes there. Awake reads and checks the index, and Start shows the matching level.
 * NextLevel and ResetProgress move the index, store it and refresh the number and picture. The
 * index runs from 0, while the label shows it plus one.
 */
#include "game/objectives/LevelParentManager.h"

#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "game/objectives/StoredValues.h"

namespace zorvik {

void LevelParentManager::Reflect(engine::TypeBuilder<LevelParentManager>& t) {
    t.Field("levels", &LevelParentManager::levels)
        .Field("levelText", &LevelParentManager::levelText)
        .Field("levelImage", &LevelParentManager::levelImage)
        .Field("levelImages", &LevelParentManager::levelImages)
        .Field("currentLevelIndex", &LevelParentManager::currentLevelIndex)
        .Operation("NextLevel", &LevelParentManager::NextLevel)
        .Operation("ResetProgress", &LevelParentManager::ResetProgress)
        .Operation("ActivateLevel", &LevelParentManager::ActivateLevel)
        .Operation("UpdateLevelUI", &LevelParentManager::UpdateLevelUI);
}

void LevelParentManager::Awake() {
    instance = this;
    currentLevelIndex = ReadStoredInt(world().settings(), world().log(), kCurrentLevelKey);
    int count = static_cast<int>(levels.size());
    // An empty list accepts any index from 0 up, as there is no last level to compare with. With 3
    // levels, a stored 3 is out of range and becomes 0. The store keeps the old value until
    // NextLevel or ResetProgress writes a new one.
    if (currentLevelIndex < 0 || (count > 0 && currentLevelIndex >= count)) {
        // Levels were removed from the scene since the index was stored (or the save is
        // damaged): showing none would leave the player nothing to play.
        world().log().Warning("Stored level " + std::to_string(currentLevelIndex) + " is not one of the " +
                              std::to_string(count) + " levels of '" + name() + "'; starting from level 1.");
        currentLevelIndex = 0;
    }
    UpdateLevelUI();
}

void LevelParentManager::Start() {
    if (!levelText)
        world().log().Warning("LevelParentManager '" + name() + "' has no levelText; the level number is not shown.");
    ActivateLevel(currentLevelIndex);
}

void LevelParentManager::SetLevelShown(int index, bool shown) {
    if (index < 0 || index >= static_cast<int>(levels.size())) return;
    if (engine::GameObject* level = levels[static_cast<size_t>(index)].Get()) level->SetActive(shown);
}

// UpdateLevelUI reads currentLevelIndex and not the argument, so a caller that changes level must
// set the field first, as ResetProgress does. An index outside the list hides every level.
void LevelParentManager::ActivateLevel(int index) {
    for (size_t i = 0; i < levels.size(); ++i)
        if (engine::GameObject* level = levels[i].Get()) level->SetActive(static_cast<int>(i) == index);
    UpdateLevelUI();
}

void LevelParentManager::UpdateLevelUI() {
    if (engine::Text* label = levelText.Get()) label->SetText("Level: " + std::to_string(currentLevelIndex + 1));
    // Past the end of the pictures only the number changes: with 2 pictures, index 2 shows "Level:
    // 3" and keeps the picture already there.
    if (currentLevelIndex < 0 || currentLevelIndex >= static_cast<int>(levelImages.size())) return;
    const std::string& picture = levelImages[static_cast<size_t>(currentLevelIndex)];
    if (picture.empty()) return;
    if (engine::UiImage* image = levelImage.Get()) image->sprite = picture;
}

// Switches just the old and the new level, relying on ActivateLevel in Start to have hidden the
// rest. With 3 levels the index runs 0, 1, 2, 0.
void LevelParentManager::NextLevel() {
    SetLevelShown(currentLevelIndex, false);
    // The size is cast before 1 is subtracted, so an empty list gives -1 and the index goes to 0.
    // An unsigned size would wrap to a huge number and let the index grow.
    if (currentLevelIndex < static_cast<int>(levels.size()) - 1) {
        ++currentLevelIndex;
    } else {
        currentLevelIndex = 0;
        world().log().Info("All levels completed! Looping levels again.");
    }
    SetLevelShown(currentLevelIndex, true);
    StoreIndex(currentLevelIndex);
    UpdateLevelUI();
}

void LevelParentManager::ResetProgress() {
    StoreIndex(0);
    world().log().Info("Progress Reset! Restarting from Level 1.");
    currentLevelIndex = 0;
    ActivateLevel(0);
}

void LevelParentManager::StoreIndex(int index) {
    engine::SettingsStore& store = world().settings();
    store.SetInt(kCurrentLevelKey, index);
    store.Flush();
}

} // namespace zorvik
