/*
 * Stores 1 under the item's key and hides the object at creation when it reads 1 back.
 */
#include "game/objectives/WorldItemSaveID.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "game/objectives/StoredValues.h"

namespace zorvik {

void WorldItemSaveID::MarkTaken() {
    // Items without an id would all share the bare prefix as their key.
    if (uniqueId.empty()) return;
    engine::SettingsStore& store = world().settings();
    store.SetInt(TakenKey(), 1);
    store.Flush();
}

void WorldItemSaveID::Awake() {
    if (uniqueId.empty()) return;
    if (ReadStoredInt(world().settings(), world().log(), TakenKey()) == 1) gameObject().SetActive(false);
}

} // namespace zorvik
