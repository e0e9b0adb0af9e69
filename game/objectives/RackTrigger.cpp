#include "game/objectives/RackTrigger.h"

#include "engine/core/GameObject.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

PlayerDetection* RackTrigger::ScannerOf(engine::Collider& other) {
    PlayerRootMarker* marker = other.gameObject().GetComponentInParent<PlayerRootMarker>();
    return marker ? marker->playerDetection.Get() : nullptr;
}

void RackTrigger::OnTriggerEnter(engine::Collider& other) {
    PlayerDetection* scanner = ScannerOf(other);
    if (scanner && rack) scanner->SetNearbyRack(rack.Get());
}

void RackTrigger::OnTriggerExit(engine::Collider& other) {
    PlayerDetection* scanner = ScannerOf(other);
    // Clears only this rack: the scanner may have taken up a neighbouring one since.
    if (scanner && rack) scanner->ClearNearbyRack(rack.Get());
}

} // namespace zorvik
