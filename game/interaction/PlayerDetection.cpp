/*
 * Each frame runs one path: while hidden, only the unhide button is shown and scanning stops;
 * otherwise a ray from the camera refreshes the detected item and door, and the buttons follow
 * from that. The button actions work on what the last scan stored, so they check it again before
 * use. An item moves from detected to held when picked, then leaves the hand by being thrown,
 * racked or dropped on respawn. Hiding throws the held item first and freezes the controller until
 * the player comes out. The nearby rack and hiding spot are not scanned for but set from outside.
 */
#include "game/interaction/PlayerDetection.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Ray.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/HideSpot.h"
#include "game/interaction/Item.h"
#include "game/objectives/RackSequencePlacer.h"
#include "game/objectives/TaskManager.h"
#include "game/weapons/Bomb.h"

#include <algorithm>
#include <vector>

namespace zorvik {

namespace {
// Tags are compared exactly, including case: "remotecontrol" is all lower case, while the other
// three start with a capital.
constexpr std::string_view kTagItem = "Item";
constexpr std::string_view kTagBomb = "Bomb";
constexpr std::string_view kTagKey = "Key";
constexpr std::string_view kTagRemote = "remotecontrol";

// An empty reference is skipped, so a scene can leave out buttons it doesn't use.
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetColliderEnabled(engine::Rigidbody& body, bool on) {
    if (auto* collider = body.GetComponent<engine::Collider>()) collider->SetEnabled(on);
}

void SetItemHeld(engine::Rigidbody& body, bool held) {
    if (auto* item = body.GetComponent<Item>()) item->isHeld = held;
}

// A bomb in the hand is driven by its own part; a bomb-tagged object without one is held plainly.
Bomb* BombOf(engine::Rigidbody& body) { return body.CompareTag(kTagBomb) ? body.GetComponent<Bomb>() : nullptr; }
} // namespace

bool PlayerDetection::IsPickableTag(std::string_view tag) {
    return tag == kTagItem || tag == kTagBomb || tag == kTagKey || tag == kTagRemote;
}

// The controller and body come from the player's own object and may be missing, which is why later
// uses test them. A missing camera is only warned about: Scan then skips the ray and reports
// nothing found.
void PlayerDetection::Start() {
    controller = GetComponent<FirstPersonController>();
    playerRb = GetComponent<engine::Rigidbody>();
    if (!cam) world().log().Warning("PlayerDetection '" + name() + "' has no cam; nothing will be detected.");
    SetShown(putButton, false);
    SetShown(pickButton, false);
    SetShown(throwButton, false);
    SetShown(doorButton, false);
    SetShown(hideButton, false);
    SetShown(unhideButton, false);
    SetCrosshair(kCrosshairIdle);
}

void PlayerDetection::Update() {
    // Button states are written again every frame here, so one switched on elsewhere while hidden
    // goes off at the next update. Returning early also keeps Scan from lighting an outline from
    // inside the spot.
    if (isHidden) {
        SetShown(pickButton, false);
        SetShown(throwButton, false);
        SetShown(putButton, false);
        SetShown(doorButton, false);
        SetShown(hideButton, false);
        SetShown(unhideButton, true);
        SetCrosshair(kCrosshairIdle);
        HighlightOff();
        return;
    }
    Scan();
    UpdatePutButton();
    SetShown(hideButton, nearbyHideSpot && !isHidden);
}

// Rebuilds the detection results from nothing, so an item or door that has left the view is
// forgotten in the same frame. The old outline goes off before the ray is cast and comes back on
// only if an item is found again.
void PlayerDetection::Scan() {
    detectedItem.Reset();
    detectedDoor.Reset();
    canPick = false;
    HighlightOff();

    if (cam) {
        // Viewport coordinates run from 0 to 1 across the screen, so 0.5, 0.5 is its centre at any
        // resolution.
        engine::Ray ray = cam->ViewportPointToRay({0.5f, 0.5f, 0});
        std::vector<engine::RaycastHit> hits = engine::PhysicsWorld::Of(world()).RaycastAll(
            ray.origin, ray.direction, detectRange, engine::PhysicsWorld::kAllLayers);
        // Nearest first; equal distances keep creation order so the walk is the same every run.
        std::stable_sort(hits.begin(), hits.end(), [](const engine::RaycastHit& a, const engine::RaycastHit& b) {
            if (a.distance != b.distance) return a.distance < b.distance;
            // At equal distance a hit with a collider sorts before one without. Two hits without
            // colliders count as equal, which keeps the ordering valid for the sort and avoids
            // reading an id through null.
            if (!a.collider || !b.collider) return a.collider != nullptr && b.collider == nullptr;
            return a.collider->InstanceId() < b.collider->InstanceId();
        });
        for (const engine::RaycastHit& hit : hits) {
            if (!hit.collider) continue;
            engine::GameObject& object = hit.collider->gameObject();
            // The door component may sit above the collider that was hit, so parents are searched
            // too. A door doesn't end the walk: the item search goes on past it.
            if (auto* door = object.GetComponentInParent<DoorInteractable>()) {
                detectedDoor = door;
                continue;
            }
            // With something in hand no item is offered, so canPick stays false and a second
            // object can't replace the held one. Doors are handled above this test and are still
            // detected.
            if (heldItem || !IsPickableTag(object.tag())) continue;
            auto* body = object.GetComponent<engine::Rigidbody>();
            // A pickable tag alone is not enough: without a rigidbody there is nothing to hold or
            // throw, and the walk goes on to the next hit.
            if (!body) continue;
            detectedItem = body;
            canPick = true;
            if (auto* outline = object.GetComponent<engine::Outline>()) {
                outline->SetEnabled(true);
                currentOutline = outline;
            }
            break;
        }
    }

    SetCrosshair(canPick ? kCrosshairFound : kCrosshairIdle);
    SetShown(pickButton, canPick);
    SetShown(doorButton, static_cast<bool>(detectedDoor));
}

void PlayerDetection::UpdatePutButton() {
    // With nothing in hand and no rack around, the put button is left as it is.
    if (!heldItem && !nearbyRack) return;
    // The early return needs only one of the two to be present, so both are tested again before
    // the rack is asked for a free slot.
    bool shown = heldItem && nearbyRack && nearbyRack->HasEmptySlot() && HeldItemRackable();
    SetShown(putButton, shown);
}

// Of the four pickable tags this leaves just "Item", since PickItem is what fills the hand and
// takes pickable objects only.
bool PlayerDetection::HeldItemRackable() const {
    if (!heldItem) return false;
    const engine::GameObject& object = heldItem->gameObject();
    return !object.CompareTag(kTagBomb) && !object.CompareTag(kTagKey) && !object.CompareTag(kTagRemote);
}

// Takes the item found by the last scan. Keys and the remote update the game manager and vanish;
// anything else ends up in heldItem with its collider off.
void PlayerDetection::PickItem() {
    HighlightOff();
    if (!canPick || !detectedItem) return;
    engine::Rigidbody& item = *detectedItem;

    bool isKey = item.CompareTag(kTagKey);
    if (isKey || item.CompareTag(kTagRemote)) {
        // Keys and the remote are collected on the spot, never carried.
        if (GameManager* manager = GameManager::instance.Get()) {
            if (isKey) {
                manager->hasKey = true;
                manager->Keys += 1;
                manager->UpdateKeys();
            } else {
                manager->hasRemote = true;
            }
            manager->PlayItemGrabSound();
        }
        item.gameObject().SetActive(false);
        // Clearing the detection at once makes a second press before the next scan return early,
        // so one key can't be counted twice.
        detectedItem.Reset();
        canPick = false;
        SetShown(pickButton, false);
        return;
    }

    // Checked before any state changes, so without a hand point the item stays in the world
    // untouched and the hand stays empty.
    if (!holdPosition) {
        world().log().Warning("PlayerDetection '" + name() + "' has no holdPosition; can't hold '" + item.name() +
                              "'.");
        return;
    }
    heldItem = &item;
    SetColliderEnabled(item, false);
    SetItemHeld(item, true);
    if (Bomb* bomb = BombOf(item)) {
        bomb->PickUp(holdPosition.Get());
    } else {
        engine::Transform& t = item.transform();
        // The parent is set first because the local position and rotation are relative to it: zero
        // and identity then put the item exactly at the hand point. Being kinematic, it follows
        // the hand instead of falling.
        t.SetParent(holdPosition.Get());
        t.SetLocalPosition({});
        t.SetLocalRotation(engine::Quat::Identity());
        item.isKinematic = true;
    }
    SetShown(pickButton, false);
    SetShown(throwButton, true);
    SetCrosshair(kCrosshairIdle);
    // Only the reference is cleared; the body itself now lives on in heldItem.
    detectedItem.Reset();
    canPick = false;
}

void PlayerDetection::ThrowItem() {
    if (!heldItem) return;
    engine::Rigidbody& item = *heldItem;
    // The collider was turned off on pickup and must be on again for the item to hit anything in
    // flight.
    SetColliderEnabled(item, true);
    engine::Vec3 forward = ViewForward();
    if (Bomb* bomb = BombOf(item)) {
        bomb->Throw(forward);
    } else {
        // Order matters: the item leaves the hand first, is then moved clear of walls, and only
        // then becomes dynamic, so that the impulse acts on it from the corrected position.
        item.transform().SetParent(nullptr);
        KeepOnThisSideOfWalls(item);
        item.isKinematic = false;
        item.AddForce(forward * kThrowImpulse, engine::ForceMode::Impulse);
        SetItemHeld(item, false);
    }
    heldItem.Reset();
    SetShown(throwButton, false);
    HighlightOff();
}

void PlayerDetection::PutItem() {
    if (!heldItem || !nearbyRack || !HeldItemRackable()) return;
    engine::Rigidbody& item = *heldItem;
    // When the rack refuses the item, everything stays as it was and the item remains in hand. The
    // task manager is told only about successful placements.
    if (!nearbyRack->PlaceNext(&item)) return;
    SetItemHeld(item, false);
    if (TaskManager* tasks = TaskManager::Instance.Get()) tasks->OnItemPutInRack();
    heldItem.Reset();
    SetShown(throwButton, false);
    SetShown(putButton, false);
}

void PlayerDetection::InteractDoor() {
    if (DoorInteractable* door = detectedDoor.Get()) door->Interact(this);
}

void PlayerDetection::HideInSpot() {
    if (!nearbyHideSpot || isHidden) return;
    isHidden = true;
    // Kept apart from nearbyHideSpot, which the spot's trigger may clear while the player is
    // inside; leaving still needs this one for its exit point.
    currentHideSpot = nearbyHideSpot;
    // Thrown before the player is moved, so the item starts from where the player stood and not
    // from inside the spot.
    if (heldItem) ThrowItem();
    if (playerRb) {
        // Any remaining motion is stopped so that it can't carry the player out of the hiding
        // position.
        playerRb->velocity = {};
        playerRb->angularVelocity = {};
    }
    MovePlayerTo(currentHideSpot->HideTransform());
    if (controller) {
        controller->playerCanMove = false;
        controller->cameraCanMove = false;
    }
    SetShown(hideButton, false);
    SetShown(unhideButton, true);
    SetShown(doorButton, false);
}

// Gives movement and camera control back even when the spot is gone. The hide button is not set
// here; the next Update shows it if a spot is still nearby.
void PlayerDetection::UnhideFromSpot() {
    if (!isHidden) return;
    // A spot removed while the player was inside lets them out where they are.
    if (HideSpot* spot = currentHideSpot.Get()) MovePlayerTo(spot->ExitTransform());
    if (controller) {
        controller->playerCanMove = true;
        controller->cameraCanMove = true;
    }
    isHidden = false;
    currentHideSpot.Reset();
    SetShown(unhideButton, false);
}

void PlayerDetection::ForceExitHide() {
    if (isHidden) UnhideFromSpot();
}

void PlayerDetection::SetNearbyRack(RackSequencePlacer* rack) { nearbyRack = rack; }

// If the player steps from rack A into an overlapping rack B, B is stored, and A's later exit call
// finds a different rack and changes nothing.
void PlayerDetection::ClearNearbyRack(RackSequencePlacer* rack) {
    if (nearbyRack.Get() == rack) nearbyRack.Reset();
}

void PlayerDetection::SetNearbyHideSpot(HideSpot* spot) { nearbyHideSpot = spot; }

void PlayerDetection::ClearNearbyHideSpot(HideSpot* spot) {
    if (nearbyHideSpot.Get() == spot) nearbyHideSpot.Reset();
}

void PlayerDetection::ResetInteractionStateForRespawn() {
    HighlightOff();
    detectedItem.Reset();
    detectedDoor.Reset();
    canPick = false;
    nearbyRack.Reset();
    nearbyHideSpot.Reset();

    if (heldItem) {
        // Dropped where it is: no impulse, so respawning makes no throw noise.
        engine::Rigidbody& item = *heldItem;
        // Dropped before UnhideFromSpot below, which moves the player: an item still parented to
        // the hand would travel along to the exit point.
        item.transform().SetParent(nullptr);
        item.isKinematic = false;
        item.velocity = {};
        item.angularVelocity = {};
        SetColliderEnabled(item, true);
        SetItemHeld(item, false);
        heldItem.Reset();
    }
    // Works although nearbyHideSpot was cleared above, because the exit is read from
    // currentHideSpot. It also unlocks the controller.
    if (isHidden) UnhideFromSpot();

    SetShown(pickButton, false);
    SetShown(throwButton, false);
    SetShown(putButton, false);
    SetShown(doorButton, false);
    SetShown(hideButton, false);
    SetShown(unhideButton, false);
    SetCrosshair(kCrosshairIdle);
}

void PlayerDetection::HighlightOff() {
    if (engine::Outline* outline = currentOutline.Get()) outline->SetEnabled(false);
    currentOutline.Reset();
}

void PlayerDetection::SetCrosshair(engine::Color color) {
    if (crosshair) crosshair->SetColor(color);
}

void PlayerDetection::KeepOnThisSideOfWalls(engine::Rigidbody& item) {
    // The hand is held well ahead of the eye: pressed against a wall or a door, it is beyond it,
    // and a throw from there would go through. Let go between the eye and what is in the way.
    if (!cam) return;
    engine::Vec3 eye = cam->transform().position();
    // With the item 1.0 ahead of the eye and a wall at 0.6, free becomes 0.6 and the item is
    // placed at 0.4, using the margin of 0.2. With a wall at 0.1 the result would be negative, so
    // it is clamped to the eye itself. A wall beyond the item is outside the ray and changes
    // nothing.
    engine::Vec3 toItem = item.transform().position() - eye;
    float distance = toItem.Length();
    // Eye and item practically coincide, so there is no direction to divide out and nothing
    // between them.
    if (distance < 1e-4f) return;
    engine::Vec3 direction = toItem / distance;
    float free = distance;
    // Triggers are ignored so that volumes one can walk through don't count as walls. The hits
    // need no sorting, since only the smallest distance is kept.
    for (const engine::RaycastHit& hit : engine::PhysicsWorld::Of(world()).RaycastAll(
             eye, direction, distance, engine::PhysicsWorld::kAllLayers, engine::QueryTriggerInteraction::Ignore)) {
        if (!hit.collider) continue;
        const engine::Transform& t = hit.collider->transform();
        if (&t == &transform() || t.IsChildOf(transform())) continue; // the player's own body
        // ThrowItem has already enabled the item's collider, so the ray can hit the item itself;
        // counting that would pull it back with no wall there.
        if (&t == &item.transform() || t.IsChildOf(item.transform())) continue;
        free = std::min(free, hit.distance);
    }
    if (free < distance) item.transform().SetPosition(eye + direction * std::max(0.0f, free - kWallMargin));
}

engine::Vec3 PlayerDetection::ViewForward() const { return cam ? cam->transform().forward() : transform().forward(); }

void PlayerDetection::MovePlayerTo(const engine::Transform& target) {
    transform().SetPositionAndRotation(target.position(), target.rotation());
}

// isHidden is exposed through its getter alone, and the button actions by name. The throw impulse
// and wall margin are compile-time constants and are not exposed.
void PlayerDetection::Reflect(engine::TypeBuilder<PlayerDetection>& t) {
    t.Field("cam", &PlayerDetection::cam)
        .Field("detectRange", &PlayerDetection::detectRange)
        .Field("holdPosition", &PlayerDetection::holdPosition)
        .Field("pickButton", &PlayerDetection::pickButton)
        .Field("throwButton", &PlayerDetection::throwButton)
        .Field("putButton", &PlayerDetection::putButton)
        .Field("doorButton", &PlayerDetection::doorButton)
        .Field("hideButton", &PlayerDetection::hideButton)
        .Field("unhideButton", &PlayerDetection::unhideButton)
        .Field("crosshair", &PlayerDetection::crosshair)
        .Property("isHidden", &PlayerDetection::IsHidden)
        .Operation("PickItem", &PlayerDetection::PickItem)
        .Operation("ThrowItem", &PlayerDetection::ThrowItem)
        .Operation("PutItem", &PlayerDetection::PutItem)
        .Operation("InteractDoor", &PlayerDetection::InteractDoor)
        .Operation("HideInSpot", &PlayerDetection::HideInSpot)
        .Operation("UnhideFromSpot", &PlayerDetection::UnhideFromSpot)
        .Operation("ForceExitHide", &PlayerDetection::ForceExitHide)
        .Operation("ResetInteractionStateForRespawn", &PlayerDetection::ResetInteractionStateForRespawn);
}

} // namespace zorvik
