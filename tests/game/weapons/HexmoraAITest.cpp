// The simple chaser: following within 3 units, attacking within 1.3, damage and death.
#include "SecondaryEnemyTestScene.h"

#include "game/weapons/HexmoraAI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Vec3;
using weaponstest::Arena;
using weaponstest::EnemyParts;
using weaponstest::TakeTrigger;

// Player positions are given as offsets from this point, so the length of an offset is the
// distance the chaser has to judge.
const Vec3 kEnemyAt{-2, 0, 0};

// The chaser's references are filled in after the component is added but before a frame runs. A
// test can still change fields such as maxHealth until its first Frame().
struct ChaserScene : Arena {
    EnemyParts parts;
    HexmoraAI* ai = nullptr;
    engine::UiImage* bar = nullptr;

    explicit ChaserScene(Vec3 playerAt) : Arena(playerAt) {
        parts = Enemy(kEnemyAt);
        bar = HealthBar();
        ai = parts.object->AddComponent<HexmoraAI>();
        ai->agent = parts.agent;
        ai->animator = parts.animator;
        ai->player = &player->transform();
        ai->healthBar = bar;
    }
};

TEST(HexmoraAITest, AFreshChaserHasFullHealthAndFollowsAtItsSlowPace) {
    // At 2.5 units it follows without attacking. One second at 0.7 leaves about 1.8 units, still
    // outside the attack range of 1.3.
    ChaserScene s(kEnemyAt + Vec3{0, 0, 2.5f});
    // Current health is taken from maxHealth at the start, so this has to come before the first
    // frame.
    s.ai->maxHealth = 60;
    s.parts.agent->speed = 5; // whatever the scene gave its agent
    s.tw.Frame();
    EXPECT_FLOAT_EQ(s.ai->CurrentHealth(), 60);
    EXPECT_FALSE(s.ai->IsDead());

    float fastest = 0;
    for (int frame = 0; frame < 50; ++frame) {
        s.tw.Frame();
        const Vec3 v = s.parts.agent->velocity();
        // The highest horizontal speed counts, because the agent may need time to pick up speed.
        // Height changes are left out.
        fastest = std::max(fastest, std::hypot(v.x, v.z));
    }
    EXPECT_NEAR(fastest, 0.7f, 0.01f) << "it follows at 0.7 a second";
}

TEST(HexmoraAITest, FollowsWithinThreeUnitsAndAttacksWithinOnePointThree) {
    struct Case {
        float distance;
        bool follows;
        bool attacks;
    };
    // The distances lie 0.05 to either side of the limits, 1.25 and 1.35 around 1.3 and 2.95 and
    // 3.05 around 3, so rounding cannot decide a case. Within attack range it goes on following as
    // well.
    const Case cases[] = {{0.5f, true, true},   {1.25f, true, true},   {1.35f, true, false},
                          {2.95f, true, false}, {3.05f, false, false}, {8, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Vec3 playerAt = kEnemyAt + Vec3{0, 0, c.distance};
        ChaserScene s(playerAt);
        s.tw.Frame();
        // A path may be still in the works or ready by the end of the frame, and either one shows
        // that the chaser asked for it.
        EXPECT_EQ(s.parts.agent->pathPending() || s.parts.agent->hasPath(), c.follows);
        if (c.follows) {
            EXPECT_EQ(s.parts.agent->destination(), playerAt);
        }
        EXPECT_EQ(TakeTrigger(*s.parts.animator, "Attack"), c.attacks);
    }
}

TEST(HexmoraAITest, AttacksEveryFrameWhileThePlayerStaysClose) {
    ChaserScene s(kEnemyAt + Vec3{0, 0, 0.6f});
    s.tw.Frame();
    for (int frame = 0; frame < 5; ++frame) {
        // The player is placed relative to where the enemy stands now, since the enemy keeps
        // moving. TakeTrigger clears the trigger, so each pass proves a new strike.
        s.MovePlayer(s.parts.object->transform().position() + Vec3{0, 0, 0.6f});
        s.tw.Frame();
        EXPECT_TRUE(TakeTrigger(*s.parts.animator, "Attack")) << "frame " << frame;
    }
    // Two units is inside the follow range but beyond the attack range, so only the strike has to
    // stop.
    s.MovePlayer(s.parts.object->transform().position() + Vec3{0, 0, 2});
    s.tw.Frame();
    EXPECT_FALSE(TakeTrigger(*s.parts.animator, "Attack")) << "out of reach, no strike";
    EXPECT_FLOAT_EQ(s.ai->CurrentHealth(), 100);
}

TEST(HexmoraAITest, InRangeItAsksForAPathAtMostEveryTenthOfASecond) {
    ChaserScene s(kEnemyAt + Vec3{2.5f, 0, 0});
    s.tw.Frame();
    EXPECT_TRUE(s.parts.agent->pathPending()) << "the first request goes out at once";
    int requests = 0;
    for (int frame = 0; frame < 100; ++frame) { // 2 s
        // The player keeps 2.5 units ahead, moving: in range all along.
        s.MovePlayer(s.parts.object->transform().position() + Vec3{2.5f, 0, 0.01f * static_cast<float>(frame % 7)});
        s.tw.Frame();
        // A path pending after a frame is counted as one request made in that frame.
        if (s.parts.agent->pathPending()) ++requests;
    }
    // Two seconds at one request per 0.1 s make 20; one more or less allows for where the first
    // interval falls.
    EXPECT_GE(requests, 19);
    EXPECT_LE(requests, 21) << "one a frame would be 100";
}

TEST(HexmoraAITest, BeyondThreeUnitsItKeepsWalkingToWhereThePlayerWasLastInRange) {
    const Vec3 lastSeen = kEnemyAt + Vec3{2.5f, 0, 0};
    ChaserScene s(lastSeen);
    s.tw.Frame();
    s.MovePlayer({8, 0, 8});
    s.Run(1);
    EXPECT_EQ(s.parts.agent->destination(), lastSeen);
    // Covering 2.5 units at 0.7 a second takes about 3.6 s, so six seconds in all are enough to
    // arrive.
    s.Run(5);
    Vec3 at = s.parts.object->transform().position();
    // Height is zeroed so that only the distance on the ground counts, with some room for stopping
    // short of the goal.
    EXPECT_LT(engine::Distance({at.x, 0, at.z}, lastSeen), 0.3f) << "arrived where the player was";
    EXPECT_EQ(s.parts.agent->destination(), lastSeen) << "and stays there";
}

TEST(HexmoraAITest, DamageLowersHealthAndTheBarUntilItDies) {
    struct Case {
        float damage;
        float health;
        float fill;
        bool dead;
    };
    // The bar shows health divided by the maximum: 35 damage leaves 65 of 100, a fill of 0.65.
    // Health may go below zero, as 140 damage gives -40, but the fill stops at 0. Reaching exactly
    // 0 already counts as dead.
    const Case cases[] = {{0, 100, 1, false}, {35, 65, 0.65f, false}, {100, 0, 0, true}, {140, -40, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ChaserScene s({8, 0, 8});
        s.tw.Frame();
        s.ai->TakeDamage(c.damage);
        EXPECT_FLOAT_EQ(s.ai->CurrentHealth(), c.health);
        EXPECT_FLOAT_EQ(s.bar->fillAmount, c.fill);
        EXPECT_EQ(s.ai->IsDead(), c.dead);
        EXPECT_EQ(TakeTrigger(*s.parts.animator, "Die"), c.dead);
    }
}

TEST(HexmoraAITest, ADeadEnemyStopsEverythingAndIsRemovedTwoSecondsLater) {
    ChaserScene s(kEnemyAt + Vec3{0, 0, 2});
    s.tw.Frame();
    s.ai->TakeDamage(100);
    double died = s.Now();
    EXPECT_TRUE(s.parts.agent->isStopped);
    // A Ref turns empty when the object is destroyed, whereas the plain pointer in parts would
    // dangle, so the removal is watched through this one.
    engine::Ref<GameObject> body = s.parts.object;

    s.ai->TakeDamage(30);
    EXPECT_FLOAT_EQ(s.ai->CurrentHealth(), 0) << "damage after death is ignored";
    // Takes the trigger of the one death. If the later damage or frame set it again, the check
    // further down would find it.
    EXPECT_TRUE(TakeTrigger(*s.parts.animator, "Die"));
    // Half a unit is inside both ranges, so a living enemy would strike and choose a new
    // destination in the next frame.
    s.MovePlayer(kEnemyAt + Vec3{0, 0, 0.5f});
    Vec3 goal = s.parts.agent->destination();
    s.tw.Frame();
    EXPECT_FALSE(TakeTrigger(*s.parts.animator, "Attack")) << "the dead do not strike";
    EXPECT_EQ(s.parts.agent->destination(), goal) << "nor follow";
    EXPECT_FALSE(TakeTrigger(*s.parts.animator, "Die")) << "one death";

    // Still present at 1.9 s; the short wait after it finds the frame in which the body goes.
    s.RunUntil(died + 1.9);
    EXPECT_TRUE(body);
    s.tw.FramesUntil([&] { return !body; }, 20);
    EXPECT_FALSE(body);
    EXPECT_NEAR(s.Now() - died, 2.0, 0.05);
}

TEST(HexmoraAITest, LoadsFromASceneFile) {
    Arena a;
    std::string error;
    ASSERT_TRUE(weaponstest::LoadInto(a.tw, R"({"objects": [
      {"id": "target", "name": "Target", "position": [1, 0, 0]},
      {"id": "bar", "name": "Bar", "components": [{"type": "Image"}]},
      {"id": "robot", "name": "Robot",
       "components": [{"type": "NavMeshAgent"},
                      {"type": "Animator", "id": "anim", "fields": {"controller": "anim/Probe.controller.json"}},
                      {"type": "HexmoraAI",
                       "fields": {"agent": "robot", "animator": "anim", "player": "target", "healthBar": "bar", "maxHealth": 40}}]}
    ]})",
                                      error))
        << error;
    a.tw.Frame();
    GameObject* robot = a.tw->Find("Robot");
    ASSERT_NE(robot, nullptr);
    auto* ai = robot->GetComponent<HexmoraAI>();
    ASSERT_NE(ai, nullptr);
    EXPECT_FLOAT_EQ(ai->CurrentHealth(), 40);
    EXPECT_EQ(ai->player.Get(), &a.tw->Find("Target")->transform());
    // The robot has no position in the scene and so stands at the origin. The target is 1 unit
    // away, inside the attack range of 1.3, so the first frame already strikes.
    EXPECT_TRUE(TakeTrigger(*robot->GetComponent<engine::Animator>(), "Attack"));
    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find("HexmoraAI");
    ASSERT_NE(info, nullptr);
    std::string callError;
    engine::DataValue damage(15.0);
    // Calls TakeDamage by name through the type registry, with the amount wrapped in a DataValue,
    // the way data instead of C++ code would reach it. 40 - 15 leaves 25 and a fill of 25 / 40 =
    // 0.625.
    ASSERT_TRUE(info->FindOperation("TakeDamage")->call(ai, &damage, callError)) << callError;
    EXPECT_FLOAT_EQ(ai->CurrentHealth(), 25);
    EXPECT_FLOAT_EQ(robot->GetComponent<HexmoraAI>()->healthBar->fillAmount, 25.0f / 40);
}

} // namespace
} // namespace zorvik
