#pragma once
// The play scene's controller. (Skeleton: the state other components read; the controller follows.)
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class GameManager : public engine::Component {
public:
    // The live controller of the play scene; empty when none exists.
    static inline engine::Ref<GameManager> instance;
    // Raised by anyone; the controller consumes it on its next frame.
    static inline bool PlayerCaught = false;

    int coins = 0;
    int Keys = 0;
    bool hasKey = false;
    bool hasRemote = false;

    void PlayItemGrabSound() {}
    void ItemDropSound() {}
    void PlayerEscaped() {}
    void UpdateKeys() {}

    static void Reflect(engine::TypeBuilder<GameManager>& t) {
        t.Field("coins", &GameManager::coins).Field("Keys", &GameManager::Keys).Field("hasKey", &GameManager::hasKey).Field("hasRemote", &GameManager::hasRemote);
    }

protected:
    void Awake() override { instance = this; }
};

} // namespace zorvik
