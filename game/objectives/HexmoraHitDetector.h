#pragma once
// On the enemy: the link between items hitting it and the scene's hit objective. Every contact
// an item (an object tagged "Item") starts with the enemy is one hit for HexmoraHitManager.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsListener.h"
#include "game/objectives/LevelManager.h"

#include <string_view>

namespace zorvik {

class HexmoraHitDetector : public engine::Component, public engine::PhysicsListener {
public:
    static constexpr std::string_view kItemTag = "Item";

    // The scene's break objective, found when the enemy starts unless set in the scene.
    engine::Ref<LevelManager> levelManager;

    void OnCollisionEnter(const engine::Collision& collision) override;

    static void Reflect(engine::TypeBuilder<HexmoraHitDetector>& t) {
        t.Field("levelManager", &HexmoraHitDetector::levelManager);
    }

protected:
    void Start() override;
};

} // namespace zorvik
