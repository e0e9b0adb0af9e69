// The respawn of a killed enemy: one reset 10 s after each death, always to the first day's start.
#include "EnemyTestScene.h"

#include "game/enemy/HexmoraRespawn.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using enemytest::EnemyScene;
using engine::GameObject;
using engine::Vec3;
using State = Hexmora::AIState;

// The scene leaves the enemy on the third day's start, so a respawn to the first day's start shows
// as a change of place.
struct RespawnScene : EnemyScene {
    HexmoraRespawn* respawn;
    const Vec3 firstDay{-8, 0, 8};
    const Vec3 thirdDay{6, 0, -6};

    RespawnScene() {
        for (Vec3 at : {firstDay, Vec3{-3, 0, 3}, thirdDay}) {
            GameObject& point = tw.Create("Start");
            point.transform().SetPosition(at);
            enemy->dayStartPositions.push_back(&point.transform());
        }
        NoWander();
        // The respawner sits on its own object because the enemy's goes inactive after a death,
        // and a hidden respawner loses its wait. The enemy is assigned before Begin runs the first
        // frame.
        respawn = tw.Create("Respawner").AddComponent<HexmoraRespawn>();
        respawn->hexmora = enemy;
        Begin();
        enemy->ResetForDay(2);
    }
};

TEST(HexmoraRespawnTest, AKilledEnemyComesBackTenSecondsLaterAtTheFirstDaysStart) {
    RespawnScene s;
    ASSERT_EQ(s.EnemyAt(), s.thirdDay);
    s.enemy->TakeDamage(100);
    double died = s.Now();
    s.Run(9.9);
    EXPECT_FALSE(s.enemyObject->activeSelf());
    EXPECT_FALSE(s.enemy->isAlive);
    EXPECT_TRUE(s.respawn->IsRespawning());
    s.tw.FramesUntil([&] { return s.enemy->isAlive; }, 20);
    EXPECT_NEAR(s.Now() - died, 10.0, 0.05) << "counted from the death, not restarted every frame";
    EXPECT_TRUE(s.enemyObject->activeSelf());
    EXPECT_EQ(s.EnemyAt(), s.firstDay);
    EXPECT_EQ(s.enemy->CurrentHealth(), 100);
    EXPECT_EQ(s.enemy->CurrentState(), State::Wander);
    EXPECT_FALSE(s.respawn->IsRespawning());
}

TEST(HexmoraRespawnTest, OneResetPerDeath) {
    RespawnScene s;
    // The second round shows that the respawner is ready for a new death after it has done a
    // reset.
    for (int death = 0; death < 2; ++death) {
        SCOPED_TRACE(death);
        s.enemy->Die();
        s.Run(10.1);
        ASSERT_TRUE(s.enemy->isAlive);
        s.enemy->ResetForDay(2); // moved on by a day
        // 12 s is longer than the wait of 10 s, so a reset left over from the same death would put
        // the enemy back on the first day's start.
        s.Run(12);
        EXPECT_EQ(s.EnemyAt(), s.thirdDay) << "no second reset";
    }
}

TEST(HexmoraRespawnTest, StoppedTimeHoldsTheRespawn) {
    RespawnScene s;
    s.enemy->TakeDamage(100);
    s.Run(0.5);
    s.tw->time().SetTimeScale(0);
    // Run counts frames, so these pass without any game time. The wait gets 0.5 s before and 9.6 s
    // after, together 10.1 s.
    s.Run(20);
    EXPECT_FALSE(s.enemy->isAlive);
    s.tw->time().SetTimeScale(1);
    s.Run(9.6);
    EXPECT_TRUE(s.enemy->isAlive);
}

TEST(HexmoraRespawnTest, ARespawnerHiddenMidwayStartsAfreshWhenShownAgain) {
    RespawnScene s;
    s.enemy->TakeDamage(100);
    s.Run(5);
    s.respawn->gameObject().SetActive(false);
    s.Run(10);
    EXPECT_FALSE(s.enemy->isAlive);
    s.respawn->gameObject().SetActive(true);
    // Long enough for a whole new wait of 10 s, not just for the 5 s that were left when the
    // respawner was hidden.
    s.Run(10.1);
    EXPECT_TRUE(s.enemy->isAlive);
}

TEST(HexmoraRespawnTest, WithoutAnEnemyNothingHappens) {
    EnemyScene s;
    auto* respawn = s.tw.Create("Respawner").AddComponent<HexmoraRespawn>();
    s.Begin();
    // With hexmora left unset, even a direct call must return without beginning a wait.
    respawn->RespawnHexmora();
    s.Run(0.5);
    EXPECT_FALSE(respawn->IsRespawning());
}

} // namespace
} // namespace zorvik
