// The enemy's state machine and navigation: play start, wandering, chasing to the floor point
// under the player, path throttling, arrival and stuck tests, animation and indicators.
#include "EnemyTestScene.h"

#include <gtest/gtest.h>

#include <utility>
#include <algorithm>
#include <cmath>
#include <vector>

namespace zorvik {
namespace {

using enemytest::EnemyScene;
using enemytest::GroundDistance;
using engine::NavMeshPathStatus;
using engine::Vec3;
using engine::testing::TestWorld;
using State = Hexmora::AIState;

// What a scene may leave behind when play starts: a slowed clock, a stopped agent that would
// neither move the body nor brake, an enemy marked dead and mid-catch, the chase text up and the
// safe text down (the catch panels are created showing). A fresh enemy undoes all of it.
void DisturbTheStart(EnemyScene& s) {
    s.tw->time().SetTimeScale(0.5f);
    s.agent->isStopped = true;
    s.agent->autoBraking = false;
    s.agent->updatePosition = false;
    s.agent->updateRotation = false;
    // A dead or mid-catch enemy takes no damage, so the health test can only see its 30 points
    // land if play start has reset both of these fields.
    s.enemy->isAlive = false;
    s.enemy->BloodPanelCheck = false;
    s.timerText->gameObject().SetActive(true);
    s.safeText->gameObject().SetActive(false);
}

TEST(HexmoraTest, AFreshEnemyWandersAtWalkingPaceFacingItsWayAndBrakesIntoItsTarget) {
    EnemyScene s;
    // This has to run before Begin: the start of play is what must undo the disturbance, and each
    // expectation below would also hold without it in an untouched scene.
    DisturbTheStart(s);
    s.enemy->walkSpeed = 1.5f;
    s.enemy->wanderWaitMin = 0.1f;
    s.enemy->wanderWaitMax = 0.2f;
    s.enemy->detectionRadius = 0; // the player is never seen
    s.Begin();

    EXPECT_EQ(Hexmora::instance.Get(), s.enemy) << "the scene's enemy";
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    EXPECT_FALSE(s.enemy->isChasing);
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Idle") << "it stands before its first move";
    // If the scale of 0.5 set by DisturbTheStart survived, this one frame would move the clock by
    // half a frame step.
    const double before = s.Now();
    s.tw.Frame();
    EXPECT_NEAR(s.Now() - before, TestWorld::kFrameSeconds, 1e-9) << "play runs at full speed";
    s.NoWander(); // the first move keeps its time; the one after it waits, so this one ends

    // Its first wander move, to the end: the body goes where the agent goes, never faster than
    // walking pace, turned the way it walks, and slowing into the target.
    const Vec3 start = s.EnemyAt();
    float fastest = 0;
    float lastMovingSpeed = 0;
    Vec3 lastHeading;
    bool moving = false;
    // A missing path means "not set off yet" at first and "arrived" later. The moving flag tells
    // the two apart, and the cap of 1000 frames ends the loop if the enemy never starts.
    for (int frame = 0; frame < 1000 && !(moving && !s.agent->hasPath()); ++frame) {
        s.tw.Frame();
        const Vec3 v = s.agent->velocity();
        const float speed = std::hypot(v.x, v.z);
        if (s.agent->hasPath()) moving = true;
        // Only frames with real motion are recorded, which avoids dividing by zero and keeps the
        // speed and heading of the last step before the standstill.
        if (speed > 1e-3f) {
            lastMovingSpeed = speed;
            lastHeading = Vec3{v.x, 0, v.z} * (1 / speed);
        }
        fastest = std::max(fastest, speed);
        EXPECT_NEAR(GroundDistance(s.EnemyAt(), s.agent->nextPosition()), 0, 1e-4f) << "the agent moves the body";
    }
    ASSERT_TRUE(moving) << "it never set off";
    EXPECT_FALSE(s.agent->hasPath()) << "it never arrived";
    EXPECT_GT(GroundDistance(s.EnemyAt(), start), 0.5f);
    // The tolerance works both ways: the enemy must reach 1.5 at some point on the way and must
    // not exceed it by more than 0.05.
    EXPECT_NEAR(fastest, s.enemy->walkSpeed, 0.05f) << "its pace is its walking speed";
    // With a walking speed of 1.5 the last moving frame must be slower than 1.2. An agent that did
    // not brake would still be close to 1.5 there.
    EXPECT_LT(lastMovingSpeed, 0.8f * s.enemy->walkSpeed) << "it brakes into the target";
    const Vec3 facing = s.enemyObject->transform().forward();
    // This is the dot product of two directions on the ground, and 0.9 allows about 26 degrees
    // between them.
    EXPECT_GT(facing.x * lastHeading.x + facing.z * lastHeading.z, 0.9f) << "it faces the way it walks";
}

TEST(HexmoraTest, AFreshEnemySaysSafeAndItsCatchPanelsAreHidden) {
    EnemyScene s;
    DisturbTheStart(s);
    // Both panels must be showing here, or finding them hidden after Begin would prove nothing.
    ASSERT_TRUE(s.bloodPanel->activeSelf() && s.failPanel->activeSelf());
    s.Begin();

    EXPECT_TRUE(s.safeText->gameObject().activeSelf());
    EXPECT_FALSE(s.timerText->gameObject().activeSelf());
    EXPECT_FALSE(s.bloodPanel->activeSelf());
    EXPECT_FALSE(s.failPanel->activeSelf());
}

TEST(HexmoraTest, AFreshEnemyHasFullHealthOnItsBarAndCanBeHurt) {
    EnemyScene s;
    DisturbTheStart(s);
    // The bar starts with a wrong maximum, so the 80 read below can only have come from maxHealth
    // when play began.
    s.healthBar->maxValue = 1;
    s.enemy->maxHealth = 80;
    s.Begin();

    EXPECT_EQ(s.enemy->CurrentHealth(), 80);
    EXPECT_FLOAT_EQ(s.healthBar->maxValue, 80);
    EXPECT_FLOAT_EQ(s.healthBar->value, 80);
    // Damage lands only on an enemy that lives and is not in a catch.
    s.enemy->TakeDamage(30);
    EXPECT_EQ(s.enemy->CurrentHealth(), 50);
    EXPECT_FLOAT_EQ(s.healthBar->value, 50);
}

TEST(HexmoraTest, AFreshEnemyFindsItsOwnAgentItsAnimatorAndThePlayersScanner) {
    EnemyScene s;
    s.animator->applyRootMotion = true;
    s.Begin();

    EXPECT_EQ(s.enemy->agent.Get(), s.agent) << "its own agent when unset";
    EXPECT_EQ(s.enemy->hexmoraAnimator.Get(), s.animator) << "the first animator among its children";
    EXPECT_FALSE(s.animator->applyRootMotion) << "the agent moves the body, never the clips";
    EXPECT_EQ(s.enemy->GetPlayerDetection(), s.detection);
}

TEST(HexmoraTest, ANewEnemyStandsTwoToFiveSecondsBeforeItsFirstWanderMove) {
    // The wait is drawn at random, so several seeds check the range rather than one lucky draw.
    for (uint32_t seed : {1u, 7u, 99u, 12345u}) {
        SCOPED_TRACE(seed);
        EnemyScene s({-7, 0, -7}, {7, 0, 7}, false, seed);
        s.Begin();
        double start = s.Now();
        double due = s.enemy->NextWanderMoveTime();
        // The lower bound gives away 0.021 s, just over one 0.02 s frame, so a wait drawn up to a
        // frame before start was read still passes.
        EXPECT_GE(due - start, 2.0 - 0.021);
        EXPECT_LE(due - start, 5.0);
        // 400 frames are 8 s, well past the longest wait of 5 s, and -1 means the condition never
        // came true. A pending path counts as a move too, since the request has then been made.
        int64_t moved = s.tw.FramesUntil([&] { return s.agent->hasPath() || s.agent->pathPending(); }, 400);
        ASSERT_NE(moved, -1);
        EXPECT_GE(s.Now() + 1e-6, due);
        // The move must come on the first frame at or after its due time: one frame of 0.02 s plus
        // a little slack.
        EXPECT_LT(s.Now(), due + 0.03);
    }
}

TEST(HexmoraTest, WanderTargetsAreReachableMeshPointsWithinTheRadius) {
    EnemyScene s;
    s.enemy->wanderWaitMin = 0.5f;
    s.enemy->wanderWaitMax = 1;
    s.enemy->wanderRadius = 6;
    s.enemy->detectionRadius = 0; // the player is never seen
    s.Begin();
    std::vector<Vec3> targets;
    // This lies far outside the house floor, so the first real target always counts as new.
    Vec3 last{1e9f, 0, 0};
    for (int frame = 0; frame < 2000; ++frame) {
        // The position is taken before the frame runs, because the frame that picks a target may
        // also move the body, and the radius applies to where the enemy stood when it chose.
        Vec3 from = s.EnemyAt();
        s.tw.Frame();
        if (!s.agent->hasPath()) continue;
        Vec3 target = s.agent->path().corners.back();
        // The same end point as before means the same move is still under way, so each move is
        // checked once.
        if (engine::Distance(target, last) < 1e-4f) continue;
        last = target;
        targets.push_back(target);
        EXPECT_TRUE(s.Nav().SamplePosition(target, 0.2f).found) << "on the mesh";
        EXPECT_EQ(s.Nav().CalculatePath(from, target).status, NavMeshPathStatus::Complete) << "reachable";
        // The random point lies within the radius of 6, and snapping it to the mesh can carry it
        // further out by up to the sample distance. The last 0.1 is slack.
        EXPECT_LE(engine::Distance(from, target), s.enemy->wanderRadius + s.enemy->navMeshSampleDistance + 0.1f);
        EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    }
    EXPECT_GE(targets.size(), 5u);
}

TEST(HexmoraTest, AWanderTargetThatNeverSnapsLeavesTheEnemyWhereItIs) {
    EnemyScene s;
    s.enemy->navMeshSampleDistance = -1; // no point snaps
    s.Begin();
    Vec3 start = s.EnemyAt();
    // When nothing snaps, the enemy's own position is returned, so a caller gets a usable point
    // and not an unset one.
    EXPECT_EQ(s.enemy->RandomNavmeshPoint(), start);
    // Six seconds outlast the longest first wait of 5 s, so at least one move has come due by the
    // end.
    s.Run(6);
    EXPECT_LT(GroundDistance(s.EnemyAt(), start), 0.01f);
    EXPECT_GT(s.enemy->NextWanderMoveTime(), 5.0) << "a move was made and the next one scheduled";
}

TEST(HexmoraTest, ARandomMeshPointIsASnappedPointNearTheEnemy) {
    EnemyScene s;
    s.Begin();
    for (int i = 0; i < 20; ++i) {
        Vec3 p = s.enemy->RandomNavmeshPoint();
        EXPECT_TRUE(s.Nav().SamplePosition(p, 0.2f).found);
        EXPECT_LE(engine::Distance(p, s.EnemyAt()), s.enemy->wanderRadius + s.enemy->navMeshSampleDistance + 0.1f);
    }
}

TEST(HexmoraTest, NearestMeshPointIsFoundOnlyWithinTheSampleDistance) {
    struct Case {
        Vec3 target;
        bool found;
    };
    // The floor's walkable edge lies an agent radius inside x = 10.
    const Case cases[] = {{{-3, 0.5f, 3}, true}, {{11.5f, 0, 0}, true}, {{13, 0, 0}, false}, {{0, 8, 0}, false}};
    EnemyScene s;
    s.Begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.x);
        Vec3 result;
        // The result is written on failure too, so a caller must read the return value to know
        // whether the point is on the mesh.
        EXPECT_EQ(s.enemy->TryGetNearestNavMeshPoint(c.target, result), c.found);
        if (c.found) EXPECT_TRUE(s.Nav().SamplePosition(result, 0.2f).found);
        else EXPECT_EQ(result, c.target) << "the target itself when nothing is found";
    }
}

TEST(HexmoraTest, UnforcedPathRequestsAreDroppedWithinTheRepathInterval) {
    EnemyScene s;
    s.NoWander();
    s.Begin();
    const Vec3 a{-7, 0, 3}, b{-3, 0, -3}, c{-8, 0, 8};

    // The arguments are the target, the speed and whether to force the request. A taken request
    // has its path at once and sets the next repath time to 0.1 s from now.
    s.enemy->MoveAgentToTarget(a, 2, true);
    ASSERT_TRUE(s.agent->hasPath());
    EXPECT_LT(GroundDistance(s.agent->destination(), a), 0.1f);
    EXPECT_NEAR(s.enemy->NextRepathTime(), s.Now() + 0.1, 1e-5);
    EXPECT_FLOAT_EQ(s.agent->speed, 2);

    // A dropped request is dropped whole: its speed of 3 is not applied either, so the agent keeps
    // the old target at the old pace.
    s.enemy->MoveAgentToTarget(b, 3, false);
    EXPECT_LT(GroundDistance(s.agent->destination(), a), 0.1f) << "dropped";
    EXPECT_FLOAT_EQ(s.agent->speed, 2);

    s.tw.Frames(4); // 0.08 s
    s.enemy->MoveAgentToTarget(b, 3, false);
    EXPECT_LT(GroundDistance(s.agent->destination(), a), 0.1f) << "still within 0.1 s";

    s.enemy->MoveAgentToTarget(c, 3, true);
    EXPECT_LT(GroundDistance(s.agent->destination(), c), 0.1f) << "a forced request is always taken";

    // The forced request started a new interval, so the wait counts from there and not from the
    // first request: 5 frames of 0.02 s are exactly 0.1 s.
    s.tw.Frames(5); // 0.1 s after the forced one
    s.agent->isStopped = true;
    s.enemy->MoveAgentToTarget(b, 3, false);
    EXPECT_LT(GroundDistance(s.agent->destination(), b), 0.1f);
    EXPECT_FLOAT_EQ(s.agent->speed, 3);
    EXPECT_FALSE(s.agent->isStopped) << "a request resumes the agent";
}

TEST(HexmoraTest, AChaseReplansAtMostEveryRepathInterval) {
    EnemyScene s({-7, 0, -7}, {-7, 0, 7});
    s.NoWander();
    s.Begin();
    s.enemy->StartChaseToPlayer(true);
    int requests = 0;
    double lastDue = s.enemy->NextRepathTime();
    for (int frame = 0; frame < 50; ++frame) { // 1 s
        s.tw.Frame();
        // The repath time changes only when a request is taken, which makes each change a count of
        // one plan.
        if (s.enemy->NextRepathTime() != lastDue) {
            EXPECT_GE(s.enemy->NextRepathTime() - lastDue, 0.1 - 1e-6);
            lastDue = s.enemy->NextRepathTime();
            ++requests;
        }
    }
    // One plan every 5 frames gives 10 in 50 frames. Rounding can push a plan to the sixth frame,
    // and 50 / 6 still gives 8.
    EXPECT_GE(requests, 8);
    EXPECT_LE(requests, 10);
}

TEST(HexmoraTest, APathToAnUnreachablePointGivesTheAgentTheRawPoint) {
    EnemyScene s;
    s.NoWander();
    s.Begin();
    const Vec3 far{50, 0, 50};
    engine::NavMeshPath path;
    // An odd starting value shows that the call writes the final point even when it fails; it then
    // holds the enemy's own position.
    Vec3 finalPoint{1, 2, 3};
    EXPECT_FALSE(s.enemy->TryBuildPath(far, path, finalPoint));
    EXPECT_EQ(finalPoint, s.EnemyAt());
    s.enemy->MoveAgentToTarget(far, 2, true);
    // No path could be built, so the raw target went to the agent as a destination. That leaves
    // the path pending, whereas a reachable target has its path as soon as the call returns.
    EXPECT_TRUE(s.agent->pathPending());
    EXPECT_EQ(s.agent->destination(), far);
}

TEST(HexmoraTest, BuildingAPathSnapsTheTargetAndReportsTheFinalPoint) {
    EnemyScene s({-7, 0, 0}, {7, 0, 7});
    s.NoWander();
    s.Begin();
    engine::NavMeshPath path;
    Vec3 finalPoint;
    // The target is 1 above the floor, and the reported point comes back down to the mesh near y =
    // 0.
    ASSERT_TRUE(s.enemy->TryBuildPath({5, 1, 0}, path, finalPoint));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    // A straight path has two corners, its start and its end, so a third one means it bends.
    EXPECT_GT(path.corners.size(), 2u) << "around the wall";
    EXPECT_NEAR(finalPoint.x, 5, 0.1f);
    EXPECT_NEAR(finalPoint.y, 0, 0.2f);

    s.agent->SetEnabled(false);
    // The point on the floor is as reachable as before; the disabled agent alone makes the call
    // fail.
    EXPECT_FALSE(s.enemy->TryBuildPath({5, 0, 0}, path, finalPoint));
}

TEST(HexmoraTest, TheChaseTargetIsTheFloorPointUnderThePlayer) {
    struct Case {
        const char* what;
        Vec3 player;
        bool table;
        float maxGroundOffset;
    };
    // The table spans 5.5 to 6.5 on both axes with its top at 1.0, right under the player's feet.
    // The mesh has no floor below it, so the nearest point lies beside the table, and this case
    // allows 1.4 where the others allow 0.15.
    const Case cases[] = {
        {"standing", {6, 0, 6}, false, 0.15f},
        {"raised in the air", {6, 1.5f, 6}, false, 0.15f},
        {"on a table", {6, 1.0f, 6}, true, 1.4f}, // the table top is too small for the mesh
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyScene s({-7, 0, -7}, c.player);
        if (c.table) s.Box("Table", {6, 0.5f, 6}, {1, 1, 1});
        s.NoWander();
        s.Begin();
        Vec3 target = s.enemy->GetPlayerFloorTarget();
        EXPECT_NEAR(target.y, 0, 0.2f);
        EXPECT_LE(GroundDistance(target, c.player), c.maxGroundOffset);
        EXPECT_TRUE(s.Nav().SamplePosition(target, 0.2f).found);

        s.enemy->StartChaseToPlayer(true);
        ASSERT_TRUE(s.agent->hasPath());
        // The path must end at the same point GetPlayerFloorTarget reported, so the chase heads
        // for the floor and not for the player's raised position.
        EXPECT_LT(engine::Distance(s.agent->path().corners.back(), target), 0.05f);
    }
}

TEST(HexmoraTest, GroundDistanceIgnoresHeight) {
    EnemyScene s({-7, 0, -7}, {-4, 6, -3});
    s.Begin();
    // The offsets are 3 in x and 4 in z, which give 5. With the height of 6 included the result
    // would be about 7.8.
    EXPECT_NEAR(s.enemy->GetHorizontalDistanceToPlayer(), 5, 1e-4f);
    s.enemy->player = nullptr;
    // Without a player the distance reads as very far, so comparisons against short ranges come
    // out as "not near".
    EXPECT_EQ(s.enemy->GetHorizontalDistanceToPlayer(), 999);
}

TEST(HexmoraTest, StartingAChaseRunsAtTheChaseSpeedWithChaseMusic) {
    EnemyScene s;
    s.NoWander();
    s.Begin();
    // The background music has to be playing first, or its silence after the chase starts would
    // show nothing.
    s.bgSound->Play();
    s.enemy->StartChaseToPlayer(true);
    EXPECT_EQ(s.enemy->CurrentState(), State::Chase);
    EXPECT_TRUE(s.enemy->isChasing);
    EXPECT_FLOAT_EQ(s.agent->speed, 2.8f);
    EXPECT_TRUE(s.agent->hasPath());
    EXPECT_TRUE(s.chaseSound->isPlaying());
    EXPECT_FALSE(s.bgSound->isPlaying());
    // The indicators are read after a frame here, while StopChase is expected to have switched
    // them by the time it returns.
    s.tw.Frame();
    EXPECT_FALSE(s.safeText->gameObject().activeSelf());
    EXPECT_TRUE(s.timerText->gameObject().activeSelf()) << "the chase indicator shows while it chases";
}

TEST(HexmoraTest, TheIndicatorsFollowTheStatesAndTheStingMarksEachNewChase) {
    EnemyScene s;
    s.NoWander();
    // With no sight of the player, the chases in this test begin only through the calls below,
    // which keeps the sting count exact.
    s.enemy->detectionRadius = 0;
    s.enemy->ChaseStingSound = s.Sound("ChaseSting");
    s.enemy->ChaseStingSound->loop = false;
    s.Begin();
    auto indicators = [&] {
        return std::pair{s.safeText->gameObject().activeSelf(), s.timerText->gameObject().activeSelf()};
    };
    EXPECT_EQ(indicators(), std::pair(true, false)) << "wandering: safe";
    EXPECT_EQ(s.enemy->ChaseStingSound->playCount(), 0);

    s.enemy->StartChaseToPlayer(true);
    s.tw.Frame();
    EXPECT_EQ(indicators(), std::pair(false, true)) << "chasing";
    EXPECT_EQ(s.enemy->ChaseStingSound->playCount(), 1);
    s.enemy->OnSoundHeard({}); // another noise while it chases: the same chase
    s.tw.Frame();
    EXPECT_EQ(s.enemy->ChaseStingSound->playCount(), 1);

    s.HidePlayerInSpot({7, 0, 7}, {6, 0, 7});
    s.tw.Frame();
    ASSERT_EQ(s.enemy->CurrentState(), State::SearchHide);
    EXPECT_EQ(indicators(), std::pair(false, true)) << "searching is still a chase";
    // The state enters Chase a second time here without a second sting, so the sting belongs to
    // leaving the wandering state and not to each entry into Chase.
    s.detection->UnhideFromSpot();
    s.tw.Frame();
    ASSERT_EQ(s.enemy->CurrentState(), State::Chase);
    EXPECT_EQ(s.enemy->ChaseStingSound->playCount(), 1) << "a search that turns back into the chase goes on";

    s.enemy->StopChase();
    s.tw.Frame();
    EXPECT_EQ(indicators(), std::pair(true, false)) << "back to wandering: safe";
    s.enemy->StartChaseToPlayer(true);
    EXPECT_EQ(s.enemy->ChaseStingSound->playCount(), 2) << "a new chase stings again";
}

TEST(HexmoraTest, TheHealthBarShowsOnlyOnceTheEnemyIsHurt) {
    EnemyScene s;
    s.NoWander();
    s.Begin();
    EXPECT_FALSE(s.healthBar->gameObject().activeSelf()) << "a full bar over an untouched enemy reads as the player's";
    s.enemy->TakeDamage(10);
    EXPECT_TRUE(s.healthBar->gameObject().activeSelf());
    // The default maximum is 100, so 10 damage leaves 90.
    EXPECT_FLOAT_EQ(s.healthBar->value, 90);
    s.enemy->ResetForDay(0);
    EXPECT_FALSE(s.healthBar->gameObject().activeSelf()) << "healed for the new day";
}

TEST(HexmoraTest, StopChaseGoesBackToWandering) {
    EnemyScene s;
    // Wandering is not put off in this test, because the wait drawn by StopChase is checked at the
    // end.
    s.Begin();
    s.enemy->StartChaseToPlayer(true);
    // Half a second of chasing gives StopChase a path, a speed and music to undo.
    s.Run(0.5);
    s.enemy->StopChase();
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    EXPECT_FALSE(s.enemy->isChasing);
    EXPECT_FALSE(s.enemy->IsSearchingHide());
    EXPECT_FALSE(s.agent->hasPath());
    EXPECT_FALSE(s.agent->isStopped);
    EXPECT_FLOAT_EQ(s.agent->speed, s.enemy->walkSpeed);
    EXPECT_FALSE(s.chaseSound->isPlaying());
    EXPECT_TRUE(s.bgSound->isPlaying());
    EXPECT_TRUE(s.safeText->gameObject().activeSelf());
    EXPECT_FALSE(s.timerText->gameObject().activeSelf());
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Idle");
    // The wait is drawn afresh and counted from the stop. No frame has passed since, so the bounds
    // need no tolerance.
    EXPECT_GE(s.enemy->NextWanderMoveTime() - s.Now(), 2.0);
    EXPECT_LE(s.enemy->NextWanderMoveTime() - s.Now(), 5.0);
}

TEST(HexmoraTest, TheCatchStartsAtOnePointFiveBeforeTheAgentStops) {
    EnemyScene s({-7, 0, 5}, {-2, 0, 5});
    s.enemy->detectionRadius = 0; // the chase is started by the test
    s.Begin();
    s.enemy->StartChaseToPlayer(true);
    float before = s.Ground();
    // The chase covers 2.8 * 0.02 = 0.056 per frame, so the first frame inside 1.5 leaves the
    // enemy well short of the 1.05 at which the agent would stop.
    int64_t caught = s.tw.FramesUntil([&] { return s.enemy->CurrentState() == State::Attack; }, 300);
    ASSERT_NE(caught, -1);
    EXPECT_LT(s.Ground(), before);
    EXPECT_LE(s.Ground(), 1.5f);
    EXPECT_GT(s.Ground(), 1.05f) << "the catch came first";
}

TEST(HexmoraTest, TheAgentStopsAtTheAttackStopDistance) {
    EnemyScene s({-7, 0, 5}, {-2, 0, 5});
    s.enemy->detectionRadius = 0;
    // This must stay below the stop distance of 1.05; otherwise the catch would end the chase
    // before the agent halts.
    s.enemy->catchDistance = 0.5f; // so the chase goes on to the stop distance
    s.Begin();
    s.enemy->StartChaseToPlayer(true);
    s.Run(4);
    EXPECT_EQ(s.enemy->CurrentState(), State::Chase);
    // The slack of 0.06 covers one frame of travel at chase speed, 0.056.
    EXPECT_LE(s.Ground(), 1.05f + 0.06f);
    EXPECT_GT(s.Ground(), 0.5f);
}

TEST(HexmoraTest, ArrivalNeedsNoPendingPathAndAShortRemainingDistance) {
    EnemyScene s({-7, 0, -7}, {7, 0, 7});
    s.NoWander();
    s.Begin();
    EXPECT_TRUE(s.enemy->ReachedDestination(1.2f)) << "no path: arrived";
    // The destination is set on the agent directly, so the path stays pending until the next frame
    // and the pending case can be observed.
    s.agent->SetDestination({-7, 0, 7});
    EXPECT_FALSE(s.enemy->ReachedDestination(1.2f)) << "path pending";
    s.tw.Frame();
    ASSERT_TRUE(s.agent->hasPath());
    EXPECT_FALSE(s.enemy->ReachedDestination(1.2f)) << "far";
    s.tw.Frames(10);
    ASSERT_TRUE(s.agent->hasPath());
    // A threshold of 100 is longer than any path on this floor, so only the agent's motion can
    // make the answer false.
    EXPECT_FALSE(s.enemy->ReachedDestination(100)) << "within the threshold, but still moving along a path";
    // Stopping keeps the path but brings the speed down to nothing, which separates "still moving"
    // from "still has a path".
    s.agent->isStopped = true;
    s.Run(0.5);
    EXPECT_TRUE(s.enemy->ReachedDestination(100)) << "halted on its path";
    s.agent->isStopped = false;
    s.tw.FramesUntil([&] { return !s.agent->hasPath(); }, 1500);
    // With the path gone even a threshold of 0 counts as arrived, since there is no distance left
    // to compare.
    EXPECT_TRUE(s.enemy->ReachedDestination(0));
    // A disabled agent has not arrived, although it has no path either.
    s.agent->SetEnabled(false);
    EXPECT_FALSE(s.enemy->ReachedDestination(1.2f));
}

TEST(HexmoraTest, AnAgentThatDoesNotMoveAlongItsPathIsStuck) {
    EnemyScene s;
    s.NoWander();
    s.Begin();
    s.enemy->MoveAgentToTarget({-7, 0, 7}, 2, true);
    s.agent->isStopped = true; // held in place
    EXPECT_FALSE(s.enemy->IsAgentStuck()) << "not before the check interval";
    s.Run(0.8);
    // The call keeps state: one that performs the check also starts the next interval. Asking
    // twice in a row therefore gives true and then false, and a caller must act on the first
    // answer.
    EXPECT_TRUE(s.enemy->IsAgentStuck());
    EXPECT_FALSE(s.enemy->IsAgentStuck()) << "the next check waits another interval";

    // Once released, the agent covers ground during the next interval, and the following check
    // compares it with where it was at the last one.
    s.agent->isStopped = false;
    s.Run(0.8);
    EXPECT_FALSE(s.enemy->IsAgentStuck()) << "it moved";
}

TEST(HexmoraTest, AnimationFollowsMovementWithAFixedTimeCrossFade) {
    EnemyScene s({-7, 0, -7}, {-7, 0, 7});
    s.NoWander();
    s.Begin();
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Idle");
    EXPECT_TRUE(s.animator->IsInState("Idle"));

    s.enemy->StartChaseToPlayer(true);
    // Walking shows once the body really moves and not as soon as the chase starts, so a few
    // frames are allowed for it.
    s.tw.FramesUntil([&] { return s.enemy->CurrentAnimatorState() == "Walk"; }, 20);
    ASSERT_EQ(s.enemy->CurrentAnimatorState(), "Walk");
    EXPECT_EQ(s.animator->GetNextStateName(), "Walk");
    // 0.14 s is 7 frames, just past the fade of 0.12 s.
    s.Run(0.14);
    EXPECT_TRUE(s.animator->IsInState("Walk")) << "the 0.12 s fade is over";

    s.agent->isStopped = true;
    s.tw.Frame();
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Idle");
}

TEST(HexmoraTest, PlayingAStateSkipsRepeatsUnlessForced) {
    EnemyScene s;
    s.NoWander();
    s.Begin();
    // The animator needs time to settle in Idle; a fade still running from the start would look
    // like one caused by the call below.
    s.Run(0.2);
    ASSERT_TRUE(s.animator->IsInState("Idle"));
    s.enemy->PlayAnimatorState("Idle", false);
    EXPECT_FALSE(s.animator->IsInTransition()) << "same state, unforced: nothing";
    // Forcing skips the check for repeats but not the check for an empty name.
    s.enemy->PlayAnimatorState("", true);
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Idle") << "an empty name is ignored";
    s.enemy->PlayHit();
    // The enemy's own record changes at once, while the animator is still fading and names the new
    // state as its next one.
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Hit");
    EXPECT_EQ(s.animator->GetNextStateName(), "Hit");
    s.enemy->PlayWalk();
    s.enemy->PlayWalk();
    EXPECT_EQ(s.animator->GetNextStateName(), "Walk");
    s.enemy->PlayAnimatorState("Walk", true);
    EXPECT_EQ(s.animator->GetNextStateName(), "Walk") << "forced: fades in again";
}

TEST(HexmoraTest, WithoutAPlayerOrAnEnabledAgentTheEnemyDoesNothing) {
    // The player would stand only 2 units away, so it is the cleared reference that keeps the
    // enemy wandering.
    EnemyScene s({-7, 0, -7}, {-7, 0, -5});
    s.enemy->player = nullptr;
    s.Begin();
    s.Run(0.1);
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    EXPECT_FALSE(s.tw.Warnings().empty()) << "a missing player is worth a warning";

    // The player begins in the far corner and is brought near only after the agent is disabled, so
    // that no chase can start before then.
    EnemyScene t({-7, 0, -7}, {7, 0, 7});
    t.Begin();
    t.agent->SetEnabled(false);
    t.playerObject->transform().SetPosition({-7, 0, -5});
    t.Run(0.1);
    EXPECT_EQ(t.enemy->CurrentState(), State::Wander) << "the player 2 units away is not chased";
}

} // namespace
} // namespace zorvik
