#pragma once
// The enemy that patrols the house: wanders the navigation mesh, chases the player it sees or
// hears, searches the hiding spot the player vanished into, opens doors in its way, catches the
// player (which ends play), takes damage from thrown things and the laser gun, and can die.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshPath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/tasks/Sequence.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

class DoorInteractable;
class PlayerDetection;

class Hexmora : public engine::Component, public engine::PhysicsListener {
public:
    enum class AIState { Wander = 0, Chase = 1, SearchHide = 2, Attack = 3, Dead = 4 };

    static inline engine::Ref<Hexmora> instance;

    // Health points a hit's damage sequence takes per step.
    static constexpr int kDamageStep = 2;
    // A thrown object's hit: total damage and the time between its steps.
    static constexpr int kHitDamage = 10;
    static constexpr float kHitDamageInterval = 0.2f;
    // The door probe runs at most this often.
    static constexpr float kDoorCheckInterval = 0.05f;
    // How long the caught player sees the blood panel before the fail reference.
    static constexpr float kCatchSeconds = 1.0f;
    // How long the death lingers before the object goes away.
    static constexpr float kDeathSeconds = 0.25f;
    // A player root squashed to this vertical scale or less lies under a bed.
    static constexpr float kBedHideScale = 0.15f;
    static constexpr int kRandomPointTries = 8;

    // Animation
    engine::Ref<engine::Animator> hexmoraAnimator;
    std::string idleStateName = "Idle";
    std::string walkStateName = "Walk";
    std::string hitStateName = "Hit";
    float animationCrossFade = 0.12f;

    // References
    engine::Ref<engine::NavMeshAgent> agent;
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::GameObject> failPanel;
    engine::Ref<engine::GameObject> BloodPanel;
    engine::Ref<engine::AudioSource> HitSound;
    engine::Ref<engine::AudioSource> ChaseSound;
    engine::Ref<engine::AudioSource> BgSound;
    // Optional: a short sting (a heartbeat under a shriek) played once when a chase begins, so a
    // player who is not looking at the indicator hears that it is coming.
    engine::Ref<engine::AudioSource> ChaseStingSound;
    // The indicators: `safeText` while wandering, `timerText` while chasing or searching.
    engine::Ref<engine::Text> safeText;
    engine::Ref<engine::Text> timerText;

    // Movement
    float walkSpeed = 1;
    float runSpeed = 2.8f;
    float hitForceThreshold = 5;
    float detectionRadius = 5;
    float catchDistance = 1.5f;
    float attackStopDistance = 1.05f;
    float wanderRadius = 10;
    float wanderWaitMin = 2;
    float wanderWaitMax = 5;
    float hideWaitSeconds = 10;

    // Door detection
    float doorCheckDistance = 1.35f;
    float doorCheckRadius = 0.4f;
    float forwardRayHeight = 1;

    // Pathfinding
    float navMeshSampleDistance = 2.5f;
    float repathInterval = 0.1f;
    float stuckCheckTime = 0.75f;
    float minimumMoveDistance = 0.08f;

    // Floor detection
    float playerFloorRayHeight = 2.5f;
    float playerFloorRayDistance = 10;
    uint32_t floorMask = 0xFFFFFFFFu;

    // Health and life
    int maxHealth = 100;
    // Shown only once the enemy has been hurt: a full bar over a monster no one has touched reads
    // as the player's own health.
    engine::Ref<engine::Slider> healthBar;
    engine::Ref<engine::GameObject> BloodParticles;
    engine::Ref<engine::AudioSource> DieSound;
    // Direct damage is accepted; off from the start of a catch until the next reset.
    bool BloodPanelCheck = true;
    bool isAlive = true;
    bool isChasing = false;
    // Day start positions by day index (0-based).
    std::vector<engine::Ref<engine::Transform>> dayStartPositions;

    bool isAttacking = false;

    // ---- State machine -------------------------------------------------------------------------
    AIState CurrentState() const { return currentState; }
    // Enters Chase (nothing while dead or catching); `forceRepath` skips the path throttle.
    void StartChaseToPlayer(bool forceRepath);
    // Back to wandering.
    void StopChase();

    // ---- Navigation ----------------------------------------------------------------------------
    // Throttled path request: unforced requests within `repathInterval` of the last are dropped.
    void MoveAgentToTarget(engine::Vec3 target, float speed, bool force);
    void MoveAgentToPlayer(float speed, bool force);
    void MoveToRandomPoint();
    engine::Vec3 RandomNavmeshPoint();
    void ScheduleNextWanderMove();
    // The nearest mesh point within `navMeshSampleDistance`; `result` is the target itself when none.
    bool TryGetNearestNavMeshPoint(engine::Vec3 target, engine::Vec3& result);
    bool TryBuildPath(engine::Vec3 target, engine::NavMeshPath& path, engine::Vec3& finalPoint);
    // The mesh point under the player (a player on a table is chased to the floor below).
    engine::Vec3 GetPlayerFloorTarget();
    // Where to search for a hidden player: the spot's search point, else the floor under the player.
    engine::Vec3 GetHiddenSearchPosition();
    // Ground-plane distance to the player; 999 without one.
    float GetHorizontalDistanceToPlayer() const;
    bool ReachedDestination(float threshold) const;
    bool IsAgentStuck();

    // ---- Animation and indicators --------------------------------------------------------------
    void PlayAnimatorState(const std::string& stateName, bool forceRestart);
    void PlayIdle();
    void PlayWalk();
    void PlayHit();
    void UpdateAnimationByMovement();
    void UpdateUIForSafe();
    void UpdateUIForChase();

    // ---- State steps (per frame) ---------------------------------------------------------------
    void UpdateWander();
    void UpdateChase();
    void UpdateSearchHide();

    // ---- Senses, doors, damage -----------------------------------------------------------------
    // Sight by distance only: walls do not block it; a hidden player is never seen.
    bool CanSeePlayer() const;
    bool IsPlayerHidden() const;
    // A noise anywhere: the enemy, alive and not catching, comes for the player.
    void OnSoundHeard(engine::Vec3 soundPosition);
    void CheckDoorAhead();
    // The door the last probe found in the way, if any.
    DoorInteractable* DoorAhead() const { return doorAhead.Get(); }
    bool IsWaitingAtDoor() const { return stoppedForDoor; }
    // Opens a closed door owning `other` (its object or a parent).
    void TryOpenDoor(engine::Collider* other);
    void HideSearchRoutine();
    void AttackPlayer();
    void DamageOverTime(int totalDamage, float interval);
    // Direct damage (the laser gun); refused while dead or during a catch.
    void TakeDamage(int amount);
    void Die();
    // Places the enemy at the start position of day `dayIndex` (0-based, clamped) and revives it.
    void ResetForDay(int dayIndex);
    void ResetHexmora();

    // ---- Read-outs for tools and tests ---------------------------------------------------------
    int CurrentHealth() const { return currentHealth; }
    bool IsSearchingHide() const { return isSearchingHide; }
    bool IsSearchRunning() const { return searchSequence.IsRunning(); }
    bool IsCatchRunning() const { return catchSequence.IsRunning(); }
    const std::string& CurrentAnimatorState() const { return currentAnimatorState; }
    double NextWanderMoveTime() const { return nextWanderMoveTime; }
    double NextRepathTime() const { return nextRepathTime; }
    double NextDoorCheckTime() const { return nextDoorCheckTime; }
    PlayerDetection* GetPlayerDetection() const { return playerDetection.Get(); }
    // Wander moves made, and those whose path does not reach its point.
    int WanderMoves() const { return wanderMoves; }
    int PartialWanderMoves() const { return partialWanderMoves; }

    static void Reflect(engine::TypeBuilder<Hexmora>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnCollisionStay(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;

private:
    // The one way the state changes: sets the state and the flags that go with it (isChasing,
    // isSearchingHide, isAttacking, isAlive) and runs the state's entry steps, in their order.
    void EnterState(AIState next);
    engine::Sequence HideSearchSequence();
    engine::Sequence AttackSequence();
    engine::Sequence DamageSequence(int totalDamage, float interval);
    engine::Sequence DeathSequence();
    void StartDeath();
    void StopAllOwnSequences();
    void HandleHit(const engine::Collision& collision);
    double Now() const;
    float RandomWanderWait();
    void SetHealthBarValue();

    std::string currentAnimatorState;
    int currentHealth = 100;
    engine::Ref<PlayerDetection> playerDetection;

    AIState currentState = AIState::Wander;
    bool isSearchingHide = false;
    double nextWanderMoveTime = 0;
    double nextDoorCheckTime = 0;
    double nextRepathTime = 0;
    engine::Vec3 lastStuckCheckPosition;
    double lastStuckCheckTimer = 0;

    // Holds the agent in front of a closed (or closing) unlocked door until it has opened, so
    // the enemy never walks through a shut leaf; lets it go again once the way is clear.
    void HoldAtClosedDoor();
    engine::Ref<DoorInteractable> doorAhead;
    bool stoppedForDoor = false;
    int wanderMoves = 0;
    int partialWanderMoves = 0;

    engine::SequenceHandle searchSequence;
    engine::SequenceHandle catchSequence;
    engine::SequenceHandle deathSequence;
    std::vector<engine::SequenceHandle> damageSequences;
};

inline std::span<const std::string_view> EnumNames(Hexmora::AIState) {
    static constexpr std::array<std::string_view, 5> names{"Wander", "Chase", "SearchHide", "Attack", "Dead"};
    return names;
}

} // namespace zorvik
