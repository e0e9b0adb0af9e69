// The agent as the enemy drives it: pending requests, arrival, remaining distance, speed,
// partial and raw destinations, and a disabled agent.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationWorld.h"
#include "support/TestWorld.h"
#include "NavTestScenes.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::TestWorld;

// Walks an agent over a floor with a wall and checks what it reports on the way, at the end and
// while disabled. The tests build the floor first, place a walker with AddWalker and then step the
// world frame by frame. SetDestination only files a request that the next frame turns into a path,
// whereas SetPath takes effect at once. The end of a walk is seen by hasPath() turning false, and
// waits for it have a frame limit, so a stuck agent fails the test instead of hanging it.
struct Walker {
    GameObject* object;
    NavMeshAgent* agent;
};

// The position is set before the component is added, so the agent comes into being where it is
// meant to stand. The pointers are borrowed from the world and must not be used after the object
// is destroyed.
Walker AddWalker(TestWorld& tw, Vec3 at) {
    GameObject& o = tw.Create("Walker");
    o.transform().SetPosition(at);
    NavMeshAgent* agent = o.AddComponent<NavMeshAgent>();
    return {&o, agent};
}

TEST(NavMeshAgentTest, ARequestIsPendingUntilTheNextNavigationUpdate) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    Walker w = AddWalker(tw, {-5, 0, 0});
    EXPECT_EQ(w.agent->pathStatus(), NavMeshPathStatus::Complete); // nothing asked yet
    ASSERT_TRUE(w.agent->SetDestination({-5, 0, 6}));
    EXPECT_TRUE(w.agent->pathPending());
    EXPECT_FALSE(w.agent->hasPath());
    // Zero here does not mean arrival: while a request is pending there is no path to measure, so
    // pathPending() has to be asked as well.
    EXPECT_EQ(w.agent->remainingDistance(), 0.0f);
    tw.Frame(); // one fixed step
    EXPECT_FALSE(w.agent->pathPending());
    EXPECT_TRUE(w.agent->hasPath());
    EXPECT_EQ(w.agent->pathStatus(), NavMeshPathStatus::Complete);
    EXPECT_NEAR(w.agent->destination().z, 6, 1e-4f);
}

TEST(NavMeshAgentTest, RemainingDistanceShrinksUntilArrivalWithinTheStoppingDistance) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    Walker w = AddWalker(tw, {-5, 0, 0});
    w.agent->stoppingDistance = 1.0f;
    w.agent->SetDestination({5, 0, 0});
    tw.Frame();
    float last = w.agent->remainingDistance();
    // The straight line from x -5 to x 5 is 10 long, so anything more shows that the path goes
    // round the wall.
    EXPECT_GT(last, 10.0f); // around the wall
    int frames = 0;
    while (w.agent->hasPath() && frames++ < 2000) {
        tw.Frame();
        // The path can end within this frame, so the distance is compared only while there is
        // still one.
        if (!w.agent->hasPath()) break;
        EXPECT_LE(w.agent->remainingDistance(), last + 1e-4f);
        last = w.agent->remainingDistance();
    }
    ASSERT_FALSE(w.agent->hasPath());
    Vec3 end = w.object->transform().position();
    // Uses the walker's own height for the target, so only the distance across the floor counts.
    EXPECT_LE(Distance(end, {5, end.y, 0}), 1.0f + 0.05f);
    EXPECT_GT(Distance(end, {5, end.y, 0}), 0.5f); // it stopped short, as asked
    EXPECT_EQ(w.agent->velocity().Length(), 0.0f);
    EXPECT_EQ(w.agent->remainingDistance(), 0.0f);
    EXPECT_EQ(w.agent->pathStatus(), NavMeshPathStatus::Complete); // kept after arrival
    // An agent that has arrived must stay put and not creep on towards the target.
    tw.Frames(20);
    EXPECT_EQ(Distance(w.object->transform().position(), end), 0.0f);
}

TEST(NavMeshAgentTest, SpeedChangesTakeEffectOnTheNextStep) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    Walker w = AddWalker(tw, {-8, 0, -8});
    // With steps of 0.02 seconds this allows a change of 20 per step, far more than the 3 from
    // speed 1 to 4, so the new speed is reached within one step. Braking is off so that it cannot
    // lower the speed.
    w.agent->acceleration = 1000;
    w.agent->autoBraking = false;
    w.agent->speed = 1;
    w.agent->SetDestination({-8, 0, 8});
    tw.Frames(5);
    EXPECT_NEAR(w.agent->velocity().Length(), 1.0f, 1e-3f);
    w.agent->speed = 4;
    Vec3 before = w.object->transform().position();
    tw.Frame();
    EXPECT_NEAR(w.agent->velocity().Length(), 4.0f, 1e-3f);
    // One frame is one fixed step here: 4 * 0.02 = 0.08 travelled.
    EXPECT_NEAR(Distance(w.object->transform().position(), before), 4.0f * 0.02f, 1e-3f);
}

TEST(NavMeshAgentTest, UnreachableOrOffMeshDestinationsGivePartialPaths) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    navtest::AddBox(tw, "Island", {30, -0.5f, 0}, {6, 1, 6});
    struct Case {
        const char* what;
        Vec3 target;
    };
    for (Case c : {Case{"on an island", {30, 0, 0}}, Case{"off the floor", {14, 0, 3}}, Case{"above it", {0, 6, 8}}}) {
        SCOPED_TRACE(c.what);
        Walker w = AddWalker(tw, {-5, 0, 0});
        w.agent->speed = 8;
        w.agent->acceleration = 40;
        ASSERT_TRUE(w.agent->SetDestination(c.target));
        // The status is known only after the request has been worked on: SetDestination accepts a
        // target that cannot be reached.
        tw.Frame();
        EXPECT_EQ(w.agent->pathStatus(), NavMeshPathStatus::Partial);
        ASSERT_TRUE(w.agent->hasPath());
        tw.FramesUntil([&] { return !w.agent->hasPath(); }, 1500);
        Vec3 end = w.object->transform().position();
        EXPECT_LT(end.x, 10.0f); // at the nearest reachable point, on the floor
        EXPECT_TRUE(w.agent->isOnNavMesh());
        EXPECT_NEAR(w.agent->destination().x, c.target.x, 1e-4f); // still aims at what was asked
        // The walker is removed so that the next case does not share the floor with it.
        tw->Destroy(w.object);
        tw.Frame();
    }
}

TEST(NavMeshAgentTest, ABuiltPathIsFollowedAsGiven) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    Walker w = AddWalker(tw, {-5, 0, 0});
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    // The path is worked out without the agent and handed over complete, which is why nothing is
    // pending after SetPath.
    NavMeshPath path = nav.CalculatePath({-5, 0, 0}, {5, 0, 3});
    ASSERT_TRUE(w.agent->SetPath(path));
    EXPECT_FALSE(w.agent->pathPending());
    EXPECT_TRUE(w.agent->hasPath());
    EXPECT_EQ(w.agent->path().corners.size(), path.corners.size());
    tw.FramesUntil([&] { return !w.agent->hasPath(); }, 2000);
    EXPECT_NEAR(w.object->transform().position().x, 5, 0.05f);
    // An empty path is refused and leaves the status Invalid until ResetPath clears it.
    EXPECT_FALSE(w.agent->SetPath(NavMeshPath{}));
    EXPECT_EQ(w.agent->pathStatus(), NavMeshPathStatus::Invalid);
    w.agent->ResetPath();
    EXPECT_EQ(w.agent->pathStatus(), NavMeshPathStatus::Complete);
}

TEST(NavMeshAgentTest, ADisabledAgentKeepsItsObjectAndAnswersAsDisabled) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    Walker w = AddWalker(tw, {-5, 0, 0});
    w.agent->SetDestination({-5, 0, 8});
    // Lets the walk get under way, so that disabling has a path to drop.
    tw.Frames(10);
    ASSERT_TRUE(w.agent->hasPath());
    w.agent->SetEnabled(false);
    Vec3 at = w.object->transform().position();
    EXPECT_FALSE(w.agent->hasPath());
    EXPECT_FALSE(w.agent->isOnNavMesh());
    EXPECT_FALSE(w.agent->SetDestination({-5, 0, -8}));
    EXPECT_FALSE(w.agent->pathPending());
    EXPECT_FALSE(w.agent->Warp({0, 0, 5}));
    tw.Frames(20);
    EXPECT_EQ(Distance(w.object->transform().position(), at), 0.0f);
    // Moved by hand while disabled, it starts from there when enabled again.
    w.object->transform().SetPosition({-6, 0, 2});
    w.agent->SetEnabled(true);
    EXPECT_TRUE(w.agent->isOnNavMesh());
    // The old walk to z 8 is not taken up again; the agent waits for a new destination.
    EXPECT_FALSE(w.agent->hasPath());
    ASSERT_TRUE(w.agent->SetDestination({-6, 0, 5}));
    // Both conditions are needed: hasPath() is also false while the request is pending, so on its
    // own it would end the wait before the walk began.
    tw.FramesUntil([&] { return !w.agent->pathPending() && !w.agent->hasPath(); }, 600);
    EXPECT_NEAR(w.object->transform().position().z, 5, 0.05f);
    EXPECT_TRUE(tw.Warnings().empty());
}

TEST(NavMeshAgentTest, ScriptsReadItsStateAsReadOnlyFields) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    Walker w = AddWalker(tw, {-5, 0, 0});
    w.agent->SetDestination({-5, 0, 4});
    TypeInfo info;
    TypeBuilder<NavMeshAgent> builder(info);
    // Fills a local TypeInfo straight from Reflect, so the fields are looked up in what the agent
    // declares itself.
    NavMeshAgent::Reflect(builder);
    auto read = [&](const char* name) {
        const FieldInfo* f = info.FindField(name);
        EXPECT_NE(f, nullptr) << name;
        // The names are seen from the data's side: write turns the agent's field into a DataValue,
        // and read takes a DataValue into the agent. EXPECT_NE does not stop the test, hence the
        // check for null.
        return f ? f->write(w.agent).ToText() : std::string();
    };
    EXPECT_EQ(read("pathPending"), "true");
    tw.Frame();
    EXPECT_EQ(read("pathPending"), "false");
    EXPECT_EQ(read("hasPath"), "true");
    // A string value keeps its quotes as text, and the enum is given by name and not by number.
    EXPECT_EQ(read("pathStatus"), "\"Complete\"");
    EXPECT_NE(read("remainingDistance"), "0");
    std::vector<std::string> errors;
    ReadContext ctx(errors);
    // Setting a read-only field returns false and adds one error.
    EXPECT_FALSE(info.FindField("remainingDistance")->read(w.agent, DataValue(3.0), ctx));
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
} // namespace engine
