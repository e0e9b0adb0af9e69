// The respawner: initial enemies at the spawn points, the warning per missing point, children of
// the respawner, the random point of a respawn, and a scene that spawns copies of the template.
#include "SecondaryEnemyTestScene.h"

#include "engine/core/Random.h"
#include "game/weapons/EnemyHealth.h"
#include "game/weapons/EnemyRespawner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Vec3;
using weaponstest::Arena;

// Warnings() compares whole messages with this text, so a change of wording in the respawner must
// be repeated here. Its other warnings, such as the one about no spawn points at all, are not
// counted.
constexpr const char* kWarning = "Not enough spawn points for the number of enemies.";

// Everything is wired while the respawner object is still inactive, so a test can change the
// prefab, the points or the count between construction and Begin().
struct RespawnScene : Arena {
    GameObject* respawnerObject = nullptr;
    EnemyRespawner* respawner = nullptr;
    GameObject* prefab = nullptr;
    // Kept in the same order as spawnPoints, so index i here is the expected place for spawn point
    // i.
    std::vector<Vec3> points;

    // The points lie 3 apart on a line: i = 0 gives x = -6, i = 3 gives x = 3, with z at -4. No
    // two coincide, so a position is enough to tell which point was used.
    RespawnScene(int pointCount, int toSpawn, uint32_t seed = 1) : Arena({8, 0, 8}, seed) {
        prefab = &tw.Create("Robot", nullptr, false);
        // The template stands elsewhere and is turned by 90 degrees, so a copy that kept the
        // template's pose instead of the point's would fail the position and rotation checks.
        prefab->transform().SetPositionAndRotation({0, 0, 9}, engine::Quat::Euler({0, 90, 0}));
        respawnerObject = &tw.Create("Respawner", nullptr, false);
        // The parent is off the origin on purpose. A copy that took the point (-6, 0, -4) as a
        // local position would end up at (-5, 0, -3) and be noticed.
        respawnerObject->transform().SetPosition({1, 0, 1});
        respawner = respawnerObject->AddComponent<EnemyRespawner>();
        respawner->enemyPrefab = prefab;
        respawner->numberOfEnemiesToSpawn = toSpawn;
        for (int i = 0; i < pointCount; ++i) {
            Vec3 at{-6.0f + 3.0f * static_cast<float>(i), 0, -4};
            GameObject& point = tw.Create("SpawnPoint" + std::to_string(i));
            point.transform().SetPosition(at);
            respawner->spawnPoints.push_back(&point.transform());
            points.push_back(at);
        }
    }

    // Activation plus one frame carries the respawner through its start, so fields set after this
    // call come too late for the initial spawn.
    void Begin() {
        respawnerObject->SetActive(true);
        tw.Frame();
    }

    // Spawned enemies become children of the respawner, so the child count is the number of
    // enemies made. The respawner object must have no other children.
    int Spawned() const { return respawnerObject->transform().childCount(); }
    GameObject& Child(int i) const { return respawnerObject->transform().GetChild(i)->gameObject(); }
    int Warnings() {
        int n = 0;
        for (const engine::LogRecord& r : tw.log().Records())
            if (r.level == engine::LogLevel::Warning && r.message == kWarning) ++n;
        return n;
    }
};

TEST(EnemyRespawnerTest, SpawnsAtTheStartOneEnemyPerPointAndWarnsOncePerMissingPoint) {
    struct Case {
        int points;
        int toSpawn;
        int spawned;
        int warnings;
    };
    // The count is the smaller of points and toSpawn, and the warnings are the shortfall: 2 points
    // for 3 enemies give 2 enemies and 1 warning, while 4 points for 2 enemies leave two points
    // unused without a warning.
    const Case cases[] = {{3, 3, 3, 0}, {2, 3, 2, 1}, {0, 2, 0, 2}, {4, 2, 2, 0}, {2, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, " << c.toSpawn << " to spawn");
        RespawnScene s(c.points, c.toSpawn);
        s.Begin();
        ASSERT_EQ(s.Spawned(), c.spawned);
        EXPECT_EQ(s.Warnings(), c.warnings);
        // Child i must stand on point i, so the initial spawn walks the points in list order and
        // not at random.
        for (int i = 0; i < c.spawned; ++i) {
            GameObject& enemy = s.Child(i);
            EXPECT_TRUE(enemy.activeSelf());
            EXPECT_EQ(enemy.transform().position(), s.points[static_cast<size_t>(i)]);
            EXPECT_LT(engine::Angle(enemy.transform().rotation(), engine::Quat::Identity()), 0.01f);
        }
        EXPECT_FALSE(s.prefab->activeSelf()) << "the template itself stays hidden";
        s.Run(1);
        EXPECT_EQ(s.Spawned(), c.spawned) << "only at the start";
    }
}

TEST(EnemyRespawnerTest, TheLastRespawnerCreatedIsTheInstance) {
    // Nothing is spawned here, since only the static instance matters.
    RespawnScene s(1, 0);
    s.Begin();
    EXPECT_EQ(EnemyRespawner::instance.Get(), s.respawner);
    // No frame runs between adding the component and the check, so the new respawner has to take
    // over as it is added.
    auto* second = s.tw.Create("Second").AddComponent<EnemyRespawner>();
    EXPECT_EQ(EnemyRespawner::instance.Get(), second);
}

TEST(EnemyRespawnerTest, ARespawnComesTenSecondsLaterAtARandomPoint) {
    const uint32_t seed = 77;
    RespawnScene s(4, 0, seed);
    s.Begin();
    // A twin generator with the world's seed predicts the points. This holds only while the
    // respawner makes one draw per respawn and nothing else in the scene draws from the world's
    // generator, so an extra draw anywhere would break the match.
    engine::Random expected(seed);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        s.respawner->Respawn(nullptr);
        double asked = s.Now();
        // Just short of the ten seconds the count must not have moved. The bounded wait that
        // follows then catches the frame in which the copy appears.
        s.RunUntil(asked + 9.9);
        ASSERT_EQ(s.Spawned(), round);
        s.tw.FramesUntil([&] { return s.Spawned() > round; }, 20);
        ASSERT_EQ(s.Spawned(), round + 1);
        EXPECT_NEAR(s.Now() - asked, 10.0, 0.05);
        // One draw per round, in the same order as the respawns, keeps the twin generator in step.
        int index = expected.RangeInt(0, 4);
        EXPECT_EQ(s.Child(round).transform().position(), s.points[static_cast<size_t>(index)]);
        EXPECT_TRUE(s.Child(round).activeSelf());
    }
}

TEST(EnemyRespawnerTest, MissingPiecesWarnAndSpawnNothing) {
    RespawnScene noPoints(0, 0);
    noPoints.Begin();
    noPoints.respawner->Respawn(nullptr);
    // Ten seconds have to pass before a missing spawn could count as proof.
    noPoints.Run(10.1);
    EXPECT_EQ(noPoints.Spawned(), 0);
    EXPECT_TRUE(noPoints.tw.log().Contains(engine::LogLevel::Warning, "no spawn points"));

    RespawnScene noPrefab(2, 2);
    noPrefab.respawner->enemyPrefab = nullptr;
    noPrefab.Begin();
    EXPECT_EQ(noPrefab.Spawned(), 0);
    EXPECT_TRUE(noPrefab.tw.log().Contains(engine::LogLevel::Warning, "no enemyPrefab"));

    RespawnScene gap(3, 3);
    // The list keeps its length of 3 with an empty middle entry, so the other two points still get
    // their enemies.
    gap.respawner->spawnPoints[1].Reset();
    gap.Begin();
    EXPECT_EQ(gap.Spawned(), 2);
    EXPECT_EQ(gap.Warnings(), 1) << "an empty entry counts as a missing point";

    RespawnScene itself(1, 1);
    // The copy would carry a respawner of its own that spawns again, so this setting has to be
    // refused.
    itself.respawner->enemyPrefab = itself.respawnerObject;
    itself.Begin();
    EXPECT_EQ(itself.Spawned(), 0) << "a respawner copying itself would never stop";
}

TEST(EnemyRespawnerTest, ASceneSpawnsCopiesOfTheSecondaryEnemyTemplate) {
    engine::RegisterEngineTypes();
    RegisterWeaponsTypes();
    engine::testing::TestWorld tw; // reads the game's content folder
    GameObject& floor = tw.Create("Floor");
    // The box is 1 high and centred at -0.5, which puts its top at y = 0, the height of the spawn
    // points.
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
    std::string error;
    ASSERT_TRUE(weaponstest::LoadInto(tw, R"({"objects": [
      {"id": "player", "name": "Player", "position": [5, 0, 5]},
      {"template": "templates/SecondaryEnemy.json", "id": "robot", "active": false,
       "overrides": {"": {"EnemyHealth": {"player": "player", "maxHealth": 30}}}},
      {"id": "a", "name": "PointA", "position": [-3, 0, -3]},
      {"id": "b", "name": "PointB", "position": [3, 0, -3]},
      {"name": "Respawner", "components": [{"type": "EnemyRespawner",
        "fields": {"enemyPrefab": "robot", "spawnPoints": ["a", "b"], "numberOfEnemiesToSpawn": 2}}]}
    ]})",
                                      error))
        << error;
    tw.Frame();
    GameObject* respawner = tw->Find("Respawner");
    ASSERT_NE(respawner, nullptr);
    ASSERT_EQ(respawner->transform().childCount(), 2);
    std::vector<EnemyHealth*> enemies = respawner->GetComponentsInChildren<EnemyHealth>();
    ASSERT_EQ(enemies.size(), 2u);
    for (EnemyHealth* enemy : enemies) {
        // The template's override of 30 has to reach the copies, and current health starts from
        // it.
        EXPECT_FLOAT_EQ(enemy->CurrentHealth(), 30);
        // The player lies outside the copied object, so copies keep pointing at the same player.
        // The agent below lies inside it, so that reference has to move to the copy's own.
        EXPECT_EQ(enemy->player.Get(), &tw->Find("Player")->transform());
        EXPECT_EQ(&enemy->agent->gameObject(), &enemy->gameObject()) << "each copy drives its own agent";
    }
    EXPECT_EQ(enemies[0]->transform().position(), Vec3(-3, 0, -3));
    EXPECT_EQ(enemies[1]->transform().position(), Vec3(3, 0, -3));
    // The streamed front() is evaluated only if the check fails, so an empty list is not read.
    EXPECT_TRUE(tw.Warnings().empty()) << tw.Warnings().front();
}

} // namespace
} // namespace zorvik
