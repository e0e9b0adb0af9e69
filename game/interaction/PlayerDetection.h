#pragma once
// The player's interaction scanner: every frame it looks through the screen centre for something
// to pick up or a door, keeps track of the rack and hiding spot the player stands at, shows the
// matching action buttons and crosshair tint, and carries out the actions the buttons call.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/ui/UiImage.h"

#include <string_view>

namespace zorvik {

class DoorInteractable;
class FirstPersonController;
class HideSpot;
class RackSequencePlacer;

class PlayerDetection : public engine::Component {
public:
    static constexpr float kThrowImpulse = 20;
    // How far short of a wall in the way a thrown item is let go.
    static constexpr float kWallMargin = 0.2f;
    static constexpr engine::Color kCrosshairFound{0, 1, 0, 1};
    static constexpr engine::Color kCrosshairIdle{1, 1, 1, 1};

    // Camera whose screen centre is scanned.
    engine::Ref<engine::Camera> cam;
    float detectRange = 5;
    // Hand point held objects hang from.
    engine::Ref<engine::Transform> holdPosition;
    engine::Ref<engine::GameObject> pickButton;
    engine::Ref<engine::GameObject> throwButton;
    engine::Ref<engine::GameObject> putButton;
    // Optional.
    engine::Ref<engine::GameObject> doorButton;
    engine::Ref<engine::GameObject> hideButton;
    engine::Ref<engine::GameObject> unhideButton;
    engine::Ref<engine::UiImage> crosshair;

    // Button actions.
    void PickItem();
    void ThrowItem();
    void PutItem();
    void InteractDoor();
    void HideInSpot();
    void UnhideFromSpot();
    void ForceExitHide();

    // Rack and spot triggers report the player standing in them; clearing only forgets the
    // remembered one, so leaving a neighbouring volume keeps it.
    void SetNearbyRack(RackSequencePlacer* rack);
    void ClearNearbyRack(RackSequencePlacer* rack);
    void SetNearbyHideSpot(HideSpot* spot);
    void ClearNearbyHideSpot(HideSpot* spot);
    // Drops what is held (no throw), leaves a hiding spot and hides the action buttons.
    void ResetInteractionStateForRespawn();

    bool IsHidden() const { return isHidden; }
    HideSpot* CurrentHideSpot() const { return currentHideSpot.Get(); }
    engine::Rigidbody* HeldItem() const { return heldItem.Get(); }
    // What this frame's scan found.
    bool CanPick() const { return canPick; }
    engine::Rigidbody* DetectedItem() const { return detectedItem.Get(); }
    DoorInteractable* DetectedDoor() const { return detectedDoor.Get(); }
    RackSequencePlacer* NearbyRack() const { return nearbyRack.Get(); }
    HideSpot* NearbyHideSpot() const { return nearbyHideSpot.Get(); }

    // Tags of objects the player can pick up (keys and the remote are collected, not held).
    static bool IsPickableTag(std::string_view tag);

    static void Reflect(engine::TypeBuilder<PlayerDetection>& t);

protected:
    void Start() override;
    void Update() override;

private:
    void Scan();
    void UpdatePutButton();
    void HighlightOff();
    void SetCrosshair(engine::Color color);
    // Whether the held object may go on a rack at all (bombs, keys and remotes may not).
    bool HeldItemRackable() const;
    engine::Vec3 ViewForward() const;
    void KeepOnThisSideOfWalls(engine::Rigidbody& item);
    void MovePlayerTo(const engine::Transform& target);

    engine::Ref<engine::Rigidbody> heldItem;
    bool canPick = false;
    engine::Ref<engine::Rigidbody> detectedItem;
    engine::Ref<RackSequencePlacer> nearbyRack;
    engine::Ref<DoorInteractable> detectedDoor;
    engine::Ref<HideSpot> nearbyHideSpot;
    engine::Ref<HideSpot> currentHideSpot;
    bool isHidden = false;
    engine::Ref<engine::Outline> currentOutline;
    engine::Ref<FirstPersonController> controller;
    engine::Ref<engine::Rigidbody> playerRb;
};

} // namespace zorvik
