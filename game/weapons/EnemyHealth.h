#pragma once
// The health of a secondary enemy: a hit makes it chase the player for a while, and a killed one
// is replaced by a fresh copy of itself ten seconds after it fell.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/tasks/Sequence.h"
#include "engine/ui/UiImage.h"

namespace zorvik {

class EnemyHealth : public engine::Component {
public:
    static constexpr float kReplaceSeconds = 10.0f;
    // A chase asks for a path to the player at most this often (game seconds), as the main enemy
    // does: each request is a path search, and a frame is far shorter than the player's move.
    static constexpr float kRepathInterval = 0.1f;

    float maxHealth = 100;
    engine::Ref<engine::UiImage> healthBar;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Transform> player;
    float runSpeed = 1.2f;

    // Subtracts, refreshes the bar; starts a chase while alive and not chasing, dies at or below 0.
    void TakeDamage(float damage);
    // Fires "Die", stops the agent and replaces the enemy with a fresh copy 10 s later.
    void Die();
    void UpdateHealthBar();

    float CurrentHealth() const { return currentHealth; }
    bool IsChasing() const { return isChasing; }
    float ChaseDuration() const { return chaseDuration; }

    static void Reflect(engine::TypeBuilder<EnemyHealth>& t);

protected:
    void Start() override;

private:
    engine::Sequence ChaseSequence();
    engine::Sequence ReplaceSequence();

    float currentHealth = 100;
    bool isChasing = false;
    float chaseDuration = 15;
    bool warnedNoChase = false;
    double nextRepathTime = 0;
};

} // namespace zorvik
