#include "game/objectives/PlayerGemCollector.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/objectives/GemsManager.h"

namespace zorvik {

void PlayerGemCollector::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& gem = other.gameObject();
    // A gem already on its way out was counted by an earlier contact (another of the player's
    // colliders, say) in this very step.
    if (!gem.CompareTag(kGemTag) || gem.IsDestroyPending()) return;
    GemsManager* manager = GemsManager::instance.Get();
    if (!manager) {
        // Counted first, removed second: without a counter the gem stays where it is.
        world().log().Warning("Gem '" + gem.name() + "' was touched but the scene has no GemsManager; it stays.");
        return;
    }
    manager->AddGems(1);
    world().Destroy(&gem);
}

} // namespace zorvik
