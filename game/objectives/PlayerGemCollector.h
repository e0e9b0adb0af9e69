#pragma once
// On the player's body: turns every gem pickup (a collider tagged "Gem") the player touches into
// one gem of the scene's GemsManager, then removes the pickup.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsListener.h"

#include <string_view>

namespace zorvik {

class PlayerGemCollector : public engine::Component, public engine::PhysicsListener {
public:
    static constexpr std::string_view kGemTag = "Gem";

    void OnTriggerEnter(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<PlayerGemCollector>&) {}
};

} // namespace zorvik
