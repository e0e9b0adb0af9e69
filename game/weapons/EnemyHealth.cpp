#include "game/weapons/EnemyHealth.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace zorvik {

void EnemyHealth::Reflect(engine::TypeBuilder<EnemyHealth>& t) {
    t.Field("maxHealth", &EnemyHealth::maxHealth)
        .Field("healthBar", &EnemyHealth::healthBar)
        .Field("animator", &EnemyHealth::animator)
        .Field("agent", &EnemyHealth::agent)
        .Field("player", &EnemyHealth::player)
        .Field("runSpeed", &EnemyHealth::runSpeed)
        .Property("currentHealth", &EnemyHealth::CurrentHealth)
        .Property("isChasing", &EnemyHealth::IsChasing)
        .Operation("TakeDamage", &EnemyHealth::TakeDamage)
        .Operation("Die", &EnemyHealth::Die)
        .Operation("UpdateHealthBar", &EnemyHealth::UpdateHealthBar);
}

void EnemyHealth::Start() {
    currentHealth = maxHealth;
    UpdateHealthBar();
}

void EnemyHealth::TakeDamage(float damage) {
    currentHealth -= damage;
    UpdateHealthBar();
    if (currentHealth > 0 && !isChasing) StartSequence(ChaseSequence());
    if (currentHealth <= 0) Die();
}

void EnemyHealth::UpdateHealthBar() {
    engine::UiImage* bar = healthBar.Get();
    if (!bar) return;
    // A zero or negative maximum would divide by zero; such a bar shows empty.
    float fill = maxHealth > 0 ? currentHealth / maxHealth : 0.0f;
    bar->SetFillAmount(fill);
}

engine::Sequence EnemyHealth::ChaseSequence() {
    isChasing = true;
    nextRepathTime = 0; // the first request of a chase goes out at once
    if ((!agent || !player) && !warnedNoChase) {
        warnedNoChase = true;
        world().log().Warning("EnemyHealth on '" + name() + "' has no " + (agent ? "player" : "agent") +
                              "; it cannot chase.");
    }
    // Seconds kept in a double: fifteen seconds of frame times add up without drifting.
    double timer = 0;
    while (timer < chaseDuration) {
        engine::NavMeshAgent* a = agent.Get();
        engine::Transform* target = player.Get();
        const double now = world().time().time();
        if (a && a->isOnNavMesh()) {
            a->speed = runSpeed;
            if (target && engine::Time::HasReached(now, nextRepathTime)) {
                nextRepathTime = now + kRepathInterval;
                a->SetDestination(target->position());
            }
        }
        timer += world().time().deltaTime();
        co_await engine::WaitFrame();
    }
    isChasing = false;
    // Stops where it stands; the run speed stays.
    if (engine::NavMeshAgent* a = agent.Get()) a->SetDestination(transform().position());
}

void EnemyHealth::Die() {
    if (engine::Animator* anim = animator.Get()) anim->SetTrigger("Die");
    if (engine::NavMeshAgent* a = agent.Get()) a->isStopped = true;
    StartSequence(ReplaceSequence());
}

engine::Sequence EnemyHealth::ReplaceSequence() {
    co_await engine::WaitSeconds(kReplaceSeconds);
    engine::GameObject& self = gameObject();
    // Later deaths wait too; the first timer to run out replaces the enemy, the others end with it
    // (two running out in one frame must not leave two copies).
    if (self.IsDestroyPending()) co_return;
    engine::Transform& place = transform();
    engine::GameObject* copy = world().Instantiate(self, place.position(), place.rotation());
    if (copy) {
        copy->SetActive(true);
        // The dead body's agent was stopped; a fresh enemy walks.
        if (auto* fresh = copy->GetComponent<EnemyHealth>())
            if (engine::NavMeshAgent* a = fresh->agent.Get()) a->isStopped = false;
    }
    world().Destroy(&self);
}

} // namespace zorvik
