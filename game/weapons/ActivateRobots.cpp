#include "game/weapons/ActivateRobots.h"

#include "engine/core/World.h"

namespace zorvik {

void ActivateRobots::Reflect(engine::TypeBuilder<ActivateRobots>& t) {
    t.Field("gameObjectsToActivate", &ActivateRobots::gameObjectsToActivate)
        .Field("activationInterval", &ActivateRobots::activationInterval)
        .Property("currentIndex", &ActivateRobots::CurrentIndex);
}

void ActivateRobots::OnEnable() {
    if (gameObjectsToActivate.empty()) {
        world().log().Warning("ActivateRobots on '" + name() + "' has no gameObjectsToActivate; nothing takes turns.");
        return;
    }
    loop = StartSequence(ActivationLoop());
}

void ActivateRobots::OnDisable() {
    // Sequences outlive a disabled component; this loop must not, or the next enable would run two.
    StopSequence(loop);
}

engine::Sequence ActivateRobots::ActivationLoop() {
    for (;;) {
        int count = static_cast<int>(gameObjectsToActivate.size());
        if (count == 0) co_return;
        // The row may have shrunk while the loop was off.
        if (currentIndex < 0 || currentIndex >= count) currentIndex = 0;
        int previous = (currentIndex - 1 + count) % count;
        if (engine::GameObject* shown = gameObjectsToActivate[static_cast<size_t>(currentIndex)].Get())
            shown->SetActive(true);
        if (engine::GameObject* hidden = gameObjectsToActivate[static_cast<size_t>(previous)].Get())
            hidden->SetActive(false);
        currentIndex = (currentIndex + 1) % count;
        co_await engine::WaitSeconds(activationInterval);
    }
}

} // namespace zorvik
