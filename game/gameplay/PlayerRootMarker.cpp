/*
 * Exposes the marker's reference to the player's scanner by name through reflection.
 */
#include "game/gameplay/PlayerRootMarker.h"

namespace zorvik {

void PlayerRootMarker::Reflect(engine::TypeBuilder<PlayerRootMarker>& t) {
    t.Field("playerDetection", &PlayerRootMarker::playerDetection);
}

} // namespace zorvik
