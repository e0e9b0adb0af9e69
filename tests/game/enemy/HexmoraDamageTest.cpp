// Hits by thrown things, direct damage, death and the day reset of the enemy.
#include "EnemyTestScene.h"

#include "engine/physics/SphereCollider.h"
#include "game/objectives/TaskManager.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {
namespace {

using enemytest::EnemyScene;
using engine::GameObject;
using engine::Vec3;
using State = Hexmora::AIState;

// A thrown object touching the enemy at `speed`, as the physics world reports it.
engine::Collision Touch(GameObject& thrown, float speed, bool withContact = true) {
    // The collision is filled in by hand so that a case can name an exact speed such as 4.9 or
    // 5.0, which a simulated flight would be hard put to hit. The speed goes into relativeVelocity
    // alone; the thrown body's own velocity is left as it is.
    engine::Collision c;
    c.collider = thrown.GetComponent<engine::Collider>();
    c.rigidbody = thrown.GetComponent<engine::Rigidbody>();
    c.gameObject = &thrown;
    c.transform = &thrown.transform();
    c.relativeVelocity = {0, 0, -speed};
    // Without a contact the list stays empty, so a handler that reads the first contact point must
    // cope with none. The case "Item" at 12.0 checks that such a hit still damages and starts a
    // chase.
    if (withContact) c.contacts.push_back({thrown.transform().position(), {0, 0, 1}, 0});
    return c;
}

// Touch looks up both the body and the collider, so both are added here. Gravity is off so that
// the thing stays at the height it was put, about chest level on the enemy, while frames run.
GameObject& Thrown(EnemyScene& s, const char* tag, Vec3 at) {
    GameObject& o = s.tw.Create(std::string(tag) + "Thing");
    o.SetTag(tag);
    o.transform().SetPosition(at);
    o.AddComponent<engine::Rigidbody>()->useGravity = false;
    o.AddComponent<engine::SphereCollider>()->radius = 0.1f;
    return o;
}

// The target of 5 leaves room above one kill: progress reads 1 after a death, and a kill counted
// twice would show as 2. The world of the scene owns the task manager, so the reference lives as
// long as the scene.
TaskManager& KillTask(EnemyScene& s) {
    auto* tasks = s.tw.Create("Tasks").AddComponent<TaskManager>();
    TaskData kill;
    kill.taskType = TaskType::KillGhosts;
    kill.targetCount = 5;
    tasks->tasks = {kill};
    return *tasks;
}

// Tag and speed decide separate things: the tag whether the contact counts at all, the speed
// whether a counted contact also starts a chase.
TEST(HexmoraDamageTest, AThrownObjectDamagesAlwaysAndStartsAChaseFromFiveUnitsPerSecond) {
    struct Case {
        const char* tag;
        float speed;
        bool withContact;
        bool chase;
        bool damage;
    };
    // 4.9 and 5.0 sit on both sides of the chase limit, which includes 5.0 itself. "Untagged" and
    // "Player" come at 20 so that a missing reaction can't be put down to a slow hit.
    const Case cases[] = {
        {"Item", 4.9f, true, false, true},     {"Item", 5.0f, true, true, true},
        {"Item", 12.0f, false, true, true},    {"Bomb", 1.0f, true, false, true},
        {"Bomb", 6.0f, true, true, true},      {"Untagged", 20.0f, true, false, false},
        {"Player", 20.0f, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " at " << c.speed);
        // At the default places the player is about 19.8 units away, far out of sight range, so a
        // chase can come only from the hit.
        EnemyScene s;
        s.NoWander();
        s.Begin();
        GameObject& thing = Thrown(s, c.tag, s.EnemyAt() + Vec3{0, 1, 0.5f});
        s.enemy->OnCollisionEnter(Touch(thing, c.speed, c.withContact));
        EXPECT_EQ(s.enemy->CurrentState(), c.chase ? State::Chase : State::Wander);
        // The first 2 points go within the contact call itself, before any frame runs; the other 8
        // follow during the second below, which makes 100 - 5 x 2 = 90.
        EXPECT_EQ(s.enemy->CurrentHealth(), c.damage ? 98 : 100);
        s.Run(1);
        EXPECT_EQ(s.enemy->CurrentHealth(), c.damage ? 90 : 100);
    }
}

TEST(HexmoraDamageTest, HitDamageComesInStepsOfTwoEveryFifthOfASecond) {
    struct Step {
        double after; // seconds after the hit
        int health;
    };
    // The steps fall at 0, 0.2, 0.4, 0.6 and 0.8 s. Most samples sit just beside one of them, and
    // the one at 2.0 s shows that no sixth step follows.
    const Step steps[] = {{0, 98}, {0.1, 98}, {0.17, 98}, {0.2, 96}, {0.41, 94}, {0.61, 92}, {0.81, 90}, {2.0, 90}};
    EnemyScene s;
    s.NoWander();
    s.Begin();
    GameObject& thing = Thrown(s, "Item", s.EnemyAt() + Vec3{0, 1, 0.5f});
    double hitAt = s.Now();
    s.enemy->OnCollisionEnter(Touch(thing, 1));
    // Time only moves forward, so the samples must stay in rising order. The slack of 1e-9 in the
    // loop keeps a rounding error in the summed time from costing an extra frame.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.after);
        while (s.Now() < hitAt + step.after - 1e-9) s.tw.Frame();
        EXPECT_EQ(s.enemy->CurrentHealth(), step.health);
        EXPECT_FLOAT_EQ(s.healthBar->value, static_cast<float>(step.health));
    }
}

TEST(HexmoraDamageTest, HitsStackAndIgnoreTheCatchLockWhileDirectDamageDoesNot) {
    // One unit apart is within sight and within catching range: the first frame starts the chase
    // and the second one the catch.
    EnemyScene s({-7, 0, -7}, {-6, 0, -7});
    s.Begin();
    s.tw.Frame();
    ASSERT_EQ(s.enemy->CurrentState(), State::Attack);
    // The lowered flag is what makes TakeDamage do nothing below. Damage from thrown things
    // doesn't look at it, so the two paths must be kept apart.
    ASSERT_FALSE(s.enemy->BloodPanelCheck);
    s.enemy->TakeDamage(30);
    EXPECT_EQ(s.enemy->CurrentHealth(), 100) << "the laser does nothing during a catch";
    GameObject& thing = Thrown(s, "Item", s.EnemyAt() + Vec3{0, 1, 0.5f});
    s.enemy->OnCollisionEnter(Touch(thing, 9));
    s.enemy->OnCollisionEnter(Touch(thing, 9));
    // Each hit runs its own sequence and takes its first 2 points at once: 100 - 2 - 2 = 96. Both
    // then run to their full 10, which gives the 80 below.
    EXPECT_EQ(s.enemy->CurrentHealth(), 96);
    EXPECT_EQ(s.enemy->CurrentState(), State::Attack) << "a hard hit does not break off the catch";
    // 0.9 s is past the last damage step at 0.8 s but before the catch ends after about 1 s and
    // stops time, which would hold up any step still due.
    s.Run(0.9);
    EXPECT_EQ(s.enemy->CurrentHealth(), 80);
}

TEST(HexmoraDamageTest, AThrownItemFlyingIntoTheEnemyHurtsItAndStartsAChase) {
    // This test goes through the physics world instead of a handmade contact, so the enemy needs
    // its body and capsule.
    EnemyScene s({-5, 0, -5}, {7, 0, 7}, /*enemyBodyOn=*/true);
    s.NoWander();
    s.Begin();
    GameObject& thing = Thrown(s, "Item", s.EnemyAt() + Vec3{0, 1, 2});
    // The gap is 2 units less the radii 0.4 and 0.1, so at 8 units/s the item arrives after about
    // 0.19 s. NoWander keeps the enemy in its path, and 8 is above the chase limit of 5.
    thing.GetComponent<engine::Rigidbody>()->velocity = {0, 0, -8};
    ASSERT_NE(s.tw.FramesUntil([&] { return s.enemy->CurrentHealth() < 100; }, 50), -1);
    EXPECT_EQ(s.enemy->CurrentState(), State::Chase);
}

TEST(HexmoraDamageTest, DirectDamageNeedsTheBloodPanelCheck) {
    struct Case {
        bool check;
        int amount;
        int health;
    };
    // 99 is the largest amount that leaves the enemy alive, with 1 point. An amount of 0 passes
    // the check and changes nothing.
    const Case cases[] = {{true, 30, 70}, {true, 0, 100}, {false, 30, 100}, {true, 99, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.check << " " << c.amount);
        EnemyScene s;
        s.Begin();
        // Set after Begin, so the value holds whatever the first frame did to the flag.
        s.enemy->BloodPanelCheck = c.check;
        s.enemy->TakeDamage(c.amount);
        EXPECT_EQ(s.enemy->CurrentHealth(), c.health);
        EXPECT_FLOAT_EQ(s.healthBar->value, static_cast<float>(c.health));
        EXPECT_TRUE(s.enemy->isAlive);
    }
}

TEST(HexmoraDamageTest, DeathTellsTheTaskChainOnceAndHidesTheEnemyAQuarterSecondLater) {
    EnemyScene s;
    TaskManager& tasks = KillTask(s);
    s.Begin();
    // A running chase gives the death something to clear; otherwise the later checks on the sound
    // and on isChasing would pass without proving anything.
    s.enemy->StartChaseToPlayer(true);
    ASSERT_TRUE(s.chaseSound->isPlaying());
    // Exactly the full health: reaching 0 already kills, it need not go below.
    s.enemy->TakeDamage(100);
    EXPECT_FALSE(s.enemy->isAlive);
    EXPECT_EQ(s.enemy->CurrentState(), State::Dead);
    EXPECT_EQ(tasks.CurrentProgress(), 1);
    EXPECT_TRUE(s.bloodParticles->activeSelf());
    EXPECT_TRUE(s.dieSound->isPlaying());

    // Direct damage, a second Die and a hard contact each meet a dead enemy. None may lower the
    // health below 0, count another kill or leave the Dead state.
    s.enemy->TakeDamage(10);
    s.enemy->Die();
    GameObject& thing = Thrown(s, "Item", s.EnemyAt() + Vec3{0, 1, 0.5f});
    s.enemy->OnCollisionEnter(Touch(thing, 9));
    EXPECT_EQ(tasks.CurrentProgress(), 1) << "one kill per death";
    EXPECT_EQ(s.enemy->CurrentHealth(), 0);

    // 0.2 s and then 0.28 s in all lie on both sides of the quarter second.
    s.Run(0.2);
    EXPECT_TRUE(s.enemyObject->activeSelf());
    s.Run(0.08);
    EXPECT_FALSE(s.enemyObject->activeSelf());
    EXPECT_FALSE(s.bloodParticles->activeSelf());
    EXPECT_FALSE(s.chaseSound->isPlaying());
    EXPECT_FALSE(s.enemy->isChasing);
    EXPECT_FALSE(s.enemy->isAlive);
    EXPECT_EQ(s.enemy->CurrentState(), State::Dead);
    EXPECT_EQ(tasks.CurrentProgress(), 1);
}

TEST(HexmoraDamageTest, HitDamageThatKillsEndsAllDamageSequences) {
    EnemyScene s;
    TaskManager& tasks = KillTask(s);
    // Set before Begin, since the enemy takes its starting health from it: two hits then leave 5 -
    // 2 - 2 = 1.
    s.enemy->maxHealth = 5;
    s.Begin();
    GameObject& thing = Thrown(s, "Item", s.EnemyAt() + Vec3{0, 1, 0.5f});
    s.enemy->OnCollisionEnter(Touch(thing, 1));
    s.enemy->OnCollisionEnter(Touch(thing, 1));
    EXPECT_EQ(s.enemy->CurrentHealth(), 1);
    // At 0.2 s one sequence takes the health from 1 to -1 and kills. If the other went on, the
    // health would read -3.
    s.Run(0.22);
    EXPECT_FALSE(s.enemy->isAlive);
    EXPECT_EQ(s.enemy->CurrentHealth(), -1) << "the step that kills is the last";
    EXPECT_EQ(tasks.CurrentProgress(), 1);
}

TEST(HexmoraDamageTest, DieWithoutATaskChainStillDies) {
    EnemyScene s;
    s.Begin();
    s.enemy->Die();
    s.Run(0.3);
    EXPECT_FALSE(s.enemyObject->activeSelf());
    // Die leaves the health alone, so a dead enemy can still show 100. Ask isAlive, not the
    // health, whether it lives.
    EXPECT_EQ(s.enemy->CurrentHealth(), 100);
}

// ---- Day reset ---------------------------------------------------------------------------------

TEST(HexmoraDamageTest, ResetForDayClampsTheDayToTheStartPositions) {
    struct Case {
        int day;
        int start;
    };
    // Days count from 0. With three starts the index is held to 0..2, so -5 gives the first start
    // and 99 the last.
    const Case cases[] = {{-5, 0}, {-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {99, 2}};
    const Vec3 starts[] = {{-8, 0, 8}, {-3, 0, 3}, {6, 0, -6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        EnemyScene s;
        for (int i = 0; i < 3; ++i) {
            GameObject& point = s.tw.Create("Start" + std::to_string(i));
            point.transform().SetPosition(starts[i]);
            // The starts are turned by 30, 60 and 90 degrees, so the angle shows that the rotation
            // is taken over along with the position.
            point.transform().SetRotation(engine::Quat::Euler(0, 30.0f * static_cast<float>(i + 1), 0));
            s.enemy->dayStartPositions.push_back(&point.transform());
        }
        s.Begin();
        s.enemy->ResetForDay(c.day);
        EXPECT_EQ(s.EnemyAt(), starts[c.start]);
        EXPECT_NEAR(s.enemyObject->transform().eulerAngles().y, 30.0f * static_cast<float>(c.start + 1), 0.01f);
    }
}

TEST(HexmoraDamageTest, ResetForDayLeavesTheEnemyInPlaceWithoutAStartPosition) {
    EnemyScene s({-4, 0, -4});
    s.Begin();
    s.enemy->ResetForDay(0);
    EXPECT_EQ(s.EnemyAt(), Vec3(-4, 0, -4));
    // Day 1 is a valid index here, but its entry is null; the enemy stays put just as with the
    // empty list above.
    s.enemy->dayStartPositions = {nullptr, nullptr};
    s.enemy->ResetForDay(1);
    EXPECT_EQ(s.EnemyAt(), Vec3(-4, 0, -4));
}

TEST(HexmoraDamageTest, ResetForDayRevivesADeadEnemyAndStartsItWandering) {
    EnemyScene s;
    GameObject& start = s.tw.Create("Start");
    start.transform().SetPosition({-2, 0, 6});
    s.enemy->dayStartPositions = {&start.transform()};
    s.healthBar->maxValue = 100;
    s.Begin();
    s.enemy->TakeDamage(100);
    s.Run(0.3);
    ASSERT_FALSE(s.enemyObject->activeSelf());
    // Each of these is put in the wrong state by hand, so the checks after the reset show that it
    // is the reset that puts them right. The enemy object is inactive at this point, too.
    s.agent->SetEnabled(false);
    s.bloodPanel->SetActive(true);
    s.failPanel->SetActive(true);
    s.chaseSound->Play();

    s.enemy->ResetForDay(0);
    EXPECT_TRUE(s.enemyObject->activeSelf());
    EXPECT_TRUE(s.enemy->isAlive);
    EXPECT_TRUE(s.enemy->BloodPanelCheck);
    EXPECT_FALSE(s.enemy->isAttacking);
    EXPECT_FALSE(s.enemy->isChasing);
    EXPECT_FALSE(s.enemy->IsSearchingHide());
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    EXPECT_EQ(s.enemy->CurrentHealth(), 100);
    EXPECT_FLOAT_EQ(s.healthBar->value, 100);
    EXPECT_TRUE(s.agent->enabled());
    EXPECT_FALSE(s.agent->isStopped);
    EXPECT_FALSE(s.agent->hasPath());
    EXPECT_FLOAT_EQ(s.agent->speed, s.enemy->walkSpeed);
    EXPECT_FALSE(s.bloodPanel->activeSelf());
    EXPECT_FALSE(s.failPanel->activeSelf());
    EXPECT_TRUE(s.safeText->gameObject().activeSelf());
    EXPECT_FALSE(s.chaseSound->isPlaying());
    EXPECT_TRUE(s.bgSound->isPlaying());
    // A time of 0 lifts the repath throttle, so the first path after the reset isn't held back by
    // one from the day before.
    EXPECT_EQ(s.enemy->NextRepathTime(), 0);
    // NoWander isn't called here, so the wait is drawn from the default range of 2 to 5 s. The
    // half second run below therefore ends before the first move.
    EXPECT_GE(s.enemy->NextWanderMoveTime() - s.Now(), 2.0);
    EXPECT_LE(s.enemy->NextWanderMoveTime() - s.Now(), 5.0);
    EXPECT_EQ(s.EnemyAt(), Vec3(-2, 0, 6));

    s.Run(0.5);
    EXPECT_EQ(s.EnemyAt(), Vec3(-2, 0, 6)) << "it stands before its first wander move";
    EXPECT_EQ(Hexmora::instance.Get(), s.enemy);
}

TEST(HexmoraDamageTest, ResetForDayStopsTheCatchSearchAndDamageUnderWay) {
    EnemyScene s({-7, 0, -7}, {-6, 0, -7});
    s.Begin();
    s.tw.Frame();
    ASSERT_TRUE(s.enemy->IsCatchRunning());
    GameObject& thing = Thrown(s, "Item", s.EnemyAt() + Vec3{0, 1, 0.5f});
    s.enemy->OnCollisionEnter(Touch(thing, 1));
    // The player must be out of sight before the reset; left one unit away, they would be seen and
    // caught again in the frames that follow.
    s.playerObject->transform().SetPosition({7, 0, 7});
    s.enemy->ResetHexmora();
    EXPECT_FALSE(s.enemy->IsCatchRunning());
    // 1.5 s outlasts both the damage steps, which would end at 0.8 s, and the catch, which would
    // show the fail panel and stop time after about 1 s.
    s.Run(1.5);
    EXPECT_EQ(s.enemy->CurrentHealth(), 100) << "the hit's damage stopped";
    EXPECT_FALSE(s.failPanel->activeSelf()) << "the catch stopped";
    EXPECT_FLOAT_EQ(s.tw->time().timeScale(), 1);
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
}

} // namespace
} // namespace zorvik
