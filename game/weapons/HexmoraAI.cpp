/*
 * Update measures the distance to the player, renews the path goal inside the follow range and
 * triggers the strike inside the shorter attack range. Damage arrives separately through
 * TakeDamage, which refreshes the bar and calls Die at zero; isDead then ends both the chase and
 * further damage.
 */
#include "game/weapons/HexmoraAI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace zorvik {

void HexmoraAI::Reflect(engine::TypeBuilder<HexmoraAI>& t) {
    t.Field("animator", &HexmoraAI::animator)
        .Field("agent", &HexmoraAI::agent)
        .Field("player", &HexmoraAI::player)
        .Field("healthBar", &HexmoraAI::healthBar)
        .Field("maxHealth", &HexmoraAI::maxHealth)
        .Property("currentHealth", &HexmoraAI::CurrentHealth)
        .Property("isDead", &HexmoraAI::IsDead)
        .Operation("TakeDamage", &HexmoraAI::TakeDamage)
        .Operation("Die", &HexmoraAI::Die)
        .Operation("UpdateHealthBar", &HexmoraAI::UpdateHealthBar);
}

void HexmoraAI::Start() {
    // maxHealth can be set as a reflected field, so the member's default of 100 may not match it.
    currentHealth = maxHealth;
    if (engine::NavMeshAgent* a = agent.Get()) a->speed = kStartSpeed;
}

void HexmoraAI::Update() {
    if (isDead) return;
    engine::Transform* target = player.Get();
    if (!target) {
        // Update comes back here while the player is unset; the flag keeps that to one log entry.
        if (!warnedNoPlayer) {
            warnedNoPlayer = true;
            world().log().Warning("HexmoraAI on '" + name() + "' has no player; it stands still.");
        }
        return;
    }
    engine::Vec3 playerAt = target->position();
    float distance = engine::Distance(transform().position(), playerAt);
    const double now = world().time().time();
    if (distance < kFollowDistance && engine::Time::HasReached(now, nextRepathTime)) {
        if (engine::NavMeshAgent* a = agent.Get()) {
            // The timer moves only when a request is made: one at 5.0 s allows the next at 5.1 s,
            // and the agent keeps its earlier goal in between.
            nextRepathTime = now + kRepathInterval;
            a->SetDestination(playerAt);
        }
    }
    if (distance < kAttackDistance) Attack();
}

void HexmoraAI::Attack() {
    // The strike is only the animation: it deals no damage, and the second it lasts holds back
    // nothing, so a player who stays close sees it fired again every frame.
    if (engine::Animator* anim = animator.Get()) anim->SetTrigger("Attack");
}

void HexmoraAI::TakeDamage(float dmg) {
    if (isDead) return;
    currentHealth -= dmg;
    UpdateHealthBar();
    if (currentHealth <= 0) Die();
}

void HexmoraAI::UpdateHealthBar() {
    engine::UiImage* bar = healthBar.Get();
    if (!bar) return;
    // 30 of 100 fills 0.3; a maxHealth of 0 or less shows an empty bar instead of dividing by it.
    bar->SetFillAmount(maxHealth > 0 ? currentHealth / maxHealth : 0.0f);
}

void HexmoraAI::Die() {
    isDead = true;
    if (engine::NavMeshAgent* a = agent.Get()) a->isStopped = true;
    if (engine::Animator* anim = animator.Get()) anim->SetTrigger("Die");
    world().Destroy(&gameObject(), kRemoveSeconds);
}

} // namespace zorvik
