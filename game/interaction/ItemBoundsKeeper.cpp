/*
 * Records where each tagged body stands at Start, then on each physics step puts back those found
 * outside the box. Start fixes the set: later steps only remove entries whose object or body is
 * gone. A size that is not positive on every axis leaves the whole keeper idle.
 */
#include "game/interaction/ItemBoundsKeeper.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/interaction/Item.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zorvik {

namespace {

std::string Describe(engine::Vec3 v) {
    // snprintf cuts the text at 95 characters, so very large coordinates come out shortened
    // instead of overrunning the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return text;
}

} // namespace

void ItemBoundsKeeper::Reflect(engine::TypeBuilder<ItemBoundsKeeper>& t) {
    t.Field("center", &ItemBoundsKeeper::center)
        .Field("size", &ItemBoundsKeeper::size)
        .Property("trackedCount", &ItemBoundsKeeper::TrackedCount)
        .Property("returnedCount", &ItemBoundsKeeper::ReturnedCount);
}

bool ItemBoundsKeeper::Contains(engine::Vec3 point) const {
    // With the default size of 20, 10, 20 and the center at the origin, y may run from -5 to 5.
    engine::Vec3 half = size * 0.5f;
    return point.x >= center.x - half.x && point.x <= center.x + half.x && point.y >= center.y - half.y &&
           point.y <= center.y + half.y && point.z >= center.z - half.z && point.z <= center.z + half.z;
}

bool ItemBoundsKeeper::IsKept(const engine::GameObject& object) {
    return object.CompareTag("Item") || object.CompareTag("Bomb");
}

bool ItemBoundsKeeper::IsHeld(const engine::GameObject& object, const engine::Rigidbody& body) {
    // A broken piece that Item::SettleAndFreeze has made kinematic counts as held here too.
    if (body.isKinematic) return true;
    const Item* item = object.GetComponent<Item>();
    return item && item->isHeld;
}

void ItemBoundsKeeper::Start() {
    validBounds = size.x > 0 && size.y > 0 && size.z > 0;
    if (!validBounds) {
        world().log().Warning("ItemBoundsKeeper '" + name() + "': the bounds' size " + Describe(size) +
                              " is not positive on every axis; no item is kept in the house");
        return;
    }
    // What stands in the scene now is what the house starts with; things made later (rack copies)
    // have no start of their own to go back to and are left alone.
    for (engine::Rigidbody* body : world().FindObjectsOfType<engine::Rigidbody>(true)) {
        engine::GameObject& object = body->gameObject();
        if (!IsKept(object)) continue;
        engine::Vec3 start = object.transform().position();
        if (!Contains(start)) {
            // Put back there, it would be put back again every step.
            world().log().Warning("ItemBoundsKeeper: '" + object.name() + "' starts outside the house's bounds at " +
                                  Describe(start) + "; it is not kept");
            continue;
        }
        tracked.push_back({engine::Ref<engine::GameObject>(&object), engine::Ref<engine::Rigidbody>(body), start,
                           object.transform().rotation()});
    }
}

void ItemBoundsKeeper::FixedUpdate() {
    if (!validBounds) return;
    bool anyGone = false;
    for (Tracked& entry : tracked) {
        engine::GameObject* object = entry.object.Get();
        engine::Rigidbody* body = entry.body.Get();
        // An object awaiting destruction is no longer put back, but its entry goes only once a
        // reference is empty, so it may be passed over here more than once.
        if (!object || !body || object->IsDestroyPending()) {
            anyGone = true;
            continue;
        }
        // These are skipped for this step only and stay in the list, so an item let go outside the
        // box is put back on a following step.
        if (!object->activeInHierarchy() || !IsKept(*object) || IsHeld(*object, *body)) continue;
        engine::Vec3 at = object->transform().position();
        if (Contains(at)) continue;
        object->transform().SetPositionAndRotation(entry.startPosition, entry.startRotation);
        // Otherwise the thing would keep its falling speed and could leave again from its start.
        body->velocity = {};
        body->angularVelocity = {};
        ++returned;
        world().log().Info("ItemBoundsKeeper: '" + object->name() + "' left the house at " + Describe(at) +
                           "; put back where it started");
    }
    // Erasing waits until the loop is done, as it would invalidate the loop's iterators.
    if (anyGone) std::erase_if(tracked, [](const Tracked& e) { return !e.object.Get() || !e.body.Get(); });
}

} // namespace zorvik
