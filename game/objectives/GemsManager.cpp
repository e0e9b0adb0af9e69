/*
 * Keeps a running gem total in memory and mirrors it to the settings store on every change. Start
 * loads the balance and fills the counter. AddGems loads it first if a pickup comes earlier, then
 * plays the sound, adds, stores, flushes and redraws.
 */
#include "game/objectives/GemsManager.h"

#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "game/objectives/StoredValues.h"

#include <string>

namespace zorvik {

void GemsManager::Reflect(engine::TypeBuilder<GemsManager>& t) {
    t.Field("gems", &GemsManager::gems)
        .Field("GemsCounter", &GemsManager::GemsCounter)
        .Field("GemsSound", &GemsManager::GemsSound)
        .Operation("AddGems", &GemsManager::AddGems)
        .Operation("UpdateGemsUI", &GemsManager::UpdateGemsUI);
}

void GemsManager::Awake() { instance = this; }

void GemsManager::Start() {
    if (!GemsSound)
        world().log().Warning("GemsManager '" + name() + "' has no GemsSound; gems will be counted silently.");
    // Reading again after an early AddGems loses nothing, as that call has already stored its sum:
    // 5 stored plus 2 gives 7, and 7 is read here.
    LoadBalance();
    UpdateGemsUI();
}

void GemsManager::LoadBalance() {
    gems = ReadStoredInt(world().settings(), world().log(), kGemsKey);
    balanceLoaded = true;
}

void GemsManager::AddGems(int amount) {
    if (!balanceLoaded) LoadBalance();
    if (engine::AudioSource* sound = GemsSound.Get()) sound->Play();
    gems = AddClamped(gems, amount);
    engine::SettingsStore& store = world().settings();
    store.SetInt(kGemsKey, gems);
    store.Flush();
    UpdateGemsUI();
}

void GemsManager::UpdateGemsUI() {
    if (engine::Text* label = GemsCounter.Get()) label->SetText("Gems: " + std::to_string(gems));
}

} // namespace zorvik
