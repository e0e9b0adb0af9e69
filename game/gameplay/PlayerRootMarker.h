#pragma once
// Marks the player root, so trigger volumes recognise the player from any of its colliders by
// searching the collider's parent chain, and reach the player's interaction scanner from it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

class PlayerRootMarker : public engine::Component {
public:
    engine::Ref<PlayerDetection> playerDetection;

    static void Reflect(engine::TypeBuilder<PlayerRootMarker>& t);
};

} // namespace zorvik
