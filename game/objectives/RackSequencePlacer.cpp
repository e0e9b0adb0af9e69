#include "game/objectives/RackSequencePlacer.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/services/SettingsStore.h"
#include "game/objectives/RackItemID.h"
#include "game/objectives/StoredValues.h"
#include "game/objectives/WorldItemSaveID.h"

namespace zorvik {

namespace {
// Seats an object on a point: the point's pose and scale, nothing of its own.
void SeatOn(engine::Transform& object, engine::Transform& point) {
    object.SetParent(&point, false);
    object.SetLocalPosition({0, 0, 0});
    object.SetLocalRotation(engine::Quat::Identity());
    object.SetLocalScale({1, 1, 1});
}
} // namespace

void RackSequencePlacer::Reflect(engine::TypeBuilder<RackSequencePlacer>& t) {
    t.Field("slotPoints", &RackSequencePlacer::slotPoints)
        .Field("rackSaveKey", &RackSequencePlacer::rackSaveKey)
        .Field("itemPrefabs", &RackSequencePlacer::itemPrefabs)
        .Operation("LoadRack", &RackSequencePlacer::LoadRack)
        .Operation("ClearSavedRack", &RackSequencePlacer::ClearSavedRack);
}

void RackSequencePlacer::Awake() { occupied.assign(slotPoints.size(), false); }

void RackSequencePlacer::Start() { LoadRack(); }

bool RackSequencePlacer::IsOccupied(int slotIndex) const {
    return slotIndex >= 0 && static_cast<size_t>(slotIndex) < occupied.size() &&
           occupied[static_cast<size_t>(slotIndex)];
}

bool RackSequencePlacer::HasEmptySlot() const {
    for (size_t i = 0; i < slotPoints.size(); ++i)
        if (!IsOccupied(static_cast<int>(i)) && slotPoints[i]) return true;
    return false;
}

bool RackSequencePlacer::PlaceNext(engine::Rigidbody* item) {
    if (!item) return false;
    // Points set up after creation (by code) still get a flag each.
    if (occupied.size() < slotPoints.size()) occupied.resize(slotPoints.size(), false);
    for (size_t i = 0; i < slotPoints.size(); ++i) {
        engine::Transform* point = slotPoints[i].Get();
        if (occupied[i] || !point) continue;
        occupied[i] = true;
        SeatOn(item->transform(), *point);
        // The collider stays as it came: one put from the hand was switched off at pick-up.
        item->isKinematic = true;
        SaveSlot(static_cast<int>(i), item);
        return true;
    }
    return false;
}

void RackSequencePlacer::SaveSlot(int slotIndex, engine::Rigidbody* item) {
    if (!item) return;
    if (slotIndex < 0 || static_cast<size_t>(slotIndex) >= slotPoints.size()) {
        // A key past the last point would never be read back.
        world().log().Warning("RackSequencePlacer '" + rackSaveKey + "': slot " + std::to_string(slotIndex) +
                              " is outside its " + std::to_string(slotPoints.size()) + " points; not saved.");
        return;
    }
    RackItemID* id = item->GetComponent<RackItemID>();
    if (!id || id->itemId.empty()) {
        world().log().Warning("RackItemID missing on item. Can't save this item.");
        return;
    }
    engine::SettingsStore& store = world().settings();
    store.SetString(SlotKey(slotIndex), id->itemId);
    if (WorldItemSaveID* saveId = item->GetComponent<WorldItemSaveID>()) saveId->MarkTaken();
    store.Flush();
}

void RackSequencePlacer::LoadRack() {
    occupied.assign(slotPoints.size(), false);
    engine::SettingsStore& store = world().settings();
    engine::Log& log = world().log();
    for (size_t i = 0; i < slotPoints.size(); ++i) {
        int index = static_cast<int>(i);
        std::string id = ReadStoredString(store, log, SlotKey(index));
        if (id.empty()) continue;
        engine::GameObject* prefab = FindPrefabById(id);
        if (!prefab) {
            log.Warning("RackSequencePlacer '" + rackSaveKey + "': no item template found for saved id " + id);
            continue;
        }
        engine::Transform* point = slotPoints[i].Get();
        if (!point) {
            // The key stays: the point may come back in a later version of the scene.
            log.Warning("RackSequencePlacer '" + rackSaveKey + "': slot " + std::to_string(index) +
                        " has no placement point; cannot rebuild " + id);
            continue;
        }
        engine::GameObject* copy = world().Instantiate(*prefab, point->position(), point->rotation(),
                                                       &point->gameObject());
        if (!copy) {
            log.Warning("RackSequencePlacer '" + rackSaveKey + "': could not copy the template for " + id);
            continue;
        }
        // A template that is a copy of a scene item may carry that item's identity; the rebuilt
        // copy would then hide itself as taken.
        if (auto* identity = copy->GetComponent<WorldItemSaveID>()) identity->uniqueId.clear();
        SeatOn(copy->transform(), *point);
        // The copy is scenery now: frozen, and nothing to aim at or pick up.
        if (auto* body = copy->GetComponent<engine::Rigidbody>()) body->isKinematic = true;
        if (auto* collider = copy->GetComponent<engine::Collider>()) collider->SetEnabled(false);
        // Templates kept in the scene are usually switched off; the copy must show.
        copy->SetActive(true);
        occupied[i] = true;
    }
}

engine::GameObject* RackSequencePlacer::FindPrefabById(const std::string& id) const {
    for (const engine::Ref<engine::GameObject>& entry : itemPrefabs) {
        engine::GameObject* prefab = entry.Get();
        if (!prefab) continue;
        RackItemID* prefabId = prefab->GetComponent<RackItemID>();
        if (prefabId && prefabId->itemId == id) return prefab;
    }
    return nullptr;
}

void RackSequencePlacer::ClearSavedRack() {
    engine::SettingsStore& store = world().settings();
    for (size_t i = 0; i < slotPoints.size(); ++i) store.DeleteKey(SlotKey(static_cast<int>(i)));
    store.Flush();
}

} // namespace zorvik
