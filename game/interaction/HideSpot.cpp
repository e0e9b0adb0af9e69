/*
 * Reports the player's entering and leaving the trigger volume to that player's PlayerDetection
 * and ignores other colliders. The spot moves nobody itself; it only hands out the places to hide,
 * leave and search.
 */
#include "game/interaction/HideSpot.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

namespace {
// The scanner of the player whose collider this is; null for anything else.
PlayerDetection* ScannerOf(engine::Collider& other) {
    // The search goes up through the parents because the touching collider may sit below the
    // object with the marker.
    auto* marker = other.gameObject().GetComponentInParent<PlayerRootMarker>();
    return marker ? marker->playerDetection.Get() : nullptr;
}
} // namespace

engine::Vec3 HideSpot::GetSearchPosition() const {
    return hexmoraSearchPoint ? hexmoraSearchPoint->position() : transform().position();
}

engine::Transform& HideSpot::HideTransform() const { return hidePoint ? *hidePoint : transform(); }

engine::Transform& HideSpot::ExitTransform() const { return exitPoint ? *exitPoint : transform(); }

void HideSpot::OnTriggerEnter(engine::Collider& other) {
    if (PlayerDetection* scanner = ScannerOf(other)) scanner->SetNearbyHideSpot(this);
}

void HideSpot::OnTriggerExit(engine::Collider& other) {
    if (PlayerDetection* scanner = ScannerOf(other)) scanner->ClearNearbyHideSpot(this);
}

void HideSpot::Reflect(engine::TypeBuilder<HideSpot>& t) {
    t.Field("hidePoint", &HideSpot::hidePoint)
        .Field("exitPoint", &HideSpot::exitPoint)
        .Field("hexmoraSearchPoint", &HideSpot::hexmoraSearchPoint);
}

} // namespace zorvik
