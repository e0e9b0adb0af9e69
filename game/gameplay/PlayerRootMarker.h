#pragma once
// Marks the player root, so trigger volumes recognise the player from any of its colliders.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

class PlayerRootMarker : public engine::Component {
public:
    engine::Ref<PlayerDetection> playerDetection;

    static void Reflect(engine::TypeBuilder<PlayerRootMarker>& t) { t.Field("playerDetection", &PlayerRootMarker::playerDetection); }
};

} // namespace zorvik
