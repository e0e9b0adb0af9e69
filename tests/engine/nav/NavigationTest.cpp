// Baking from static colliders, point and path queries, and agents walking the mesh.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/nav/RegisterNavigationTypes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "support/TestPaths.h"
#include "support/TestWorld.h"
#include "NavTestScenes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace engine {
namespace {

using testing::TestWorld;

using navtest::AddBox;
using navtest::FloorWithWall;

// Builds small levels from colliders and checks what the bake accepts as ground, what point and
// path queries answer, and how agents move along the result. Geometry is in place before
// NavigationWorld::Of is called, so the mesh under test includes it. Agent tests either call
// NavigationStep with a chosen time step, to look at one step in isolation, or run whole frames
// until the path is used up. Expected positions are worked out from box sizes and the agent
// radius, with tolerances because the bake works in cells.
TEST(NavigationTest, APathAcrossTheWallGoesAroundIt) {
    TestWorld tw;
    FloorWithWall(tw);
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh());
    EXPECT_GT(nav.polygonCount(), 0);
    NavMeshPath path = nav.CalculatePath({-5, 0, 0}, {5, 0, 0});
    ASSERT_EQ(path.status, NavMeshPathStatus::Complete);
    // A straight path has two corners, its start and its end; a third means that it bends.
    ASSERT_GT(path.corners.size(), 2u);
    EXPECT_NEAR(path.corners.front().x, -5, 0.2f);
    EXPECT_NEAR(path.corners.back().x, 5, 0.2f);
    // It rounds an end of the wall, beyond its half length plus the agent radius.
    bool rounds = false;
    // The wall is 12 long, so its ends are at z = -6 and 6; the absolute value accepts a way round
    // either of them.
    for (Vec3 c : path.corners) rounds |= std::abs(c.z) > 6.0f;
    EXPECT_TRUE(rounds);
}

TEST(NavigationTest, SamplingFindsTheNearestEdgeOnlyWithinTheDistance) {
    TestWorld tw;
    FloorWithWall(tw);
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    // The point floats 0.5 above the floor, well within the reach of 1, and its x and z are
    // expected back almost unchanged.
    NavMeshHit on = nav.SamplePosition({-5, 0.5f, 3}, 1.0f);
    ASSERT_TRUE(on.found);
    EXPECT_NEAR(on.position.x, -5, 0.1f);
    EXPECT_NEAR(on.position.z, 3, 0.1f);
    // The floor ends at x = 10, the walkable part an agent radius inside it.
    NavMeshHit near = nav.SamplePosition({12, 0, -5}, 3.0f);
    ASSERT_TRUE(near.found);
    EXPECT_NEAR(near.position.x, 9.5f, 0.25f);
    EXPECT_NEAR(near.position.z, -5, 0.25f);
    // The edge is at 10 - 0.5 = 9.5, so from x = 12 it is 2.5 away: a reach of 3 finds it, the 1.5
    // below does not.
    EXPECT_NEAR(near.distance, 2.5f, 0.3f);
    EXPECT_FALSE(nav.SamplePosition({12, 0, -5}, 1.5f).found);
    // A negative reach finds nothing; it is not taken as unlimited or by its absolute value.
    EXPECT_FALSE(nav.SamplePosition({12, 0, -5}, -1.0f).found);
}

TEST(NavigationTest, TheWalkableEdgeSitsAnAgentRadiusInside) {
    struct Case {
        float radius;
        float edgeX;
    };
    for (Case c : {Case{0.3f, 9.7f}, Case{0.5f, 9.5f}, Case{1.0f, 9.0f}}) {
        SCOPED_TRACE(c.radius);
        TestWorld tw;
        FloorWithWall(tw);
        NavigationWorld& nav = NavigationWorld::Of(tw.world());
        NavMeshBuildSettings settings;
        settings.agentRadius = c.radius;
        // Cells of 0.1 stay below the tolerance of 0.15; coarser ones could blur the 0.2 between
        // the first two expected edges.
        settings.cellSize = 0.1f;
        ASSERT_TRUE(nav.Bake(settings));
        NavMeshHit hit = nav.SamplePosition({12, 0, -5}, 4.0f);
        ASSERT_TRUE(hit.found);
        EXPECT_NEAR(hit.position.x, c.edgeX, 0.15f);
    }
}

TEST(NavigationTest, ASceneLoadBakesWithTheScenesSettings) {
    // Both sets of types are registered before the load, because the colliders and the agent are
    // created from the scene file.
    RegisterPhysicsTypes();
    RegisterNavigationTypes();
    WorldOptions options;
    options.contentDirectory = engine::testing::TestsDirectory() / "engine/nav/content";
    TestWorld tw(options);
    tw->scenes().SetBuildList({{"NavRoom", "scenes/NavRoom.json"}});
    ASSERT_TRUE(tw->scenes().LoadSceneImmediate("NavRoom"));
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    NavMeshHit hit = nav.SamplePosition({12, 0, 0}, 4.0f);
    ASSERT_TRUE(hit.found);
    // The tests on the plain floor expect about 9.5 with default settings; the 9.0 here comes from
    // what the scene file holds.
    EXPECT_NEAR(hit.position.x, 9.0f, 0.15f);
    NavMeshAgent* agent = tw->Find("Walker")->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->speed, 5.0f);
    agent->SetDestination({5, 0, 0});
    // Waiting on hasPath alone could end before the request has been worked on, so pathPending is
    // checked too.
    tw.FramesUntil([&] { return !agent->pathPending() && !agent->hasPath(); }, 600);
    EXPECT_NEAR(tw->Find("Walker")->transform().position().x, 5.0f, 0.3f);
}

TEST(NavigationTest, MeshCollidersAreGroundAndAMissingMeshIsLeftOut) {
    WorldOptions options;
    options.contentDirectory = engine::testing::TestsDirectory() / "engine/nav/content";
    TestWorld tw(options);
    GameObject& plate = tw.Create("Plate");
    plate.transform().SetPosition({20, 1, 0});
    plate.AddComponent<MeshCollider>()->mesh = "meshes/Plate.obj";
    // Left at its default position, unlike the plate at x = 20, so the sample at the origin below
    // would notice any ground made for it.
    tw.Create("Broken").AddComponent<MeshCollider>()->mesh = "meshes/Missing.obj";
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh());
    NavMeshPath path = nav.CalculatePath({17, 1, 0}, {23, 1, 2});
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    EXPECT_FALSE(nav.SamplePosition({0, 0, 0}, 2.0f).found);
}

TEST(NavigationTest, AnIslandCannotBeReachedInFull) {
    TestWorld tw;
    FloorWithWall(tw);
    AddBox(tw, "Island", {30, -0.5f, 0}, {6, 1, 6});
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    // The island spans x = 27 to 33, so the target itself lies on the mesh. That makes the answer
    // Partial, where a target off the mesh gives Invalid.
    NavMeshPath path = nav.CalculatePath({-5, 0, 0}, {30, 0, 0});
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
    ASSERT_FALSE(path.corners.empty());
    // The partial path stops on the floor, which ends at x = 10, and does not jump the gap.
    EXPECT_LT(path.corners.back().x, 10.0f);
    // Off the mesh entirely at either end: nothing to walk.
    EXPECT_EQ(nav.CalculatePath({-5, 0, 0}, {100, 0, 0}).status, NavMeshPathStatus::Invalid);
    EXPECT_EQ(nav.CalculatePath({100, 0, 0}, {-5, 0, 0}).status, NavMeshPathStatus::Invalid);
}

TEST(NavigationTest, MovingBodiesAndTriggersAreNotGround) {
    TestWorld tw;
    GameObject& crate = AddBox(tw, "Crate", {0, -0.5f, 0}, {20, 1, 20});
    crate.AddComponent<Rigidbody>();
    AddBox(tw, "Zone", {0, -0.5f, 30}, {20, 1, 20}).GetComponent<BoxCollider>()->isTrigger = true;
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    // Either box alone is large enough to be baked, so having no mesh shows that both were left
    // out.
    EXPECT_FALSE(nav.hasMesh());
}

TEST(NavigationTest, AColliderThatIsNotWalkableBlocksButIsNeverStoodOn) {
    TestWorld tw;
    AddBox(tw, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    // A wide table: its top is flat and large enough to be ground, but it is marked otherwise.
    AddBox(tw, "Table", {0, 0.5f, 0}, {6, 1, 6}).GetComponent<BoxCollider>()->walkable = false;
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh());
    // The table top is at y = 1, just 0.2 below the point, while the floor is 1.2 below and out of
    // reach. Only the top could be found here.
    NavMeshHit onTop = nav.SamplePosition({0, 1.2f, 0}, 1.0f);
    EXPECT_FALSE(onTop.found) << "nothing walkable on the table top";
    // The table's side is at 3, so the nearest floor is about 3.5 sideways and 1 down, roughly
    // 3.64 away and just inside the reach of 4.
    NavMeshHit beside = nav.SamplePosition({0, 1, 0}, 4.0f);
    ASSERT_TRUE(beside.found);
    EXPECT_NEAR(beside.position.y, 0, 0.2f) << "the nearest ground is the floor beside it";
    // It still stands in the way: a path across goes round it.
    NavMeshPath path = nav.CalculatePath({-6, 0, 0}, {6, 0, 0});
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    EXPECT_GT(path.corners.size(), 2u);
}

TEST(NavigationTest, WithoutGeometryThereIsNoMeshAndQueriesFailCleanly) {
    TestWorld tw;
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    EXPECT_FALSE(nav.hasMesh());
    EXPECT_EQ(nav.polygonCount(), 0);
    EXPECT_FALSE(nav.SamplePosition({0, 0, 0}, 100).found);
    NavMeshPath path = nav.CalculatePath({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
    EXPECT_TRUE(path.corners.empty());
    GameObject& walker = tw.Create("Walker");
    NavMeshAgent* agent = walker.AddComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->Warp({0, 0, 0}));
    agent->SetDestination({3, 0, 0});
    // Stepping directly must use up the request even with no mesh to plan on; it may not stay
    // pending for ever.
    nav.NavigationStep(tw.world(), 0.02);
    EXPECT_FALSE(agent->pathPending());
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(Distance(walker.transform().position(), Vec3{}), 0.0f);
}

TEST(NavigationTest, AnAgentWalksAroundTheWallAndStopsWithinStoppingDistance) {
    TestWorld tw;
    FloorWithWall(tw);
    GameObject& walker = tw.Create("Walker");
    walker.transform().SetPosition({-5, 0, 0});
    NavMeshAgent* agent = walker.AddComponent<NavMeshAgent>();
    agent->speed = 6;
    agent->acceleration = 20;
    agent->stoppingDistance = 0.5f;
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    EXPECT_TRUE(agent->isOnNavMesh());

    ASSERT_TRUE(agent->SetDestination({5, 0, 0}));
    // SetDestination only files the request. The path is computed in the next NavigationStep,
    // which is why pending and hasPath change places after it.
    EXPECT_TRUE(agent->pathPending());
    nav.NavigationStep(tw.world(), 0.02);
    EXPECT_FALSE(agent->pathPending());
    ASSERT_TRUE(agent->hasPath());
    // The straight line is 10 long. Going round a wall end with a radius of 0.5 takes about 7.6 +
    // 2 + 7.6, a little over 17.
    EXPECT_GT(agent->remainingDistance(), 10.0f); // around the wall, not through it

    tw.FramesUntil([&] { return !agent->hasPath(); }, 1200);
    EXPECT_FALSE(agent->hasPath());
    Vec3 end = walker.transform().position();
    // The target borrows the agent's own height, so only the horizontal distance counts, with 0.05
    // of slack on the stopping distance.
    EXPECT_LE(Distance(end, {5, end.y, 0}), 0.5f + 0.05f);
    EXPECT_EQ(agent->velocity().Length(), 0.0f);
    tw.Frames(10);
    // Compared exactly: an agent that has arrived must not creep or drift in later frames.
    EXPECT_EQ(Distance(walker.transform().position(), end), 0.0f);
}

TEST(NavigationTest, StoppedOrResetAgentsStayPut) {
    TestWorld tw;
    FloorWithWall(tw);
    GameObject& walker = tw.Create("Walker");
    walker.transform().SetPosition({-5, 0, 0});
    NavMeshAgent* agent = walker.AddComponent<NavMeshAgent>();
    // High enough that a single step of 0.1 already moves the agent by a distance the test can
    // see.
    agent->acceleration = 1000;
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    agent->isStopped = true;
    agent->SetDestination({-5, 0, 5});
    nav.NavigationStep(tw.world(), 0.02);
    // isStopped holds back the movement, not the planning, so the path is there and ready when the
    // flag is cleared.
    EXPECT_TRUE(agent->hasPath());
    EXPECT_EQ(Distance(walker.transform().position(), {-5, 0, 0}), 0.0f);
    agent->isStopped = false;
    nav.NavigationStep(tw.world(), 0.1);
    EXPECT_GT(Distance(walker.transform().position(), {-5, 0, 0}), 0.1f);
    agent->ResetPath();
    // Taken after ResetPath, so the next step is the only thing that could still move the agent.
    Vec3 at = walker.transform().position();
    nav.NavigationStep(tw.world(), 0.1);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(Distance(walker.transform().position(), at), 0.0f);
    EXPECT_TRUE(agent->Warp({3, 0.4f, 3}));
    EXPECT_NEAR(walker.transform().position().x, 3, 0.1f);
}

TEST(NavigationTest, TheDebugDrawShowsTheMeshAndPathsOnlyWhileAsked) {
    TestWorld tw;
    FloorWithWall(tw);
    GameObject& walker = tw.Create("Walker");
    walker.transform().SetPosition({-5, 0, 0});
    NavMeshAgent* agent = walker.AddComponent<NavMeshAgent>();
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    agent->SetDestination({5, 0, 0});
    tw.Frames(2);
    EXPECT_EQ(tw->Find("NavMeshDebug"), nullptr);
    nav.debugDraw = true;
    tw.Frame();
    GameObject* root = tw->Find("NavMeshDebug");
    ASSERT_NE(root, nullptr);
    int outlines = 0, longest = 0;
    for (LineRenderer* line : root->GetComponentsInChildren<LineRenderer>()) {
        // A closed outline repeats its first point, so even a triangle has 4. The agent's path may
        // pass this test as well, hence the lower bound below instead of an exact count.
        outlines += line->positionCount() >= 4 ? 1 : 0;
        longest = std::max(longest, line->positionCount());
    }
    EXPECT_GE(outlines, nav.polygonCount()); // one closed outline per polygon, plus the path
    EXPECT_GE(longest, static_cast<int>(agent->path().corners.size()) + 1);
    nav.debugDraw = false;
    tw.Frames(2);
    EXPECT_EQ(tw->Find("NavMeshDebug"), nullptr);
}

} // namespace
} // namespace engine
