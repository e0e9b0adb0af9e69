#pragma once
// A rack: a fixed row of placement points filled in order with items the player puts away.
// What sits on each point is stored under `rackSaveKey`, and rebuilt from `itemPrefabs` when
// the scene starts.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

#include <string>
#include <vector>

namespace zorvik {

class RackSequencePlacer : public engine::Component {
public:
    // In filling order; an empty entry is never filled.
    std::vector<engine::Ref<engine::Transform>> slotPoints;
    // Every rack in a scene needs its own.
    std::string rackSaveKey = "Rack_1";
    // Templates the saved contents are rebuilt from; each carries a RackItemID.
    std::vector<engine::Ref<engine::GameObject>> itemPrefabs;

    // Some point is set and free: the scanner offers the put button only then.
    bool HasEmptySlot() const;
    // Snaps the item onto the first free point and records it; false (item untouched) when
    // there is no item or no free point.
    bool PlaceNext(engine::Rigidbody* item);
    void SaveSlot(int slotIndex, engine::Rigidbody* item);
    void LoadRack();
    engine::GameObject* FindPrefabById(const std::string& id) const;
    // Forgets what is stored for this rack; what sits on it now stays.
    void ClearSavedRack();

    std::string SlotKey(int slotIndex) const { return rackSaveKey + "_slot_" + std::to_string(slotIndex); }
    bool IsOccupied(int slotIndex) const;

    static void Reflect(engine::TypeBuilder<RackSequencePlacer>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    std::vector<bool> occupied;
};

} // namespace zorvik
