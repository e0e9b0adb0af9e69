#pragma once
// A single placement point that holds one item, frozen in place.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"

namespace zorvik {

class RackSlot : public engine::Component {
public:
    engine::Ref<engine::Transform> placePoint;

    bool CanPlace() const { return !occupied && placePoint; }
    void PlaceItem(engine::Rigidbody* item);
    // Frees the slot without moving what sits on it.
    void ClearSlot();

    bool IsOccupied() const { return occupied; }
    engine::Rigidbody* StoredItem() const { return storedItem.Get(); }

    static void Reflect(engine::TypeBuilder<RackSlot>& t) {
        t.Field("placePoint", &RackSlot::placePoint).Operation("ClearSlot", &RackSlot::ClearSlot);
    }

private:
    bool occupied = false;
    engine::Ref<engine::Rigidbody> storedItem;
};

} // namespace zorvik
