// Ray casts, ray cast all, sphere casts and overlap spheres: what they hit, the layer and trigger
// filters, the edges of their reach, and what they never see.

#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::physicstest {
namespace {

// Puts a few boxes, capsules and meshes into a fresh world and compares what the physics queries
// report with distances worked out by hand. Many queries run with no frame first, because new,
// disabled, inactive and destroyed colliders must count at once; a moved transform needs a step or
// SyncTransforms. The overload of Names for ray hits sorts its own copy by distance, so those
// tests don't depend on the order in which RaycastAll returns hits.
std::vector<std::string> Names(std::vector<RaycastHit> hits) {
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    std::vector<std::string> out;
    for (const RaycastHit& h : hits) out.push_back(h.collider->gameObject().name());
    return out;
}

// Keeps the order it is given, unlike the overload above, because the overlap test checks that
// order.
std::vector<std::string> Names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> out;
    for (const Collider* c : colliders) out.push_back(c->gameObject().name());
    return out;
}

// Along +Z from the origin: a trigger volume at 3, a wall at 5 (layer 8), a crate with a body at 10.
struct Corridor {
    // Each box reaches half its depth towards the origin, so the near faces a ray along +Z meets
    // are at 2.5 (zone), 4.9 (wall) and 9.5 (crate).
    explicit Corridor(TestWorld& tw) {
        GameObject& zone = Box(tw, "Zone", {0, 0, 3}, {2, 2, 1});
        zone.GetComponent<BoxCollider>()->isTrigger = true;
        GameObject& wall = Box(tw, "Wall", {0, 0, 5}, {4, 4, 0.2f});
        wall.SetLayer(8);
        GameObject& crate = Box(tw, "Crate", {0, 0, 10});
        crateBody = &Body(crate, 1, false);
    }
    Rigidbody* crateBody;
};

TEST(PhysicsQueriesTest, RaycastFindsTheNearestAndFillsTheHit) {
    TestWorld tw;
    Corridor corridor(tw);
    PhysicsWorld& physics = Physics(tw);
    // The direction has length 2, yet the distance is 2.5 and not 1.25: a hit is measured in world
    // units, whatever the length of the direction.
    auto hit = physics.Raycast({0, 0, 0}, {0, 0, 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Zone") << "triggers are hit unless asked otherwise";
    EXPECT_NEAR(hit->distance, 2.5f, 1e-4f);

    hit = physics.Raycast({0, 0, 0}, {0, 0, 1}, PhysicsWorld::kInfinity, PhysicsWorld::kAllLayers,
                          QueryTriggerInteraction::Ignore);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Wall");
    EXPECT_NEAR(hit->distance, 4.9f, 1e-4f);
    EXPECT_NEAR(hit->point.z, 4.9f, 1e-4f);
    EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
    // The wall has no body, so the hit's rigidbody is null and its transform is the collider's
    // own; a hit on the crate below gives the body and its transform.
    EXPECT_EQ(hit->rigidbody, nullptr);
    EXPECT_EQ(hit->transform, &hit->collider->transform());

    // Changes this world's default for queries that don't say how to treat triggers; an explicit
    // Collide in the call below still overrides it.
    physics.SetQueriesHitTriggers(false);
    EXPECT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1})->collider->gameObject().name(), "Wall");
    EXPECT_EQ(physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, PhysicsWorld::kAllLayers, QueryTriggerInteraction::Collide)
                  ->collider->gameObject()
                  .name(),
              "Zone");
    physics.SetQueriesHitTriggers(true);

    hit = physics.Raycast({0, 0, 6}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->rigidbody, corridor.crateBody);
    EXPECT_EQ(hit->transform, &corridor.crateBody->transform());
}

TEST(PhysicsQueriesTest, RaycastAllSeesBehindWallsAndIntoVolumes) {
    TestWorld tw;
    Corridor corridor(tw);
    PhysicsWorld& physics = Physics(tw);
    using Hits = std::vector<std::string>;
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 20)), (Hits{"Zone", "Wall", "Crate"}));
    EXPECT_EQ(
        Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 20, PhysicsWorld::kAllLayers, QueryTriggerInteraction::Ignore)),
        (Hits{"Wall", "Crate"}));
    // Layers are a bit mask: ~(1u << 8) clears only the wall's bit, 1u << 8 keeps only it.
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 20, ~(1u << 8))), (Hits{"Zone", "Crate"}));
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 20, 1u << 8)), (Hits{"Wall"}));
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 4.89f)), (Hits{"Zone"})) << "short of the wall";
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 4.91f)), (Hits{"Zone", "Wall"}));
    EXPECT_TRUE(physics.RaycastAll({0, 0, 0}, {0, 0, -1}, 20).empty());
    EXPECT_TRUE(physics.RaycastAll({0, 0, 0}, {0, 0, 0}, 20).empty()) << "no direction, no hits";
}

TEST(PhysicsQueriesTest, WhatIsOffOrInsideTheRayIsNotHit) {
    TestWorld tw;
    Corridor corridor(tw);
    PhysicsWorld& physics = Physics(tw);
    GameObject* wall = tw->Find("Wall");
    GameObject* crate = tw->Find("Crate");
    // A disabled collider and an inactive object both drop out at once, with no frame or sync
    // before the ray.
    wall->GetComponent<Collider>()->SetEnabled(false);
    crate->SetActive(false);
    using Hits = std::vector<std::string>;
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {0, 0, 1}, 20)), (Hits{"Zone"}));
    wall->GetComponent<Collider>()->SetEnabled(true);
    // z = 3 is the middle of the zone, 2.5 to 3.5, and a ray doesn't report what it starts in; the
    // crate is still inactive, which leaves the wall.
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 3}, {0, 0, 1}, 20)), (Hits{"Wall"})) << "it starts inside the zone";
    // The ground check of a player: from inside its own capsule, down past its feet.
    GameObject& player = tw.Create("Player");
    player.transform().SetPosition({20, 1, 0});
    player.AddComponent<CapsuleCollider>();
    Body(player);
    Box(tw, "Ground", {20, -0.5f, 0}, {4, 1, 4});
    // The ground's top is at y = 0, half a unit below the start: a reach of 0.75 gets there, one
    // of 0.49 stops at y = 0.01.
    auto ground = physics.Raycast({20, 0.5f, 0}, {0, -1, 0}, 0.75f);
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->collider->gameObject().name(), "Ground");
    EXPECT_FALSE(physics.Raycast({20, 0.5f, 0}, {0, -1, 0}, 0.49f)) << "only the capsule, which it starts in";
}

TEST(PhysicsQueriesTest, QueriesSeeMovesAfterTheStepOrASync) {
    TestWorld tw;
    GameObject& wall = Box(tw, "Wall", {0, 0, 5});
    PhysicsWorld& physics = Physics(tw);
    EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1})) << "a new collider is there at once";
    // Moving the transform alone leaves the collider where the queries last saw it, so the ray
    // still hits until SyncTransforms or a frame carries the move over.
    wall.transform().SetPosition({10, 0, 5});
    EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1})) << "a move shows after the step";
    physics.SyncTransforms();
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
    wall.transform().SetPosition({0, 0, 5});
    tw.Frame();
    EXPECT_TRUE(physics.Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST(PhysicsQueriesTest, SphereCastReachesItsLengthPlusItsRadius) {
    // The enemy's door probe: radius 0.4 over 1.35 units, so a face 1.75 away is just reached.
    struct Case {
        float faceDistance;
        bool hit;
    };
    const Case cases[] = {{1.0f, true}, {1.74f, true}, {1.76f, false}, {3.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faceDistance);
        TestWorld tw;
        Box(tw, "Door", {0, 0, c.faceDistance + 0.1f}, {2, 2, 0.2f});
        auto hit = Physics(tw).SphereCast({0, 0, 0}, 0.4f, {0, 0, 1}, 1.35f);
        ASSERT_EQ(hit.has_value(), c.hit);
        if (!hit) continue;
        // The distance is how far the sphere's centre travels, while the point lies on the door:
        // for a face at 1.74 the travel is 1.34, within 1.35, but 1.76 would need 1.36.
        EXPECT_NEAR(hit->distance, c.faceDistance - 0.4f, 2e-3f);
        EXPECT_NEAR(hit->point.z, c.faceDistance, 2e-3f);
        EXPECT_NEAR(hit->normal.z, -1, 1e-3f);
    }
}

TEST(PhysicsQueriesTest, SphereCastPassesOverWhatItStartsIn) {
    TestWorld tw;
    GameObject& enemy = tw.Create("Enemy");
    enemy.transform().SetPosition({0, 1, 0});
    enemy.AddComponent<CapsuleCollider>();
    Body(enemy).isKinematic = true;
    Box(tw, "Door", {0, 1, 1.5f}, {2, 2, 0.2f});
    // The sphere starts inside the enemy's capsule, which is passed over. The door's near face is
    // at 1.4, so the centre travels 1.0 to touch it.
    auto hit = Physics(tw).SphereCast({0, 1.2f, 0}, 0.4f, {0, 0, 1}, 1.35f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Door");
    EXPECT_FALSE(Physics(tw).SphereCast({0, 1.2f, 0}, 0.4f, {0, 0, 1}, 1.35f, ~1u)) << "the door's layer masked out";
}

TEST(PhysicsQueriesTest, OverlapSphereTakesWhatReachesIntoIt) {
    // The bomb's blast: radius 0.6 round the blast point; a box face at distance d.
    struct Case {
        float faceDistance;
        bool inside;
    };
    const Case cases[] = {{0.0f, true}, {0.59f, true}, {0.61f, false}, {2.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faceDistance);
        TestWorld tw;
        GameObject& item = Box(tw, "Item", {c.faceDistance + 0.5f, 0, 0});
        Body(item, 1, false);
        EXPECT_EQ(Physics(tw).OverlapSphere({0, 0, 0}, 0.6f).size(), c.inside ? 1u : 0u);
    }
}

TEST(PhysicsQueriesTest, OverlapSphereListsEachColliderOnceInCreationOrder) {
    TestWorld tw;
    GameObject& bench = tw.Create("Bench");
    // The body sits on the parent and the two boxes on its children; both are listed, so the query
    // returns colliders and not bodies.
    Body(bench, 1, false);
    Box(tw, "Left", {-0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, &bench);
    Box(tw, "Right", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, &bench);
    GameObject& zone = Box(tw, "Zone", {0, 0, 0}, {3, 3, 3});
    zone.GetComponent<BoxCollider>()->isTrigger = true;
    Box(tw, "Far", {0, 0, 9});
    using Found = std::vector<std::string>;
    EXPECT_EQ(Names(Physics(tw).OverlapSphere({0, 0, 0}, 0.6f)), (Found{"Left", "Right", "Zone"}));
    EXPECT_EQ(
        Names(Physics(tw).OverlapSphere({0, 0, 0}, 0.6f, PhysicsWorld::kAllLayers, QueryTriggerInteraction::Ignore)),
        (Found{"Left", "Right"}));
    // No frame follows, so a destroyed object must leave the queries as soon as Destroy is called.
    tw->Destroy(tw->Find("Left"));
    EXPECT_EQ(Names(Physics(tw).OverlapSphere({0, 0, 0}, 0.6f)), (Found{"Right", "Zone"}))
        << "doomed colliders are gone";
}

TEST(PhysicsQueriesTest, MeshCollidersComeFromObjFiles) {
    TestWorld tw;
    MemoryAssets& assets = UseMemoryAssets(tw.world());
    // A 10 x 10 floor quad at y = 0 and a ramp rising to y = 2 at x = 10.
    assets.files["meshes/floor.obj"] = "# floor\nv -5 0 -5\nv 5 0 -5\nv 5 0 5\nv -5 0 5\nf 1 4 3 2\n";
    assets.files["meshes/ramp.obj"] = "v 5 0 -5\nv 15 2 -5\nv 15 2 5\nv 5 0 5\nf 1 4 3\nf 1 3 2\n";
    GameObject& floor = tw.Create("Floor");
    floor.AddComponent<MeshCollider>()->mesh = "meshes/floor.obj";
    GameObject& ramp = tw.Create("Ramp");
    ramp.AddComponent<MeshCollider>()->mesh = "meshes/ramp.obj";
    GameObject& broken = tw.Create("Broken");
    broken.AddComponent<MeshCollider>()->mesh = "meshes/missing.obj";

    auto hit = Physics(tw).Raycast({0, 3, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Floor");
    EXPECT_NEAR(hit->distance, 3, 1e-4f);
    hit = Physics(tw).Raycast({10, 3, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    // The ramp climbs from y = 0 at x = 5 to y = 2 at x = 15, so halfway, at x = 10, it is at 1;
    // doubling the height scale below puts that point at 2.
    EXPECT_NEAR(hit->point.y, 1, 1e-4f);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "meshes/missing.obj"));

    ramp.transform().SetLocalScale({1, 2, 1});
    tw.Frame();
    EXPECT_NEAR(Physics(tw).Raycast({10, 5, 0}, {0, -1, 0})->point.y, 2, 1e-4f) << "scaled";

    GameObject& crate = Box(tw, "Crate", {0, 2, 0});
    Body(crate);
    tw.Frames(100);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.03f) << "it rests on the mesh";
}

} // namespace
} // namespace engine::physicstest
