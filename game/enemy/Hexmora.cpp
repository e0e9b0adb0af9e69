/*
 * Drives the enemy as a state machine: it wanders between reachable points, chases a player in
 * range or after a noise, searches at a hiding place, and ends in a catch or its own death. Update
 * runs the step of the current state, and EnterState applies the sounds, flags and agent settings
 * of a change. Whatever takes time, such as the search, the catch, damage and death, runs as a
 * sequence whose handle guards against a second run. Attack and Dead are left through ResetForDay,
 * which stops those sequences before it restores health, position and wandering.
 */
#include "game/enemy/Hexmora.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/HideSpot.h"
#include "game/interaction/PlayerDetection.h"
#include "game/objectives/TaskManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace zorvik {

using engine::Vec3;

namespace {

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

// The indicator updates come through here every frame, so SetActive is called only on a real
// change.
void SetShown(engine::GameObject* object, bool shown) {
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// Shows or hides the whole object that carries the component, not just the component.
template <class T>
void SetShown(const engine::Ref<T>& component, bool shown) {
    if (T* c = component.Get()) SetShown(&c->gameObject(), shown);
}

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) { SetShown(object.Get(), shown); }

// A track that is already running isn't started over when its state is entered again.
void PlayUnlessPlaying(const engine::Ref<engine::AudioSource>& source) {
    if (source && !source->isPlaying()) source->Play();
}

void StopIfPlaying(const engine::Ref<engine::AudioSource>& source) {
    if (source && source->isPlaying()) source->Stop();
}

} // namespace

void Hexmora::Reflect(engine::TypeBuilder<Hexmora>& t) {
    t.Field("hexmoraAnimator", &Hexmora::hexmoraAnimator)
        .Field("idleStateName", &Hexmora::idleStateName)
        .Field("walkStateName", &Hexmora::walkStateName)
        .Field("hitStateName", &Hexmora::hitStateName)
        .Field("animationCrossFade", &Hexmora::animationCrossFade)
        .Field("agent", &Hexmora::agent)
        .Field("player", &Hexmora::player)
        .Field("failPanel", &Hexmora::failPanel)
        .Field("BloodPanel", &Hexmora::BloodPanel)
        .Field("HitSound", &Hexmora::HitSound)
        .Field("ChaseSound", &Hexmora::ChaseSound)
        .Field("BgSound", &Hexmora::BgSound)
        .Field("ChaseStingSound", &Hexmora::ChaseStingSound)
        .Field("safeText", &Hexmora::safeText)
        .Field("timerText", &Hexmora::timerText)
        .Field("walkSpeed", &Hexmora::walkSpeed)
        .Field("runSpeed", &Hexmora::runSpeed)
        .Field("hitForceThreshold", &Hexmora::hitForceThreshold)
        .Field("detectionRadius", &Hexmora::detectionRadius)
        .Field("catchDistance", &Hexmora::catchDistance)
        .Field("attackStopDistance", &Hexmora::attackStopDistance)
        .Field("wanderRadius", &Hexmora::wanderRadius)
        .Field("wanderWaitMin", &Hexmora::wanderWaitMin)
        .Field("wanderWaitMax", &Hexmora::wanderWaitMax)
        .Field("hideWaitSeconds", &Hexmora::hideWaitSeconds)
        .Field("doorCheckDistance", &Hexmora::doorCheckDistance)
        .Field("doorCheckRadius", &Hexmora::doorCheckRadius)
        .Field("forwardRayHeight", &Hexmora::forwardRayHeight)
        .Field("navMeshSampleDistance", &Hexmora::navMeshSampleDistance)
        .Field("repathInterval", &Hexmora::repathInterval)
        .Field("stuckCheckTime", &Hexmora::stuckCheckTime)
        .Field("minimumMoveDistance", &Hexmora::minimumMoveDistance)
        .Field("playerFloorRayHeight", &Hexmora::playerFloorRayHeight)
        .Field("playerFloorRayDistance", &Hexmora::playerFloorRayDistance)
        .Field("floorMask", &Hexmora::floorMask)
        .Field("maxHealth", &Hexmora::maxHealth)
        .Field("healthBar", &Hexmora::healthBar)
        .Field("BloodParticles", &Hexmora::BloodParticles)
        .Field("DieSound", &Hexmora::DieSound)
        .Field("BloodPanelCheck", &Hexmora::BloodPanelCheck)
        .Field("isAlive", &Hexmora::isAlive)
        .Field("isChasing", &Hexmora::isChasing)
        .Field("dayStartPositions", &Hexmora::dayStartPositions)
        .Property("currentState", &Hexmora::CurrentState)
        .Property("isWaitingAtDoor", &Hexmora::IsWaitingAtDoor)
        .Property("wanderMoves", &Hexmora::WanderMoves)
        .Property("partialWanderMoves", &Hexmora::PartialWanderMoves)
        .Operation("StartChaseToPlayer", &Hexmora::StartChaseToPlayer)
        .Operation("StopChase", &Hexmora::StopChase)
        .Operation("OnSoundHeard", &Hexmora::OnSoundHeard)
        .Operation("TakeDamage", &Hexmora::TakeDamage)
        .Operation("Die", &Hexmora::Die)
        .Operation("ResetForDay", &Hexmora::ResetForDay)
        .Operation("ResetHexmora", &Hexmora::ResetHexmora);
}

// ---- Lifecycle ---------------------------------------------------------------------------------

void Hexmora::Awake() { instance = this; }

void Hexmora::OnDestroy() {
    // Awake overwrites instance, so a newer enemy may hold it by now; destroying the older one
    // must not clear that.
    if (instance.Get() == this) instance.Reset();
}

void Hexmora::Start() {
    world().time().SetTimeScale(1);

    if (!agent) agent = GetComponent<engine::NavMeshAgent>();
    if (!hexmoraAnimator) hexmoraAnimator = gameObject().GetComponentInChildren<engine::Animator>();
    if (engine::Animator* animator = hexmoraAnimator.Get()) {
        animator->SetEnabled(true);
        // The navigation agent moves the object; root motion from the clips would move it a second
        // time.
        animator->applyRootMotion = false;
    }
    if (!agent) world().log().Warning("Hexmora '" + name() + "' has no navigation agent; it will stand still.");

    if (engine::Transform* p = player.Get()) {
        // The scanner sits on the player root in the usual set-up; the root's marker or a child
        // may carry it instead.
        engine::GameObject& root = p->gameObject();
        PlayerDetection* detection = root.GetComponent<PlayerDetection>();
        if (!detection)
            if (PlayerRootMarker* marker = root.GetComponent<PlayerRootMarker>())
                detection = marker->playerDetection.Get();
        if (!detection) detection = root.GetComponentInChildren<PlayerDetection>(true);
        playerDetection = detection;
    } else {
        world().log().Warning("Hexmora '" + name() + "' has no player; it will not move.");
    }

    SetShown(timerText, false);
    SetShown(safeText, true);
    SetShown(BloodPanel, false);
    SetShown(failPanel, false);

    currentHealth = maxHealth;
    // The bar is set to full and hidden; SetHealthBarValue shows it once health drops below the
    // maximum.
    if (engine::Slider* bar = healthBar.Get()) {
        bar->maxValue = static_cast<float>(maxHealth);
        bar->SetValue(static_cast<float>(maxHealth));
        SetShown(&bar->gameObject(), false);
    }

    BloodPanelCheck = true;
    isAlive = true;
    // A fresh enemy wanders already; only a chase started before its first frame needs undoing.
    if (currentState != AIState::Wander) EnterState(AIState::Wander);

    if (engine::NavMeshAgent* a = agent.Get()) {
        a->SetEnabled(true);
        a->isStopped = false;
        a->speed = walkSpeed;
        a->autoBraking = true;
        a->updatePosition = true;
        a->updateRotation = true;
    }

    // Gives IsAgentStuck a real position and time to measure from.
    lastStuckCheckPosition = transform().position();
    lastStuckCheckTimer = Now();
    nextWanderMoveTime = Now() + RandomWanderWait();

    UpdateUIForSafe();
    PlayIdle();
}

void Hexmora::Update() {
    engine::NavMeshAgent* a = agent.Get();
    if (!isAlive || !player || !a || !a->enabled()) return;

    // The order matters. The door check refreshes doorAhead, and the state step may set the agent
    // moving. HoldAtClosedDoor comes after that so a closed door has the last word, and the
    // animation then follows the final isStopped.
    CheckDoorAhead();
    switch (currentState) {
    case AIState::Wander: UpdateWander(); break;
    case AIState::Chase: UpdateChase(); break;
    case AIState::SearchHide: UpdateSearchHide(); break;
    case AIState::Attack:
    case AIState::Dead: break;
    }
    HoldAtClosedDoor();
    UpdateAnimationByMovement();
}

double Hexmora::Now() const { return world().time().time(); }

float Hexmora::RandomWanderWait() { return world().random().RangeFloat(wanderWaitMin, wanderWaitMax); }

// ---- State steps -------------------------------------------------------------------------------

void Hexmora::UpdateWander() {
    isChasing = false;
    UpdateUIForSafe();

    if (CanSeePlayer()) {
        StartChaseToPlayer(true);
        return;
    }

    engine::NavMeshAgent* a = agent.Get();
    if (!a) return;
    // Still on its way to the last point, beyond the stopping distance or 0.2 units, whichever is
    // larger.
    if (a->pathPending() || a->remainingDistance() > std::max(a->stoppingDistance, 0.2f)) return;

    // The wait is counted from when the last move was ordered, not from arrival. A move ordered at
    // 10 s with a wait of 3 s is due again at 13 s; if the walk takes until 15 s, the next one
    // starts at once.
    if (engine::Time::HasReached(Now(), nextWanderMoveTime)) {
        MoveToRandomPoint();
        nextWanderMoveTime = Now() + RandomWanderWait();
    }
}

void Hexmora::UpdateChase() {
    isChasing = true;
    UpdateUIForChase();

    // isChasing stays true through the search, so finding the player again doesn't play the sting
    // a second time.
    if (IsPlayerHidden()) {
        EnterState(AIState::SearchHide);
        return;
    }

    MoveAgentToPlayer(runSpeed, false);
    // The call above keeps to the repath interval; a stuck agent gets a new path at once.
    if (IsAgentStuck()) MoveAgentToPlayer(runSpeed, true);

    float d = GetHorizontalDistanceToPlayer();
    engine::NavMeshAgent* a = agent.Get();
    // Stops short of the player. The next repath lets the agent go again, so it follows a player
    // who moves away.
    if (a && d <= attackStopDistance && !a->pathPending()) {
        a->isStopped = true;
        a->ResetPath();
    }

    if (d <= catchDistance && !isAttacking && !IsPlayerHidden()) AttackPlayer();
}

void Hexmora::UpdateSearchHide() {
    isChasing = true;
    UpdateUIForChase();

    if (!IsPlayerHidden()) {
        StartChaseToPlayer(true);
        return;
    }

    Vec3 target = GetHiddenSearchPosition();
    MoveAgentToTarget(target, runSpeed, false);
    if (IsAgentStuck()) MoveAgentToTarget(target, runSpeed, true);

    // The sequence handle is tested as well as the flag, so arriving again can't start a second
    // search. Within 1.2 units of the target counts as arrived.
    if (!isSearchingHide && !searchSequence.IsRunning() && ReachedDestination(1.2f)) HideSearchRoutine();
}

// The way into a chase for sight, noise and a player leaving a hiding place. With forceRepath the
// path is built at once instead of when the repath interval allows.
void Hexmora::StartChaseToPlayer(bool forceRepath) {
    // A finished catch leaves the enemy in Attack until a reset: nothing restarts a chase from it.
    if (!isAlive || isAttacking || currentState == AIState::Attack || currentState == AIState::Dead) return;
    EnterState(AIState::Chase);
    MoveAgentToPlayer(runSpeed, forceRepath);
}

// Has no condition, so it works from any state; DeathSequence uses it to end the chase sound and
// drop the path.
void Hexmora::StopChase() { EnterState(AIState::Wander); }

// ---- State changes -----------------------------------------------------------------------------

void Hexmora::EnterState(AIState next) {
    // Refuses no change, so the callers hold the conditions. An agent that is missing or disabled
    // is skipped, while the flags, sounds and state still change.
    switch (next) {
    case AIState::Wander:
        isChasing = false;
        isSearchingHide = false;
        UpdateUIForSafe();
        StopIfPlaying(ChaseSound);
        PlayUnlessPlaying(BgSound);
        currentState = AIState::Wander;
        if (engine::NavMeshAgent* a = agent.Get(); a && a->enabled()) {
            a->isStopped = false;
            a->speed = walkSpeed;
            // Drops the route of a chase; otherwise the enemy would go on walking to where the
            // player was.
            a->ResetPath();
        }
        PlayIdle();
        nextWanderMoveTime = Now() + RandomWanderWait();
        break;
    case AIState::Chase:
        // From wandering this is a new chase; from a search or a chase it goes on.
        if (!isChasing && ChaseStingSound) ChaseStingSound->Play();
        currentState = AIState::Chase;
        isChasing = true;
        isSearchingHide = false;
        PlayUnlessPlaying(ChaseSound);
        StopIfPlaying(BgSound);
        break;
    case AIState::SearchHide:
        // Still running to the hiding place: the search itself starts on arrival.
        currentState = AIState::SearchHide;
        isSearchingHide = false;
        break;
    case AIState::Attack:
        // TakeDamage ignores damage while this is false. ResetForDay and Start set it back.
        BloodPanelCheck = false;
        isChasing = false;
        isAttacking = true;
        currentState = AIState::Attack;
        if (engine::NavMeshAgent* a = agent.Get(); a && a->enabled()) {
            a->isStopped = true;
            a->ResetPath();
        }
        if (engine::Transform* p = player.Get()) {
            // Flattened so that the enemy turns only about the vertical axis. Closer than about
            // 0.03 units there is no clear direction, and it keeps its rotation.
            Vec3 toPlayer = Flat(p->position() - transform().position());
            if (toPlayer.LengthSquared() > 0.001f)
                transform().SetRotation(engine::Quat::LookRotation(toPlayer.Normalized()));
        }
        SetShown(BloodPanel, true);
        StopIfPlaying(ChaseSound);
        if (HitSound) HitSound->Play();
        PlayHit();
        break;
    case AIState::Dead:
        // Stops Update, chases, hits and door opening, which all test it. Setting it again is
        // harmless, and DeathSequence does so.
        isAlive = false;
        currentState = AIState::Dead;
        break;
    }
}

// ---- Navigation --------------------------------------------------------------------------------

void Hexmora::MoveToRandomPoint() {
    MoveAgentToTarget(RandomNavmeshPoint(), walkSpeed, true);
    ++wanderMoves;
    engine::NavMeshAgent* a = agent.Get();
    // Counts each move that has no complete path right after it was ordered, including one without
    // an agent or with a path still pending.
    if (!a || a->pathPending() || a->pathStatus() != engine::NavMeshPathStatus::Complete) ++partialWanderMoves;
}

void Hexmora::ScheduleNextWanderMove() { nextWanderMoveTime = Now() + RandomWanderWait(); }

// Picks points in a sphere around the enemy and snaps each to the nav mesh, so with a wanderRadius
// of 10 a candidate may lie 6 units above the floor and fail to snap. If no try gives a complete
// path, its own position is returned and it stays put until the next move is due.
Vec3 Hexmora::RandomNavmeshPoint() {
    Vec3 origin = transform().position();
    engine::NavigationWorld& navigation = engine::NavigationWorld::Of(world());
    for (int i = 0; i < kRandomPointTries; ++i) {
        Vec3 candidate = origin + world().random().InsideUnitSphere() * wanderRadius;
        Vec3 snapped;
        if (!TryGetNearestNavMeshPoint(candidate, snapped)) continue;
        // Only a point it can walk to: one behind a locked door or on a ledge out of reach would
        // leave it standing at the end of a partial path.
        if (navigation.CalculatePath(origin, snapped).status == engine::NavMeshPathStatus::Complete) return snapped;
    }
    return origin;
}

bool Hexmora::TryGetNearestNavMeshPoint(Vec3 target, Vec3& result) {
    engine::NavMeshHit hit = engine::NavigationWorld::Of(world()).SamplePosition(target, navMeshSampleDistance);
    // A miss still hands back the raw target; GetHiddenSearchPosition relies on that and ignores
    // the return value.
    result = hit.found ? hit.position : target;
    return hit.found;
}

// Fails when the target doesn't snap, the agent is missing or disabled, or no path exists; path is
// then empty and finalPoint is the enemy's own position. A partial path counts as success, so in a
// chase the enemy gets as near as it can.
bool Hexmora::TryBuildPath(Vec3 target, engine::NavMeshPath& path, Vec3& finalPoint) {
    finalPoint = transform().position();
    path = {};
    Vec3 snapped;
    if (!TryGetNearestNavMeshPoint(target, snapped)) return false;
    engine::NavMeshAgent* a = agent.Get();
    if (!a || !a->enabled()) return false;
    engine::NavMeshPath built = engine::NavigationWorld::Of(world()).CalculatePath(transform().position(), snapped);
    if (built.status == engine::NavMeshPathStatus::Invalid || built.corners.empty()) return false;
    path = std::move(built);
    finalPoint = snapped;
    return true;
}

void Hexmora::MoveAgentToTarget(Vec3 target, float speed, bool force) {
    engine::NavMeshAgent* a = agent.Get();
    if (!a || !a->enabled()) return;
    if (!force && !engine::Time::HasReached(Now(), nextRepathTime)) return;

    nextRepathTime = Now() + repathInterval;
    a->speed = speed;
    a->isStopped = false;

    engine::NavMeshPath path;
    Vec3 finalPoint;
    // When no path could be built here, the unsnapped target is left to the agent's own search.
    if (TryBuildPath(target, path, finalPoint)) a->SetPath(path);
    else a->SetDestination(target);
}

void Hexmora::MoveAgentToPlayer(float speed, bool force) {
    if (!player) return;
    MoveAgentToTarget(GetPlayerFloorTarget(), speed, force);
}

// Finds the nav mesh point on the floor under the player: a ray up measures the headroom, a ray
// down from there finds the floor, and the hit is snapped. If that fails, the player's own
// position is snapped, and failing that it is returned as it is. CatchStage lays the dead cat at
// this point.
Vec3 Hexmora::GetPlayerFloorTarget() {
    engine::Transform* p = player.Get();
    if (!p) return transform().position();
    Vec3 playerPosition = p->position();
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world());
    auto ofPlayer = [p](const engine::RaycastHit& hit) {
        engine::Transform& hitTransform = hit.collider->transform();
        return &hitTransform == p || hitTransform.IsChildOf(*p);
    };
    // Looks through all the hits for the nearest one itself, because the player's own colliders
    // have to be left out first. Both rays see only the layers in floorMask.
    auto nearestHit = [&](Vec3 from, Vec3 direction, float distance) {
        std::optional<engine::RaycastHit> nearest;
        for (const engine::RaycastHit& hit :
             physics.RaycastAll(from, direction, distance, floorMask, engine::QueryTriggerInteraction::Ignore)) {
            if (!hit.collider || ofPlayer(hit)) continue;
            if (!nearest || hit.distance < nearest->distance) nearest = hit;
        }
        return nearest;
    };

    // The ray starts above the player, but below whatever is overhead: started above the ceiling
    // it would find the ceiling's top (or a roof) rather than the floor the player stands on.
    float rise = std::max(0.0f, playerFloorRayHeight);
    // With a ray height of 2 and a ceiling 1.5 above the player, the start is 1.45 up, just under
    // it. Anything closer than 0.05 gives 0.
    if (std::optional<engine::RaycastHit> overhead = nearestHit(playerPosition, Vec3::Up(), rise))
        rise = std::max(0.0f, overhead->distance - 0.05f);
    // playerFloorRayDistance is measured from this raised start, so it has to exceed the rise to
    // reach the floor.
    Vec3 origin = playerPosition + Vec3::Up() * rise;
    // The player's own body lies under the ray's start; the floor is the first thing that is not
    // part of the player.
    std::optional<engine::RaycastHit> nearest = nearestHit(origin, Vec3::Down(), playerFloorRayDistance);

    Vec3 snapped;
    if (nearest && TryGetNearestNavMeshPoint(nearest->point, snapped)) return snapped;
    if (TryGetNearestNavMeshPoint(playerPosition, snapped)) return snapped;
    return playerPosition;
}

Vec3 Hexmora::GetHiddenSearchPosition() {
    // A player can count as hidden by scale alone, without a hide spot; the search then goes to
    // the floor under the player.
    if (PlayerDetection* detection = playerDetection.Get()) {
        if (HideSpot* spot = detection->CurrentHideSpot()) {
            Vec3 searchPosition = spot->GetSearchPosition();
            Vec3 snapped;
            TryGetNearestNavMeshPoint(searchPosition, snapped);
            return snapped; // the search position itself when it does not snap
        }
    }
    return GetPlayerFloorTarget();
}

float Hexmora::GetHorizontalDistanceToPlayer() const {
    engine::Transform* p = player.Get();
    // Without a player the distance reads as far away, so the catch and stop tests fail for
    // distances set below this.
    if (!p) return 999;
    return Flat(p->position() - transform().position()).Length();
}

bool Hexmora::ReachedDestination(float threshold) const {
    engine::NavMeshAgent* a = agent.Get();
    if (!a || !a->enabled() || a->pathPending()) return false;
    // An agent drops its path on arrival, so only a held path can be invalid.
    if (a->hasPath() && a->path().status == engine::NavMeshPathStatus::Invalid) return false;
    if (a->remainingDistance() > threshold) return false;
    if (!a->hasPath()) return true;
    // With a path still held, being near isn't enough: the agent must also have slowed to under
    // about 0.22 units per second, whose square is 0.05.
    return a->velocity().LengthSquared() < 0.05f;
}

bool Hexmora::IsAgentStuck() {
    engine::NavMeshAgent* a = agent.Get();
    if (!a || !a->enabled() || a->pathPending() || !a->hasPath()) return false;
    double now = Now();
    if (!engine::Time::HasReached(now, lastStuckCheckTimer + stuckCheckTime)) return false;
    Vec3 position = transform().position();
    float moved = engine::Distance(position, lastStuckCheckPosition);
    lastStuckCheckPosition = position;
    lastStuckCheckTimer = now;
    return moved < minimumMoveDistance && a->remainingDistance() > 1;
}

// ---- Animation and indicators ------------------------------------------------------------------

void Hexmora::PlayAnimatorState(const std::string& stateName, bool forceRestart) {
    engine::Animator* animator = hexmoraAnimator.Get();
    if (!animator || stateName.empty()) return;
    // The movement check asks for walk or idle every frame; without this test the fade would start
    // over each time.
    if (!forceRestart && stateName == currentAnimatorState) return;
    animator->CrossFadeInFixedTime(stateName, animationCrossFade);
    currentAnimatorState = stateName;
}

void Hexmora::PlayIdle() { PlayAnimatorState(idleStateName, false); }
void Hexmora::PlayWalk() { PlayAnimatorState(walkStateName, false); }
// Forced, so that a catch plays the strike from its start even if it was the last state asked for.
void Hexmora::PlayHit() { PlayAnimatorState(hitStateName, true); }

void Hexmora::UpdateAnimationByMovement() {
    // Walk or idle would otherwise replace the hit state on the next frame.
    if (currentState == AIState::Attack || currentState == AIState::Dead) return;
    engine::NavMeshAgent* a = agent.Get();
    bool moving = a && a->enabled() && !a->isStopped && a->velocity().Length() > 0.05f;
    if (moving) PlayWalk();
    else PlayIdle();
}

void Hexmora::UpdateUIForSafe() {
    SetShown(safeText, true);
    SetShown(timerText, false);
}

void Hexmora::UpdateUIForChase() {
    SetShown(safeText, false);
    SetShown(timerText, true);
}

// ---- Senses ------------------------------------------------------------------------------------

bool Hexmora::CanSeePlayer() const {
    engine::Transform* p = player.Get();
    if (!p || IsPlayerHidden()) return false;
    // Purely a distance in three dimensions: neither walls nor the way the enemy faces play a
    // part.
    return engine::Distance(p->position(), transform().position()) <= detectionRadius;
}

// Either sign is enough: the scanner reports hiding, or the player's height scale is down to
// kBedHideScale. The second works without a scanner.
bool Hexmora::IsPlayerHidden() const {
    if (PlayerDetection* detection = playerDetection.Get(); detection && detection->IsHidden()) return true;
    if (engine::Transform* p = player.Get(); p && p->localScale().y <= kBedHideScale) return true;
    return false;
}

void Hexmora::OnSoundHeard(Vec3 /*soundPosition*/) {
    // The noise only says that the player is about; the chase goes to the player.
    if (!isAlive || isAttacking) return;
    StartChaseToPlayer(true);
}

// ---- Doors -------------------------------------------------------------------------------------

void Hexmora::CheckDoorAhead() {
    double now = Now();
    // Between checks doorAhead keeps its last result, so HoldAtClosedDoor can act on one up to
    // about kDoorCheckInterval old.
    if (!engine::Time::HasReached(now, nextDoorCheckTime)) return;
    nextDoorCheckTime = now + kDoorCheckInterval;

    Vec3 origin = transform().position() + Vec3::Up() * forwardRayHeight;
    Vec3 direction = transform().forward();
    if (engine::NavMeshAgent* a = agent.Get()) {
        Vec3 velocity = a->velocity();
        // While moving, the enemy looks where it is going rather than where it faces, which differ
        // in a turn.
        if (velocity.LengthSquared() > 0.05f) direction = velocity.Normalized();
    }
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world());
    auto hit = physics.SphereCast(origin, doorCheckRadius, direction, doorCheckDistance);
    if (hit && hit->collider) TryOpenDoor(hit->collider);

    // The sweep stops at the first thing it grazes, often the wall beside a doorway; a ray along
    // the way finds the leaf the enemy is about to walk into. Only a door that is the first solid
    // thing ahead is in the way (not one behind a wall).
    doorAhead.Reset();
    const engine::RaycastHit* nearest = nullptr;
    DoorInteractable* nearestDoor = nullptr;
    // Kept in a variable because nearest points into it until the end of the method.
    std::vector<engine::RaycastHit> hits = physics.RaycastAll(origin, direction, doorCheckDistance);
    for (const engine::RaycastHit& h : hits) {
        if (!h.collider || h.collider->transform().IsChildOf(transform())) continue;
        DoorInteractable* door = h.collider->gameObject().GetComponentInParent<DoorInteractable>();
        // A trigger counts only if it belongs to a door; other trigger zones don't block the way.
        if (h.collider->isTrigger && !door) continue;
        if (!nearest || h.distance < nearest->distance) {
            nearest = &h;
            nearestDoor = door;
        }
    }
    // Set only if the nearest hit is a door: a wall in front replaces it with null.
    if (nearestDoor) {
        TryOpenDoor(nearest->collider);
        doorAhead = nearestDoor;
    }
}

// Stops the agent while an unlocked door bars the way and lets it go once the way is free.
// stoppedForDoor marks the stop as this method's own, so that it doesn't release an agent that was
// halted for another reason.
void Hexmora::HoldAtClosedDoor() {
    engine::NavMeshAgent* a = agent.Get();
    if (!a) return;
    DoorInteractable* door = doorAhead.Get();
    bool moving = currentState == AIState::Wander || currentState == AIState::Chase ||
                  currentState == AIState::SearchHide;
    // A locked door never opens for it: paths go round those (they cut the mesh), so never wait.
    bool blocked = moving && !isSearchingHide && door && !door->isLocked && door->BlocksWay();
    if (blocked) {
        a->isStopped = true;
        stoppedForDoor = true;
    } else if (stoppedForDoor) {
        stoppedForDoor = false;
        if (moving && !isSearchingHide) a->isStopped = false;
    }
}

void Hexmora::TryOpenDoor(engine::Collider* other) {
    if (!isAlive || !other) return;
    DoorInteractable* door = other->gameObject().GetComponentInParent<DoorInteractable>();
    // Sweeps, rays and contacts can all report the same door; once it is open it isn't asked
    // again.
    if (door && !door->isOpen) door->OpenByHexmora();
}

void Hexmora::OnCollisionEnter(const engine::Collision& collision) {
    HandleHit(collision);
    TryOpenDoor(collision.collider);
}

// Repeated for as long as contact lasts, so a door that closes against the enemy is asked to open
// again.
void Hexmora::OnCollisionStay(const engine::Collision& collision) { TryOpenDoor(collision.collider); }

void Hexmora::OnTriggerEnter(engine::Collider& other) { TryOpenDoor(&other); }

void Hexmora::OnTriggerStay(engine::Collider& other) { TryOpenDoor(&other); }

// ---- Hits and damage ---------------------------------------------------------------------------

void Hexmora::HandleHit(const engine::Collision& collision) {
    if (!isAlive) return;
    // The tag may sit on the colliding object or on the one that holds the collider, so both are
    // tested.
    auto tagged = [](const engine::GameObject* o) { return o && (o->CompareTag("Item") || o->CompareTag("Bomb")); };
    const engine::GameObject* colliderObject = collision.collider ? &collision.collider->gameObject() : nullptr;
    if (!tagged(collision.gameObject) && !tagged(colliderObject)) return;

    // The force only decides whether the hit is heard and starts a chase; a tagged hit does damage
    // even below the threshold.
    if (collision.relativeVelocity.Length() >= hitForceThreshold) {
        Vec3 at = !collision.contacts.empty() ? collision.contacts.front().point
                  : collision.transform       ? collision.transform->position()
                                              : transform().position();
        OnSoundHeard(at);
    }
    DamageOverTime(kHitDamage, kHitDamageInterval);
}

// Each hit runs its own sequence, so hits that overlap add up. Finished handles are dropped first
// to keep the list short.
void Hexmora::DamageOverTime(int totalDamage, float interval) {
    std::erase_if(damageSequences, [](const engine::SequenceHandle& h) { return !h.IsRunning(); });
    engine::SequenceHandle handle = StartSequence(DamageSequence(totalDamage, interval));
    // The sequence may already be over, for example when its first step kills the enemy.
    if (handle.IsRunning()) damageSequences.push_back(handle);
}

// Takes the damage in steps of kDamageStep, the first without a wait. The total is rounded up to
// whole steps: 3 in steps of 2 would take 4. A death from any cause ends it at the next step.
engine::Sequence Hexmora::DamageSequence(int totalDamage, float interval) {
    int done = 0;
    while (done < totalDamage && isAlive) {
        currentHealth -= kDamageStep;
        done += kDamageStep;
        SetHealthBarValue();
        if (currentHealth <= 0) {
            StartDeath();
            co_return;
        }
        co_await engine::WaitSeconds(interval);
    }
}

void Hexmora::TakeDamage(int amount) {
    if (!isAlive || !BloodPanelCheck) return;
    currentHealth -= amount;
    SetHealthBarValue();
    if (currentHealth <= 0) StartDeath();
}

void Hexmora::SetHealthBarValue() {
    engine::Slider* bar = healthBar.Get();
    if (!bar) return;
    bar->SetValue(static_cast<float>(currentHealth));
    // Shown only while health is below the maximum, so a full reset hides it again.
    SetShown(&bar->gameObject(), currentHealth < maxHealth);
}

void Hexmora::Die() { StartDeath(); }

void Hexmora::StartDeath() {
    // One death per life: the task chain hears of each kill once.
    if (!isAlive || deathSequence.IsRunning()) return;
    deathSequence = StartSequence(DeathSequence());
}

engine::Sequence Hexmora::DeathSequence() {
    // Comes first, so that isAlive is already false when the task manager hears of the kill and
    // during the wait.
    EnterState(AIState::Dead);
    if (TaskManager* tasks = TaskManager::Instance.Get()) tasks->OnGhostKilled();
    SetShown(BloodParticles, true);
    if (DieSound) DieSound->Play();

    co_await engine::WaitSeconds(kDeathSeconds);

    // There is no wait between this and the return to Dead, so Update never sees the enemy
    // wandering.
    StopChase();
    // StopChase puts the machine back to wandering; a dead enemy stays Dead until a reset.
    EnterState(AIState::Dead);
    SetShown(BloodParticles, false);
    // Last: deactivating ends this very sequence.
    gameObject().SetActive(false);
}

// ---- Search and catch --------------------------------------------------------------------------

void Hexmora::HideSearchRoutine() {
    if (isSearchingHide || searchSequence.IsRunning()) return;
    searchSequence = StartSequence(HideSearchSequence());
}

engine::Sequence Hexmora::HideSearchSequence() {
    EnterState(AIState::SearchHide);
    // Set after EnterState, which clears it.
    isSearchingHide = true; // until the search ends; guards against a second one
    if (engine::NavMeshAgent* a = agent.Get()) {
        a->isStopped = true;
        a->ResetPath();
    }
    PlayIdle();

    // Counts frame time, so the search stands still while the game is paused.
    float timer = hideWaitSeconds;
    // The player is checked every frame, so with a wait of 5 s a player who comes out after 2 s is
    // chased right then. If the time runs out with the player still hidden, the enemy gives up and
    // wanders.
    while (timer > 0) {
        if (!isAlive) co_return;
        if (!IsPlayerHidden()) {
            if (engine::NavMeshAgent* a = agent.Get()) a->isStopped = false;
            isSearchingHide = false;
            StartChaseToPlayer(true);
            co_return;
        }
        timer -= world().time().deltaTime();
        co_await engine::WaitFrame{};
    }

    if (engine::NavMeshAgent* a = agent.Get()) a->isStopped = false;
    isSearchingHide = false;
    StopChase();
}

void Hexmora::AttackPlayer() {
    if (isAttacking || catchSequence.IsRunning() || IsPlayerHidden()) return;
    // Tested again with 0.25 units of slack; a call from UpdateChase passes, because its own limit
    // is tighter.
    if (GetHorizontalDistanceToPlayer() > catchDistance + 0.25f) return;
    catchSequence = StartSequence(AttackSequence());
}

engine::Sequence Hexmora::AttackSequence() {
    EnterState(AIState::Attack);

    co_await engine::WaitSeconds(kCatchSeconds);

    SetShown(BloodPanel, false);
    SetShown(failPanel, true);
    // Must follow the fail reference without a wait between: a CatchStage shown there lets one
    // frame pass and then starts time again, so a later stop would freeze its cutscene.
    world().time().SetTimeScale(0);
    // The state stays Attack, and that is what keeps a new chase from starting until a reset.
    isAttacking = false;
}

// ---- Resets ------------------------------------------------------------------------------------

void Hexmora::StopAllOwnSequences() {
    StopAllSequences();
    // The handles are cleared too, since they guard against second runs and must not block the
    // next search, catch or death.
    searchSequence.Reset();
    catchSequence.Reset();
    deathSequence.Reset();
    damageSequences.clear();
}

void Hexmora::ResetForDay(int dayIndex) {
    StopAllOwnSequences();

    if (!dayStartPositions.empty()) {
        int last = static_cast<int>(dayStartPositions.size()) - 1;
        // A day outside the list takes the nearest end: with three positions, day 5 uses index 2
        // and day -1 uses index 0. With an empty list or an unset entry the enemy stays where it
        // is.
        int index = std::clamp(dayIndex, 0, last);
        if (engine::Transform* start = dayStartPositions[static_cast<size_t>(index)].Get())
            transform().SetPositionAndRotation(start->position(), start->rotation());
    }

    currentHealth = maxHealth;
    SetHealthBarValue();
    BloodPanelCheck = true;
    isAlive = true;
    // Cleared here because a catch that was stopped midway never reaches its own last line.
    isAttacking = false;

    // DeathSequence deactivates the object, so a killed enemy has to be switched on again.
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    // Enabled here; wandering resumes it with a clear path.
    if (engine::NavMeshAgent* a = agent.Get()) a->SetEnabled(true);

    SetShown(BloodPanel, false);
    SetShown(failPanel, false);
    // Taking the catch stage down shows again what it hid, the health bar among them: a healed
    // enemy keeps it hidden.
    SetHealthBarValue();
    lastStuckCheckPosition = transform().position();
    lastStuckCheckTimer = Now();
    // Lets the first move of the new day build its path without waiting out an old interval.
    nextRepathTime = 0;
    doorAhead.Reset();
    stoppedForDoor = false;
    // Comes after the agent is enabled, because EnterState leaves a disabled agent untouched and
    // an old path would remain.
    EnterState(AIState::Wander);
}

void Hexmora::ResetHexmora() { ResetForDay(0); }

} // namespace zorvik
