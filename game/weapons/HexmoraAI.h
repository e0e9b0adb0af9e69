#pragma once
// A simple chasing enemy: follows the player once within a few steps, strikes when close, and is
// removed two seconds after it dies.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/ui/UiImage.h"

namespace zorvik {

class HexmoraAI : public engine::Component {
public:
    static constexpr float kStartSpeed = 0.7f;
    // Within this straight-line distance it walks to the player; beyond, it keeps its last goal.
    static constexpr float kFollowDistance = 3.0f;
    static constexpr float kAttackDistance = 1.3f;
    static constexpr float kRemoveSeconds = 2.0f;
    // While in range it asks for a path to the player at most this often (game seconds), as the
    // main enemy does: each request is a path search.
    static constexpr float kRepathInterval = 0.1f;

    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::UiImage> healthBar;
    float maxHealth = 100;

    // Ignored once dead; subtracts, refreshes the bar and dies at or below 0.
    void TakeDamage(float dmg);
    // Stops everything, fires "Die" and removes the enemy 2 s later.
    void Die();
    void UpdateHealthBar();

    float CurrentHealth() const { return currentHealth; }
    bool IsDead() const { return isDead; }

    static void Reflect(engine::TypeBuilder<HexmoraAI>& t);

protected:
    void Start() override;
    void Update() override;

private:
    void Attack();

    float currentHealth = 100;
    bool isDead = false;
    bool warnedNoPlayer = false;
    double nextRepathTime = 0;
};

} // namespace zorvik
