#pragma once
// A trigger volume (a creaky board, a squeaky toy) that makes noise the enemy hears when the
// player walks into it, every time or only the first time.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsListener.h"

#include <string>

namespace engine {
class Collider;
}

namespace zorvik {

class NoiseTrigger : public engine::Component, public engine::PhysicsListener {
public:
    std::string playerTag = "Player";
    engine::Ref<engine::AudioSource> soundSource;
    bool triggerOnlyOnce = false;

    bool HasTriggered() const { return hasTriggered; }

    void OnTriggerEnter(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<NoiseTrigger>& t);

private:
    bool hasTriggered = false;
};

} // namespace zorvik
