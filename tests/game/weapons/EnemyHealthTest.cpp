// The secondary enemy's health: the bar, the chase a hit starts, the death and the fresh copy
// that replaces a killed enemy.
#include "SecondaryEnemyTestScene.h"

#include "game/weapons/EnemyHealth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Vec3;
using weaponstest::Arena;
using weaponstest::EnemyParts;

// An arena with one enemy that is fully linked up and has lived through its first frame, ready to
// be hit. The pointers in it go stale once a dead enemy is replaced, after which tests fetch the
// new one through Enemies().
struct HealthScene : Arena {
    EnemyParts parts;
    EnemyHealth* health = nullptr;
    engine::UiImage* bar = nullptr;

    explicit HealthScene(float maxHealth = 100, Vec3 enemyAt = {-6, 0, -6}) {
        parts = Enemy(enemyAt);
        // A turn other than zero, so that a replacement facing the default way would be noticed.
        parts.object->transform().SetEulerAngles({0, 30, 0});
        bar = HealthBar();
        health = parts.object->AddComponent<EnemyHealth>();
        health->maxHealth = maxHealth;
        health->agent = parts.agent;
        health->animator = parts.animator;
        health->player = &player->transform();
        health->healthBar = bar;
        // The component starts in this frame and takes its health from maxHealth, so the fields
        // have to be set before it.
        tw.Frame();
    }

    std::vector<EnemyHealth*> Enemies() { return tw->FindObjectsOfType<EnemyHealth>(); }
};

TEST(EnemyHealthTest, DamageLowersHealthAndTheBarAndKillsAtOrBelowZero) {
    struct Case {
        float maxHealth;
        std::vector<float> hits;
        float health;
        float fill;
        bool dies;
    };
    // 80 less 20 leaves 60, and 60 / 80 fills the bar to 0.75. Health may go below zero but the
    // bar stops at empty. Exactly zero is enough to die, yet an enemy that starts at zero lives
    // until it is hit, because death is decided when damage comes in.
    const Case cases[] = {
        {100, {}, 100, 1, false},     {80, {20}, 60, 0.75f, false},
        {100, {90, 15}, -5, 0, true},                       // from 10 to -5: dead, the bar empty
        {50, {50}, 0, 0, true},       {0, {}, 0, 0, false}, // no full health to divide by: the bar shows empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.maxHealth << ", " << c.hits.size() << " hits");
        HealthScene s(c.maxHealth);
        for (float hit : c.hits) s.health->TakeDamage(hit);
        EXPECT_FLOAT_EQ(s.health->CurrentHealth(), c.health);
        EXPECT_FLOAT_EQ(s.bar->fillAmount, c.fill);
        EXPECT_EQ(weaponstest::TakeTrigger(*s.parts.animator, "Die"), c.dies);
        EXPECT_EQ(s.parts.agent->isStopped, c.dies);
    }
}

TEST(EnemyHealthTest, AHitChasesThePlayerAtRunSpeedForFifteenSecondsFromTheFirstHit) {
    HealthScene s;
    ASSERT_FLOAT_EQ(s.health->ChaseDuration(), 15);
    ASSERT_FALSE(s.health->IsChasing());
    double firstHit = s.Now();
    s.health->TakeDamage(10);
    EXPECT_TRUE(s.health->IsChasing());
    EXPECT_FLOAT_EQ(s.parts.agent->speed, 1.2f);
    // No frame has run since the hit: the chase sets its first destination within TakeDamage.
    EXPECT_EQ(s.parts.agent->destination(), s.player->transform().position());

    s.Run(5);
    s.MovePlayer({6, 0, -6});
    s.health->TakeDamage(10); // a second hit inside the chase starts nothing new
    // The destination is renewed only once per interval, so the player's new place shows up after
    // one interval at the latest.
    s.Run(EnemyHealth::kRepathInterval);
    EXPECT_EQ(s.parts.agent->destination(), Vec3(6, 0, -6)) << "follows where the player is now";
    Vec3 before = s.parts.object->transform().position();
    s.Run(2);
    // At speed 1.2 two seconds cover 2.4 at most; the lower bound leaves room for turning and
    // speeding up.
    EXPECT_GT(engine::Distance(s.parts.object->transform().position(), before), 1.5f) << "it walks";

    // Had the second hit at 5 s started a chase of its own, the enemy would still be chasing at 20
    // s.
    s.RunUntil(firstHit + 14.9);
    EXPECT_TRUE(s.health->IsChasing());
    s.tw.FramesUntil([&] { return !s.health->IsChasing(); }, 20);
    EXPECT_FALSE(s.health->IsChasing());
    EXPECT_NEAR(s.Now() - firstHit, 15.0, 0.05) << "one chase, timed from the first hit";
    Vec3 stopAt = s.parts.object->transform().position();
    EXPECT_EQ(s.parts.agent->destination(), stopAt) << "stops where it stands";
    EXPECT_FLOAT_EQ(s.parts.agent->speed, 1.2f) << "the run speed stays";
    s.Run(2);
    // The agent may drift a little while it comes to rest.
    EXPECT_LT(engine::Distance(s.parts.object->transform().position(), stopAt), 0.3f);

    s.health->TakeDamage(10);
    EXPECT_TRUE(s.health->IsChasing()) << "a hit after the chase starts another";
}

// Frames of `seconds` after which the agent has a request waiting: each is a path search.
int PathRequests(Arena& s, engine::NavMeshAgent& agent, double seconds) {
    int requests = 0;
    for (int i = 0; i < static_cast<int>(std::lround(seconds / engine::testing::TestWorld::kFrameSeconds)); ++i) {
        // Moving the player every frame gives each frame a new target, so only the interval can
        // hold the requests down.
        s.MovePlayer(s.player->transform().position() + Vec3{0.01f, 0, 0}); // a player on the move
        s.tw.Frame();
        if (agent.pathPending()) ++requests;
    }
    return requests;
}

TEST(EnemyHealthTest, AChaseAsksForAPathAtMostEveryTenthOfASecond) {
    HealthScene s;
    s.health->TakeDamage(10);
    EXPECT_TRUE(s.parts.agent->pathPending()) << "the first request goes out at once";
    s.tw.Frame();
    int requests = PathRequests(s, *s.parts.agent, 2);
    // Two seconds at one request per 0.1 s make 20, give or take one for where the interval
    // starts.
    EXPECT_GE(requests, 19);
    EXPECT_LE(requests, 21) << "one a frame would be 100";
    // The player moves 0.01 a frame and a tenth of a second has five frames, so the aim lags by
    // 0.05 at most; the rest is rounding.
    EXPECT_LT(engine::Distance(s.parts.agent->destination(), s.player->transform().position()), 0.051f)
        << "aimed at where the player was at most a tenth of a second ago";
}

// The enemy dies in the middle of a chase and away from its starting point, so both a leftover
// chase and a replacement at the wrong place would show.
TEST(EnemyHealthTest, AKilledEnemyIsReplacedByAFreshCopyTenSecondsLater) {
    HealthScene s;
    s.health->TakeDamage(40); // chasing when it dies
    s.Run(1);
    s.health->TakeDamage(60);
    double died = s.Now();
    EXPECT_TRUE(weaponstest::TakeTrigger(*s.parts.animator, "Die"));
    EXPECT_TRUE(s.parts.agent->isStopped);
    engine::Ref<GameObject> dead = s.parts.object;
    // Placement is saved now, because the object is gone by the time the copy is compared with it.
    Vec3 deadAt = dead->transform().position();
    engine::Quat deadTurn = dead->transform().rotation();

    s.RunUntil(died + 9.9);
    ASSERT_TRUE(dead);
    EXPECT_EQ(s.Enemies().size(), 1u);
    s.tw.FramesUntil([&] { return !dead; }, 20);
    EXPECT_FALSE(dead) << "the dead one is gone";
    EXPECT_NEAR(s.Now() - died, 10.0, 0.05);

    s.tw.Frame(); // the copy starts before the next per-frame step
    std::vector<EnemyHealth*> enemies = s.Enemies();
    ASSERT_EQ(enemies.size(), 1u);
    EnemyHealth* fresh = enemies.front();
    GameObject& copy = fresh->gameObject();
    EXPECT_TRUE(copy.activeSelf());
    EXPECT_EQ(copy.transform().position(), deadAt);
    EXPECT_LT(engine::Angle(copy.transform().rotation(), deadTurn), 0.01f);
    EXPECT_FLOAT_EQ(fresh->CurrentHealth(), 100) << "starts like a new enemy";
    EXPECT_FALSE(fresh->IsChasing());
    // The bar is the same object as before, left empty by the death, so the copy has to fill it
    // again.
    EXPECT_FLOAT_EQ(s.bar->fillAmount, 1);
    ASSERT_NE(fresh->agent.Get(), nullptr);
    // A link still aimed at the dead enemy's agent would be lost with it.
    EXPECT_EQ(&fresh->agent->gameObject(), &copy) << "its links follow the copy";
    // The dead enemy's agent was stopped, and the copy must not inherit that.
    EXPECT_FALSE(fresh->agent->isStopped) << "a fresh enemy walks";
    ASSERT_NE(fresh->animator.Get(), nullptr);
    EXPECT_FALSE(fresh->animator->GetBool("Die"));

    // The copy must also work: it takes damage, finds the player and walks.
    fresh->TakeDamage(10);
    EXPECT_TRUE(fresh->IsChasing());
    s.Run(1);
    EXPECT_GT(engine::Distance(copy.transform().position(), deadAt), 0.3f);
}

TEST(EnemyHealthTest, DamageAfterDeathDiesAgainButOnlyTheFirstTimerReplacesTheEnemy) {
    // The second hit comes in the same frame as the death or three seconds into the wait.
    for (double secondDeathAfter : {0.0, 3.0}) {
        SCOPED_TRACE(secondDeathAfter);
        HealthScene s;
        s.health->TakeDamage(100);
        double died = s.Now();
        // Taking the trigger clears the first death, so the later check can only see a new one.
        EXPECT_TRUE(weaponstest::TakeTrigger(*s.parts.animator, "Die"));
        if (secondDeathAfter > 0) s.Run(secondDeathAfter);
        s.health->TakeDamage(5);
        EXPECT_FLOAT_EQ(s.health->CurrentHealth(), -5) << "no dead flag: it subtracts further";
        EXPECT_TRUE(weaponstest::TakeTrigger(*s.parts.animator, "Die")) << "and fires again";

        s.RunUntil(died + 10.1);
        EXPECT_EQ(s.Enemies().size(), 1u);
        // Goes past the moment the second death's timer would end, 13 s in the later case. If that
        // timer had survived, it would replace the new enemy or add another.
        s.Run(secondDeathAfter + 1);
        EXPECT_EQ(s.Enemies().size(), 1u) << "the later timer ended with the dead enemy";
        EXPECT_FLOAT_EQ(s.Enemies().front()->CurrentHealth(), 100);
    }
}

} // namespace
} // namespace zorvik
