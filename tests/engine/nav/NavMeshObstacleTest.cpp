// Obstacles carving the tiled mesh: a door that blocks and opens, a moved obstacle, capsules, and
// agents that re-plan when their way is cut.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"
#include "support/TestWorld.h"
#include "NavTestScenes.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::TestWorld;

NavMeshPathStatus Across(NavigationWorld& nav) { return nav.CalculatePath({-5, 0, 0}, {5, 0, 0}).status; }

TEST(NavMeshObstacleTest, AClosedDoorBlocksAndAnOpenOneDoesNot) {
    TestWorld tw;
    NavMeshObstacle& door = navtest::DoorwayScene(tw);
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh());
    // The door's own collider is left out of the bake: the obstacle alone closes the way.
    EXPECT_TRUE(door.isCarving());
    EXPECT_EQ(nav.carvingObstacleCount(), 1);
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Partial);

    door.SetEnabled(false);
    tw.Frames(2);
    EXPECT_FALSE(door.isCarving());
    NavMeshPath open = nav.CalculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(open.status, NavMeshPathStatus::Complete);
    for (Vec3 c : open.corners) EXPECT_LT(std::abs(c.z), 1.0f); // through the doorway

    door.SetEnabled(true);
    tw.Frames(2);
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Partial);
    // An inactive object counts as a disabled obstacle.
    door.gameObject().SetActive(false);
    tw.Frames(2);
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Complete);
}

TEST(NavMeshObstacleTest, AMovedObstacleTakesItsCutAlong) {
    TestWorld tw;
    NavMeshObstacle& door = navtest::DoorwayScene(tw);
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_EQ(Across(nav), NavMeshPathStatus::Partial);
    ASSERT_TRUE(nav.SamplePosition({-5, 0, 6}, 0.2f).found);
    door.transform().SetPosition({-5, 1.1f, 6});
    tw.Frames(2);
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Complete);
    EXPECT_FALSE(nav.SamplePosition({-5, 0, 6}, 0.2f).found);
    // The carve flag off: kept in the data, cuts nothing.
    door.carve = false;
    tw.Frames(2);
    EXPECT_TRUE(nav.SamplePosition({-5, 0, 6}, 0.2f).found);
}

TEST(NavMeshObstacleTest, ACapsuleCutsARoundHoleThatPathsGoAround) {
    TestWorld tw;
    navtest::AddBox(tw, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    GameObject& pillar = tw.Create("Pillar");
    pillar.transform().SetPosition({0, 1, 0});
    NavMeshObstacle* capsule = pillar.AddComponent<NavMeshObstacle>();
    capsule->shape = NavMeshObstacle::Shape::Capsule;
    capsule->radius = 1.0f;
    capsule->height = 2.0f;
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh());
    EXPECT_FALSE(nav.SamplePosition({0, 0, 0}, 1.0f).found);
    NavMeshPath path = nav.CalculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
    EXPECT_GT(path.corners.size(), 2u);
    // A destroyed obstacle gives its area back.
    tw->Destroy(&pillar);
    tw.Frames(2);
    EXPECT_TRUE(nav.SamplePosition({0, 0, 0}, 0.1f).found);
    EXPECT_EQ(nav.CalculatePath({-5, 0, 0}, {5, 0, 0}).corners.size(), 2u);
}

TEST(NavMeshObstacleTest, AnAgentWhosePathIsCutReplansToAPartialPath) {
    TestWorld tw;
    NavMeshObstacle& door = navtest::DoorwayScene(tw);
    door.SetEnabled(false);
    GameObject& walker = tw.Create("Walker");
    walker.transform().SetPosition({-8, 0, 0});
    NavMeshAgent* agent = walker.AddComponent<NavMeshAgent>();
    agent->speed = 3;
    ASSERT_TRUE(agent->SetDestination({8, 0, 0}));
    tw.Frame();
    ASSERT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete);
    door.SetEnabled(true);
    tw.Frames(2);
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Partial);
    tw.FramesUntil([&] { return !agent->hasPath(); }, 1000);
    EXPECT_LT(walker.transform().position().x, 0.0f); // it never got through the closed door
    // Opened again, a new request gets through.
    door.SetEnabled(false);
    tw.Frames(2);
    agent->SetDestination({8, 0, 0});
    tw.FramesUntil([&] { return !agent->pathPending() && !agent->hasPath(); }, 1000);
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::Complete);
    EXPECT_NEAR(walker.transform().position().x, 8.0f, 0.1f);
}

TEST(NavMeshObstacleTest, OnlyCollidersTheObstacleStandsForAreLeftOutOfTheBake) {
    TestWorld tw;
    // The floor is the root of the level; the door, its child, has its obstacle on a grandchild.
    GameObject& floor = navtest::AddBox(tw, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    navtest::AddBox(tw, "WallSouth", {0, 1.5f, -5.5f}, {1, 3, 9});
    navtest::AddBox(tw, "WallNorth", {0, 1.5f, 5.5f}, {1, 3, 9});
    GameObject& door = tw.Create("Door", &floor);
    door.transform().SetPosition({0, 1.1f, 0});
    door.AddComponent<BoxCollider>()->size = {0.2f, 2.2f, 2};
    GameObject& blocker = tw.Create("Blocker", &door);
    blocker.transform().SetPosition({0, 1.1f, 0});
    NavMeshObstacle* obstacle = blocker.AddComponent<NavMeshObstacle>();
    obstacle->size = {0.2f, 2.2f, 2};
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh()); // the floor stayed in
    EXPECT_TRUE(nav.SamplePosition({-5, 0, 0}, 0.1f).found);
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Partial);
    obstacle->SetEnabled(false);
    tw.Frames(2);
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Complete); // the door's collider was left out too
}

TEST(NavMeshObstacleTest, ObstaclesSurviveARebake) {
    TestWorld tw;
    NavMeshObstacle& door = navtest::DoorwayScene(tw);
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_EQ(Across(nav), NavMeshPathStatus::Partial);
    ASSERT_TRUE(nav.Bake());
    EXPECT_TRUE(door.isCarving());
    EXPECT_EQ(Across(nav), NavMeshPathStatus::Partial);
}

} // namespace
} // namespace engine
