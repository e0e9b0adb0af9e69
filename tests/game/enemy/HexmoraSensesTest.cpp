// The enemy's senses and reactions: sight through walls, the hidden test, hearing, the door
// probe and door contacts, the search of a hiding place and the catch.
#include "EnemyTestScene.h"

#include "engine/anim/Animation.h"
#include "game/interaction/DoorInteractable.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using enemytest::EnemyScene;
using enemytest::GroundDistance;
using engine::GameObject;
using engine::Vec3;
using State = Hexmora::AIState;

// Distance alone decides: at 4 units the player stands at x = 1.5 with the wall in between and is
// still seen.
TEST(HexmoraSensesTest, SightReachesTheDetectionRadiusThroughWalls) {
    struct Case {
        float distance;
        bool seen;
    };
    // The enemy stands 2.5 units before the wall; every player from 2.5 on is behind it.
    const Case cases[] = {{2.0f, true}, {4.0f, true}, {4.99f, true}, {5.2f, false}, {8.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EnemyScene s({-2.5f, 0, 0}, {-2.5f + c.distance, 0, 0});
        s.NoWander();
        s.Begin();
        EXPECT_EQ(s.enemy->CanSeePlayer(), c.seen);
        // Sight is acted on within the first frame, so the state already tells whether the player
        // was seen.
        EXPECT_EQ(s.enemy->CurrentState(), c.seen ? State::Chase : State::Wander);
        EXPECT_EQ(s.enemy->isChasing, c.seen);
    }
}

TEST(HexmoraSensesTest, AHiddenPlayerIsNeverSeen) {
    struct Case {
        const char* what;
        bool inSpot;
        float scaleY;
        bool hidden;
    };
    // Either a hiding spot or a flattened player counts as hidden. The limit on the y scale
    // includes 0.15, and 0.16 is already visible.
    const Case cases[] = {
        {"in a hiding spot", true, 1.0f, true},   {"under a bed", false, 0.15f, true},
        {"flat under a bed", false, 0.05f, true}, {"crouching, not hidden", false, 0.16f, false},
        {"standing", false, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // About 1.41 units apart, the player is within both sight and catching range, so only
        // being hidden keeps the enemy wandering.
        EnemyScene s({-7, 0, -7}, {-6, 0, -6});
        s.NoWander();
        // Done before Begin, because the first frame would otherwise see the player and start a
        // chase.
        if (c.inSpot) s.HidePlayerInSpot(s.PlayerAt(), {-6, 0, -5});
        s.playerObject->transform().SetLocalScale({1, c.scaleY, 1});
        s.Begin();
        EXPECT_EQ(s.enemy->IsPlayerHidden(), c.hidden);
        EXPECT_EQ(s.enemy->CanSeePlayer(), !c.hidden);
        s.Run(0.5);
        // A visible player this close may be chased or already caught after half a second, so the
        // other branch rules out Wander and names no single state.
        if (c.hidden) EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
        else EXPECT_NE(s.enemy->CurrentState(), State::Wander);
    }
}

TEST(HexmoraSensesTest, ANoiseStartsAChaseOnlyWhileAliveAndNotCatching) {
    // Wandering: a chase with a forced path to the player.
    {
        EnemyScene s;
        s.NoWander();
        s.Begin();
        // This path has just been set, so an ordinary repath would be put off and the agent would
        // still head for (-7, 0, -3). The path set by the noise must be forced past that throttle.
        s.enemy->MoveAgentToTarget({-7, 0, -3}, 1, true); // sets the throttle
        s.enemy->OnSoundHeard({9, 0, -9});
        EXPECT_EQ(s.enemy->CurrentState(), State::Chase);
        ASSERT_TRUE(s.agent->hasPath());
        EXPECT_LT(GroundDistance(s.agent->path().corners.back(), s.PlayerAt()), 0.2f)
            << "the chase goes to the player, not to the noise";
    }
    // Searching a hiding place: back to the chase.
    {
        EnemyScene s({-7, 0, -7}, {-7, 0, -4});
        s.NoWander();
        s.HidePlayerInSpot(s.PlayerAt(), {-7, 0, -5});
        s.Begin();
        s.enemy->StartChaseToPlayer(true);
        s.tw.Frame();
        ASSERT_EQ(s.enemy->CurrentState(), State::SearchHide);
        // The noise position is left at zero: what matters here is the change of state, and the
        // chase goes to the player anyway.
        s.enemy->OnSoundHeard({});
        EXPECT_EQ(s.enemy->CurrentState(), State::Chase);
    }
    // Catching, and after the catch: it stays in Attack.
    {
        EnemyScene s({-7, 0, -7}, {-6, 0, -7});
        s.Begin();    // seen: the chase starts
        s.tw.Frame(); // the chase step catches
        ASSERT_EQ(s.enemy->CurrentState(), State::Attack);
        s.enemy->OnSoundHeard({});
        EXPECT_EQ(s.enemy->CurrentState(), State::Attack);
        // The catch lasts about 1 s. Once it is over isAttacking is false again but the state is
        // still Attack, so code that refuses a chase must look at the state and not at the flag
        // alone.
        s.Run(1.1);
        ASSERT_FALSE(s.enemy->isAttacking);
        s.enemy->OnSoundHeard({});
        s.enemy->StartChaseToPlayer(true);
        EXPECT_EQ(s.enemy->CurrentState(), State::Attack);
    }
    // Dead.
    {
        EnemyScene s;
        s.Begin();
        s.enemy->TakeDamage(200);
        s.enemy->OnSoundHeard({});
        EXPECT_EQ(s.enemy->CurrentState(), State::Dead);
    }
}

// ---- Doors -------------------------------------------------------------------------------------

struct Door {
    GameObject* object;
    DoorInteractable* door;
};

// A door leaf 1 x 2 x 0.2 whose collider may sit on a child, as door models have it.
Door AddDoor(EnemyScene& s, Vec3 at, bool colliderOnChild = false, bool trigger = false, bool wide = false) {
    // The door script goes on the root even when the collider sits on the leaf, so finding the
    // door from a collider means looking up through its parents.
    GameObject& root = s.tw.Create("Door");
    root.transform().SetPosition(at);
    root.AddComponent<engine::Animation>();
    GameObject& leaf = colliderOnChild ? s.tw.Create("Leaf", &root) : root;
    auto* box = leaf.AddComponent<engine::BoxCollider>();
    // The wide box is 1 unit deep instead of 0.2, which gives the overlap tests a volume to stand
    // in.
    box->size = wide ? Vec3{1, 2, 1} : Vec3{1, 2, 0.2f};
    box->center = {0, 1, 0};
    box->isTrigger = trigger;
    // The door script is added last, when the animation and the collider are already in place.
    return {&root, root.AddComponent<DoorInteractable>()};
}

TEST(HexmoraSensesTest, TheDoorProbeOpensAClosedDoorAheadOnly) {
    struct Case {
        const char* what;
        Vec3 doorAt; // relative to the enemy, which faces +z
        bool onChild;
        bool opens;
    };
    // Doors at 1.2 and 2.3 units bracket the reach of the probe. The ones behind and beside show
    // that it looks one way and doesn't search all around.
    const Case cases[] = {
        {"ahead", {0, 0, 1.2f}, false, true},
        {"ahead, collider on a child", {0, 0, 1.2f}, true, true},
        {"beyond the probe", {0, 0, 2.3f}, false, false},
        {"behind", {0, 0, -1.2f}, false, false},
        {"beside", {2, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnemyScene s({-5, 0, -5}, {7, 0, 7});
        s.NoWander();
        s.Begin();
        Door d = AddDoor(s, s.EnemyAt() + c.doorAt, c.onChild);
        // 0.1 s spans two probe intervals of 0.05 s, so at least one probe runs after the door was
        // added.
        s.Run(0.1);
        EXPECT_EQ(d.door->isOpen, c.opens);
    }
}

TEST(HexmoraSensesTest, TheDoorProbeLooksAlongTheWalkAndAtMostEveryFiftyMilliseconds) {
    EnemyScene s({-5, 0, -5}, {7, 0, 7});
    s.NoWander();
    s.Begin();                       // the first probe ran at 0.02 s; the next is due at 0.07 s
    s.agent->updateRotation = false; // faces +z while walking along +x
    s.enemy->MoveAgentToTarget({-1.5f, 0, -5}, 1, true);
    s.Run(0.6);
    // The enemy must really be moving: standing still, the probe follows the facing, and the wrong
    // door would open.
    ASSERT_GT(s.agent->velocity().LengthSquared(), 0.05f);
    // Just after a probe.
    s.tw.FramesUntil([&] { return s.enemy->NextDoorCheckTime() - s.Now() > 0.04; }, 10);
    // Placed right after a probe, the doors have more than 0.04 s to wait for the next. One frame
    // is too short for that, and three more are enough.
    Door ahead = AddDoor(s, s.EnemyAt() + Vec3{1.2f, 0, 0});
    // Turned by 90 degrees, the leaf spans z and stands across the walk along x.
    ahead.object->transform().SetRotation(engine::Quat::Euler(0, 90, 0));
    Door forward = AddDoor(s, s.EnemyAt() + Vec3{0, 0, 1.2f});
    s.tw.Frame();
    EXPECT_FALSE(ahead.door->isOpen) << "no probe within 0.05 s of the last";
    s.tw.Frames(3);
    EXPECT_TRUE(ahead.door->isOpen) << "along the velocity";
    EXPECT_FALSE(forward.door->isOpen) << "not along the facing while walking";
}

TEST(HexmoraSensesTest, ContactsAndTriggerOverlapsOpenDoors) {
    EnemyScene s({-5, 0, -5}, {7, 0, 7}, /*enemyBodyOn=*/true);
    s.NoWander();
    s.enemy->doorCheckDistance = 0; // only contacts and overlaps open doors here
    // The door volume lies right over the enemy's place, so the overlap begins when the enemy is
    // activated. It takes the enemy's body and capsule for the physics world to report it.
    Door volume = AddDoor(s, {-5, 0, -5}, true, /*trigger=*/true, /*wide=*/true);
    s.Begin();
    s.tw.Frames(3);
    EXPECT_TRUE(volume.door->isOpen) << "an overlap with the door's trigger";

    Door behind = AddDoor(s, {-6, 0, -5}, true, true, true);
    s.enemy->TakeDamage(200);
    s.tw.Frames(3);
    EXPECT_FALSE(behind.door->isOpen) << "a dead enemy opens nothing";
    s.enemy->TryOpenDoor(nullptr); // no collider: nothing
}

TEST(HexmoraSensesTest, TryOpenDoorLeavesOpenDoorsAndNonDoorsAlone) {
    EnemyScene s;
    s.Begin();
    Door d = AddDoor(s, {5, 0, -5}, true);
    // Opening must not work as a toggle: a door that is already open stays open when the enemy
    // touches it again.
    d.door->isOpen = true;
    // The collider handed over is the child's, while the door script sits on its parent.
    engine::Collider* leaf = d.object->transform().GetChild(0)->gameObject().GetComponent<engine::Collider>();
    s.enemy->TryOpenDoor(leaf);
    EXPECT_TRUE(d.door->isOpen);
    d.door->isOpen = false;
    s.enemy->TryOpenDoor(leaf);
    EXPECT_TRUE(d.door->isOpen);
    GameObject& crate = s.Box("Crate", {5, 0.5f, 5}, {1, 1, 1});
    // A crate has no door to find, and nothing is checked afterwards: the call just has to return.
    s.enemy->TryOpenDoor(crate.GetComponent<engine::Collider>());
}

// ---- Searching a hiding place ------------------------------------------------------------------

TEST(HexmoraSensesTest, AHiddenPlayerIsSearchedAtTheSpotThenLeftAfterTheWait) {
    EnemyScene s({-7, 0, 5}, {-4, 0, 5});
    // A radius of 0 switches sight off, so the chase starts and ends only by the calls and the
    // hiding in this test.
    s.enemy->detectionRadius = 0;
    s.Begin();
    s.enemy->StartChaseToPlayer(true);
    s.Run(0.2);
    HideSpot* spot = s.HidePlayerInSpot({-4, 0, 8}, {-4, 0, 6.5f});
    s.tw.Frame();
    EXPECT_EQ(s.enemy->CurrentState(), State::SearchHide);
    Vec3 searchAt = s.enemy->GetHiddenSearchPosition();
    // The target comes from the spot's search point at z = 6.5, in front of the spot, not from the
    // spot itself at z = 8.
    EXPECT_LT(GroundDistance(searchAt, spot->GetSearchPosition()), 0.05f);

    int64_t arrived = s.tw.FramesUntil([&] { return s.enemy->IsSearchRunning(); }, 500);
    ASSERT_NE(arrived, -1);
    double started = s.Now();
    // The search begins within 1.2 units of the target, not on it; the 0.06 is slack for where the
    // agent comes to stand.
    EXPECT_LE(GroundDistance(s.EnemyAt(), searchAt), 1.2f + 0.06f);
    EXPECT_TRUE(s.enemy->IsSearchingHide());
    // isChasing stays true during the whole search, so it can't be used to tell a chase from a
    // search; the state or IsSearchingHide can.
    EXPECT_TRUE(s.enemy->isChasing);

    s.tw.FramesUntil([&] { return s.enemy->CurrentState() != State::SearchHide; }, 1000);
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    // The wait counts from the arrival at the spot, not from the moment the player hid, so a long
    // way there doesn't shorten it.
    EXPECT_NEAR(s.Now() - started, s.enemy->hideWaitSeconds, 0.05);
    EXPECT_LE(GroundDistance(s.EnemyAt(), searchAt), 1.3f) << "it stayed at the spot";
    EXPECT_FALSE(s.enemy->IsSearchingHide());
    EXPECT_FALSE(s.enemy->isChasing);
    EXPECT_FLOAT_EQ(s.agent->speed, s.enemy->walkSpeed);
}

TEST(HexmoraSensesTest, LeavingTheSpotDuringTheSearchRestartsTheChase) {
    EnemyScene s({-7, 0, 5}, {-4, 0, 5});
    s.enemy->detectionRadius = 0;
    s.Begin();
    s.HidePlayerInSpot({-4, 0, 8}, {-4, 0, 6.5f});
    s.enemy->StartChaseToPlayer(true);
    ASSERT_NE(s.tw.FramesUntil([&] { return s.enemy->IsSearchRunning(); }, 500), -1);
    // This must stay below hideWaitSeconds, or the search would already have ended in Wander.
    s.Run(3);
    s.detection->UnhideFromSpot();
    s.tw.Frame();
    EXPECT_EQ(s.enemy->CurrentState(), State::Chase);
    EXPECT_FALSE(s.enemy->IsSearchRunning());
    EXPECT_FALSE(s.enemy->IsSearchingHide());
    // An agent still held from the search would leave the enemy chasing on the spot.
    EXPECT_FALSE(s.agent->isStopped);
}

TEST(HexmoraSensesTest, ThePausedGameHoldsTheSearch) {
    EnemyScene s({-7, 0, 5}, {-4, 0, 5});
    s.enemy->detectionRadius = 0;
    s.enemy->hideWaitSeconds = 1;
    s.Begin();
    s.HidePlayerInSpot({-4, 0, 8}, {-4, 0, 6.5f});
    s.enemy->StartChaseToPlayer(true);
    ASSERT_NE(s.tw.FramesUntil([&] { return s.enemy->IsSearchRunning(); }, 500), -1);
    s.tw->time().SetTimeScale(0);
    // 200 frames pass but no game time, so even a wait of 1 s must not run out.
    s.tw.Frames(200);
    EXPECT_EQ(s.enemy->CurrentState(), State::SearchHide);
    s.tw->time().SetTimeScale(1);
    s.Run(1.1);
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
}

TEST(HexmoraSensesTest, APlayerUnderABedIsSearchedForAtTheFloorUnderThem) {
    EnemyScene s({-7, 0, 5}, {-4, 0.3f, 6});
    s.enemy->detectionRadius = 0;
    s.playerObject->transform().SetLocalScale({1, 0.1f, 1});
    s.Begin();
    // This makes sure that the player is hidden by the flat scale alone. With no spot to supply a
    // search point, the target falls back to the floor below the player, who is at height 0.3.
    ASSERT_EQ(s.detection->CurrentHideSpot(), nullptr);
    EXPECT_EQ(s.enemy->GetHiddenSearchPosition(), s.enemy->GetPlayerFloorTarget());
    s.enemy->StartChaseToPlayer(true);
    s.tw.Frame();
    EXPECT_EQ(s.enemy->CurrentState(), State::SearchHide);
    ASSERT_NE(s.tw.FramesUntil([&] { return s.enemy->IsSearchRunning(); }, 500), -1);
    EXPECT_LE(GroundDistance(s.EnemyAt(), s.PlayerAt()), 1.3f);
}

// ---- The catch ---------------------------------------------------------------------------------

TEST(HexmoraSensesTest, TheCatchRefusesAPlayerBeyondOnePointSevenFiveOnTheGround) {
    struct Case {
        float ground;
        float height;
        bool catches;
    };
    // A chase starts the catch below 1.5 units, while AttackPlayer itself accepts up to 1.75,
    // which leaves room for a player who is backing off. Height doesn't count: 1.74 along the
    // ground and 3 up still catches.
    const Case cases[] = {{1.0f, 0, true},  {1.5f, 0, true},   {1.74f, 0, true},
                          {1.74f, 3, true}, {1.76f, 0, false}, {3.0f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ground << " at height " << c.height);
        EnemyScene s({-7, 0, -7}, {-7 + c.ground, c.height, -7});
        // With sight on, the first frame would start a chase of its own and blur what the direct
        // call does.
        s.enemy->detectionRadius = 0;
        s.Begin();
        s.enemy->AttackPlayer();
        EXPECT_EQ(s.enemy->CurrentState(), c.catches ? State::Attack : State::Wander);
        EXPECT_EQ(s.enemy->isAttacking, c.catches);
        EXPECT_EQ(s.bloodPanel->activeSelf(), c.catches);
    }
}

TEST(HexmoraSensesTest, TheCatchShowsBloodThenTheFailReferenceAndStopsTime) {
    EnemyScene s({-7, 0, 5}, {-5.6f, 0, 5});
    s.enemy->detectionRadius = 0;
    s.Begin();
    s.enemy->StartChaseToPlayer(true);
    // Checked here so that the silence after the catch is a change and not the state from the
    // start.
    EXPECT_TRUE(s.chaseSound->isPlaying());
    s.tw.Frame(); // the chase step starts the catch at 1.4 < 1.5 units

    EXPECT_EQ(s.enemy->CurrentState(), State::Attack);
    EXPECT_TRUE(s.enemy->isAttacking);
    EXPECT_FALSE(s.enemy->isChasing);
    // The lowered flag also makes the enemy immune to TakeDamage, and it stays down after the
    // catch until a reset raises it.
    EXPECT_FALSE(s.enemy->BloodPanelCheck);
    EXPECT_TRUE(s.bloodPanel->activeSelf());
    EXPECT_FALSE(s.failPanel->activeSelf());
    EXPECT_FALSE(s.chaseSound->isPlaying());
    EXPECT_TRUE(s.hitSound->isPlaying());
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Hit");
    EXPECT_TRUE(s.agent->isStopped);
    EXPECT_FALSE(s.agent->hasPath());
    Vec3 facing = s.enemyObject->transform().forward();
    Vec3 toPlayer = (s.PlayerAt() - s.EnemyAt());
    toPlayer.y = 0;
    EXPECT_GT(engine::Dot(facing, toPlayer.Normalized()), 0.999f) << "it turned to the player";

    // 0.9 s and then 1.02 s bracket the one second for which the blood panel shows.
    s.Run(0.9);
    EXPECT_TRUE(s.bloodPanel->activeSelf());
    s.Run(0.12);
    EXPECT_FALSE(s.bloodPanel->activeSelf());
    EXPECT_TRUE(s.failPanel->activeSelf());
    EXPECT_FLOAT_EQ(s.tw->time().timeScale(), 0);
    EXPECT_FALSE(s.enemy->isAttacking);
    EXPECT_FALSE(s.enemy->BloodPanelCheck);
    EXPECT_EQ(s.enemy->CurrentState(), State::Attack);

    // The catch left time stopped, so without this the next second of frames would pass no game
    // time and prove nothing.
    s.tw->time().SetTimeScale(1);
    s.Run(1);
    EXPECT_EQ(s.enemy->CurrentState(), State::Attack) << "left only by a reset";
    EXPECT_EQ(s.enemy->CurrentAnimatorState(), "Hit");
}

TEST(HexmoraSensesTest, AStartedCatchCompletesEvenIfThePlayerHides) {
    EnemyScene s({-7, 0, -7}, {-6, 0, -7});
    s.Begin();
    s.tw.Frame();
    ASSERT_EQ(s.enemy->CurrentState(), State::Attack);
    // The player hides after the catch has begun. Hiding is looked at when a catch starts, not
    // while it runs.
    s.HidePlayerInSpot(s.PlayerAt(), {-6, 0, -6});
    s.Run(1.1);
    EXPECT_TRUE(s.failPanel->activeSelf());
    EXPECT_EQ(s.enemy->CurrentState(), State::Attack);
}

TEST(HexmoraSensesTest, AHiddenPlayerIsNotCaught) {
    EnemyScene s({-7, 0, -7}, {-6, 0, -7});
    s.HidePlayerInSpot(s.PlayerAt(), {-6, 0, -6});
    s.Begin();
    // At 1 unit the player is well within the 1.75 that the call accepts, so being hidden is the
    // one reason left to refuse.
    s.enemy->AttackPlayer();
    EXPECT_NE(s.enemy->CurrentState(), State::Attack);
    EXPECT_FALSE(s.bloodPanel->activeSelf());
}

} // namespace
} // namespace zorvik
