#pragma once
// Links a secondary enemy to its own health and to the main enemy, and notes how hard thrown
// items strike it (an impact does nothing to it yet).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsListener.h"

namespace zorvik {

class EnemyHealth;
class Hexmora;

class HexmoraEnemy : public engine::Component, public engine::PhysicsListener {
public:
    // Both looked up when the enemy starts.
    engine::Ref<EnemyHealth> enemyHealth;
    engine::Ref<Hexmora> hexmoraSpawner;

    // The speed of the last contact with an object tagged "Item"; 0 before any.
    float LastItemImpactSpeed() const { return lastItemImpactSpeed; }

    static void Reflect(engine::TypeBuilder<HexmoraEnemy>& t);

protected:
    void Start() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    float lastItemImpactSpeed = 0;
};

} // namespace zorvik
