/*
 * Parents a body to the slot's point, centres and freezes it there, and remembers it until
 * ClearSlot() frees the slot.
 */
#include "game/objectives/RackSlot.h"

#include "engine/core/GameObject.h"

namespace zorvik {

void RackSlot::PlaceItem(engine::Rigidbody* item) {
    if (!item || !CanPlace()) return;
    occupied = true;
    storedItem = item;
    engine::Transform& t = item->transform();
    t.SetParent(placePoint.Get(), true);
    // Only position and rotation are reset; no scale is set here.
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(engine::Quat::Identity());
    item->isKinematic = true;
}

void RackSlot::ClearSlot() {
    occupied = false;
    storedItem.Reset();
}

} // namespace zorvik
