#pragma once
// The player's interaction scanner. (Skeleton: what respawn and the enemy read; the scanner follows.)
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class PlayerDetection : public engine::Component {
public:
    bool IsHidden() const { return isHidden_; }
    // Drops what is held, leaves a hiding spot and hides the action buttons.
    void ResetInteractionStateForRespawn() {}

    static void Reflect(engine::TypeBuilder<PlayerDetection>&) {}

private:
    bool isHidden_ = false;
};

} // namespace zorvik
