/*
 * Moves the player between standing and lying hidden under a bed. The trigger callbacks find the
 * player root, remember it with its controller and body, and offer the hide button; HidePlayer and
 * UnhidePlayer, also exposed as operations, then switch position, height, physics, controls and
 * buttons together. The areas share one currentActiveArea, set on entry, while playerInside and
 * isHidden belong to each bed.
 */
#include "game/interaction/BedHideArea.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/PlayerRootMarker.h"

namespace zorvik {

namespace {
void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

void SetScaleY(engine::Transform& t, float y) {
    engine::Vec3 s = t.localScale();
    s.y = y;
    t.SetLocalScale(s);
}

// Colliders below the same marked root give the same transform, so an exit can be matched to its
// entry; null means it is not the player.
engine::Transform* PlayerRootOf(engine::Collider& other) {
    auto* marker = other.gameObject().GetComponentInParent<PlayerRootMarker>();
    return marker ? &marker->transform() : nullptr;
}
} // namespace

void BedHideArea::Start() {
    SetShown(hideButton, false);
    SetShown(unhideButton, false);
}

void BedHideArea::OnTriggerEnter(engine::Collider& other) {
    if (!CompareTag(requiredTriggerTag)) return;
    engine::Transform* root = PlayerRootOf(other);
    if (!root) return;
    currentPlayer = root;
    // Looked up only when unset, so references set beforehand win over what the root carries.
    if (!firstPersonController) firstPersonController = root->gameObject().GetComponent<FirstPersonController>();
    if (!playerRb) playerRb = root->gameObject().GetComponent<engine::Rigidbody>();
    playerInside = true;
    currentActiveArea = this;
    if (!isHidden) SetShown(hideButton, true);
}

void BedHideArea::OnTriggerExit(engine::Collider& other) {
    engine::Transform* root = PlayerRootOf(other);
    if (!root || root != currentPlayer.Get()) return;
    playerInside = false;
    // While hidden the buttons stay as they are: the move to hidePoint may itself leave the
    // trigger, and losing unhideButton would leave the player no button to get out.
    if (!isHidden) {
        SetShown(hideButton, false);
        SetShown(unhideButton, false);
    }
}

void BedHideArea::HidePlayer() {
    // With two overlapping beds only the one entered last answers. It stays current after the
    // player leaves, so playerInside is checked too.
    if (currentActiveArea.Get() != this || !playerInside || !currentPlayer || isHidden) return;
    if (!hidePoint) {
        // Hiding in place would leave the player flattened in the open; refuse instead.
        world().log().Warning("BedHideArea '" + name() + "' has no hidePoint; the player can't hide here.");
        return;
    }
    isHidden = true;
    // Forces and gravity do not move a kinematic body, so the player stays at hidePoint until
    // UnhidePlayer turns this off.
    if (playerRb) {
        playerRb->velocity = {};
        playerRb->angularVelocity = {};
        playerRb->isKinematic = true;
    }
    currentPlayer->SetPositionAndRotation(hidePoint->position(), hidePoint->rotation());
    SetScaleY(*currentPlayer, hideScaleY);
    if (firstPersonController) {
        firstPersonController->playerCanMove = false;
        firstPersonController->cameraCanMove = true;
    }
    SetShown(joystickRoot, false);
    SetShown(movementControlsRoot, false);
    SetShown(hideButton, false);
    SetShown(unhideButton, true);
}

void BedHideArea::UnhidePlayer() {
    // Does not ask for currentActiveArea or playerInside, since either may have changed while the
    // player lay hidden.
    if (!isHidden || !currentPlayer) return;
    if (exitPoint) {
        currentPlayer->SetPositionAndRotation(exitPoint->position(), exitPoint->rotation());
    } else {
        // Still let the player out, where they lie, rather than trap them under the bed.
        world().log().Warning("BedHideArea '" + name() + "' has no exitPoint; the player leaves where they are.");
    }
    // The earlier height is not saved, so normalScaleY has to match the root's usual y scale.
    SetScaleY(*currentPlayer, normalScaleY);
    if (playerRb) {
        playerRb->isKinematic = false;
        playerRb->velocity = {};
        playerRb->angularVelocity = {};
    }
    if (firstPersonController) {
        firstPersonController->playerCanMove = true;
        firstPersonController->cameraCanMove = true;
    }
    SetShown(joystickRoot, true);
    SetShown(movementControlsRoot, true);
    isHidden = false;
    SetShown(unhideButton, false);
    // playerInside still reflects the last trigger event here. If exitPoint lies outside, an exit
    // reported later finds isHidden false and takes the button away.
    if (playerInside) SetShown(hideButton, true);
}

engine::Vec3 BedHideArea::GetSearchPosition() const {
    return hexmoraSearchPoint ? hexmoraSearchPoint->position() : transform().position();
}

void BedHideArea::Reflect(engine::TypeBuilder<BedHideArea>& t) {
    t.Field("hidePoint", &BedHideArea::hidePoint)
        .Field("exitPoint", &BedHideArea::exitPoint)
        .Field("hexmoraSearchPoint", &BedHideArea::hexmoraSearchPoint)
        .Field("hideButton", &BedHideArea::hideButton)
        .Field("unhideButton", &BedHideArea::unhideButton)
        .Field("joystickRoot", &BedHideArea::joystickRoot)
        .Field("movementControlsRoot", &BedHideArea::movementControlsRoot)
        .Field("firstPersonController", &BedHideArea::firstPersonController)
        .Field("playerRb", &BedHideArea::playerRb)
        .Field("hideScaleY", &BedHideArea::hideScaleY)
        .Field("normalScaleY", &BedHideArea::normalScaleY)
        .Field("requiredTriggerTag", &BedHideArea::requiredTriggerTag)
        .Operation("HidePlayer", &BedHideArea::HidePlayer)
        .Operation("UnhidePlayer", &BedHideArea::UnhidePlayer);
}

} // namespace zorvik
