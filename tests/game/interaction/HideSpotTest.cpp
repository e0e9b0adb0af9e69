// Hiding spots: the search point the enemy walks to, and the trigger volume that tells the
// player's scanner which spot is near.

#include "game/interaction/HideSpot.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/PlayerDetection.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::testing::TestWorld;

// Checks each axis on its own within 1e-4, so a failure shows which component is off; `what` tells
// apart the calls made within one test.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// A 2x2x2 trigger volume at `position`.
HideSpot& SpotAt(TestWorld& tw, const std::string& name, Vec3 position) {
    GameObject& o = tw.Create(name);
    o.transform().SetPosition(position);
    auto* volume = o.AddComponent<engine::BoxCollider>();
    // The size is a full extent, so the volume reaches one unit each way: a spot at {0, 1, 0}
    // covers x from -1 to 1. The positions in the tests below rely on this.
    volume->size = {2, 2, 2};
    volume->isTrigger = true;
    return *o.AddComponent<HideSpot>();
}

// A floating body with its collider on a child, as the player's capsule sits under its root.
struct Player {
    GameObject* root = nullptr;
    PlayerDetection* pd = nullptr;
    PlayerRootMarker* marker = nullptr;

    // The collider sits on the child while the detection and the marker sit on the root, so a spot
    // has to get from the touching collider to the root's marker. Without the marker the detection
    // is still there, but `marker` stays null and nothing leads to it.
    Player(TestWorld& tw, Vec3 at, bool withMarker = true) {
        root = &tw.Create("Player");
        root->transform().SetPosition(at);
        auto* body = root->AddComponent<engine::Rigidbody>();
        // These worlds have no floor, so gravity would pull the player out of the volume between
        // the checks.
        body->useGravity = false;
        GameObject& capsule = tw.Create("Capsule", root);
        capsule.AddComponent<engine::SphereCollider>()->radius = 0.3f;
        pd = root->AddComponent<PlayerDetection>();
        if (withMarker) {
            marker = root->AddComponent<PlayerRootMarker>();
            marker->playerDetection = pd;
        }
    }
    // Sets the position directly. Triggers are noticed by physics steps, so the tests run two
    // frames before they read the near spot.
    void MoveTo(Vec3 at) { root->transform().SetPosition(at); }
};

TEST(HideSpotTest, SearchPositionIsTheSearchPointElseTheSpot) {
    TestWorld tw;
    HideSpot& spot = SpotAt(tw, "Wardrobe", {3, 0, 4});
    ExpectNear(spot.GetSearchPosition(), {3, 0, 4}, "no search point");
    GameObject& point = tw.Create("SearchPoint", &spot.gameObject());
    // The offset is local to the spot: 4 - 1.5 gives the expected world z of 2.5.
    point.transform().SetLocalPosition({0, 0, -1.5f});
    spot.hexmoraSearchPoint = &point.transform();
    ExpectNear(spot.GetSearchPosition(), {3, 0, 2.5f}, "search point");
    // The test leaves `hexmoraSearchPoint` as it was, so the spot itself must notice that its
    // target is gone and fall back to its own position.
    tw->Destroy(&point);
    tw.Frame();
    ExpectNear(spot.GetSearchPosition(), {3, 0, 4}, "search point removed");
}

TEST(HideSpotTest, HideAndExitPointsFallBackToTheSpot) {
    TestWorld tw;
    HideSpot& spot = SpotAt(tw, "Wardrobe", {3, 0, 4});
    // Addresses are compared, not positions: the fallback has to be the spot's own transform.
    EXPECT_EQ(&spot.HideTransform(), &spot.transform());
    EXPECT_EQ(&spot.ExitTransform(), &spot.transform());
    GameObject& in = tw.Create("In");
    GameObject& out = tw.Create("Out");
    spot.hidePoint = &in.transform();
    spot.exitPoint = &out.transform();
    EXPECT_EQ(&spot.HideTransform(), &in.transform());
    EXPECT_EQ(&spot.ExitTransform(), &out.transform());
}

TEST(HideSpotTest, EnteringAndLeavingTheVolumeSetsAndClearsTheNearSpot) {
    TestWorld tw;
    HideSpot& spot = SpotAt(tw, "Wardrobe", {0, 1, 0});
    Player player(tw, {6, 1, 0});
    tw.Frames(2);
    EXPECT_EQ(player.pd->NearbyHideSpot(), nullptr);
    player.MoveTo({0.5f, 1, 0});
    tw.Frames(2);
    EXPECT_EQ(player.pd->NearbyHideSpot(), &spot);
    player.MoveTo({6, 1, 0});
    tw.Frames(2);
    EXPECT_EQ(player.pd->NearbyHideSpot(), nullptr);
}

TEST(HideSpotTest, LeavingAnotherSpotsVolumeKeepsTheRememberedSpot) {
    TestWorld tw;
    HideSpot& first = SpotAt(tw, "First", {0, 1, 0});
    // The first volume covers x from -1 to 1 and this one from 0.5 to 2.5. A player of radius 0.3
    // at -0.5 reaches only to -0.2, so it touches the first alone; at 0.8 its centre is inside
    // both.
    HideSpot& second = SpotAt(tw, "Second", {1.5f, 1, 0});
    Player player(tw, {-0.5f, 1, 0});
    tw.Frames(2);
    ASSERT_EQ(player.pd->NearbyHideSpot(), &first);
    player.MoveTo({0.8f, 1, 0}); // inside both; the second was entered last
    tw.Frames(2);
    ASSERT_EQ(player.pd->NearbyHideSpot(), &second);
    player.MoveTo({-0.5f, 1, 0}); // out of the second only
    tw.Frames(2);
    // The player still stands in the first volume, but it never left that one, so there is no new
    // enter to bring the first spot back.
    EXPECT_EQ(player.pd->NearbyHideSpot(), nullptr) << "the remembered spot was left";

    player.MoveTo({0.8f, 1, 0});
    tw.Frames(2);
    // Set by hand while the player is in both volumes. The exit from the second must compare the
    // remembered spot with itself before it clears anything.
    player.pd->SetNearbyHideSpot(&first); // the scanner remembers the other one
    player.MoveTo({-0.5f, 1, 0});
    tw.Frames(2);
    EXPECT_EQ(player.pd->NearbyHideSpot(), &first) << "leaving the second keeps the first";
}

TEST(HideSpotTest, CollidersWithoutAPlayerMarkerAreIgnored) {
    TestWorld tw;
    SpotAt(tw, "Wardrobe", {0, 1, 0});
    // Created inside the volume, so the overlap exists from the first step and the missing marker
    // is what keeps the spot from being recorded.
    Player unmarked(tw, {0, 1, 0}, /*withMarker=*/false);
    tw.Frames(2);
    EXPECT_EQ(unmarked.pd->NearbyHideSpot(), nullptr);

    Player marked(tw, {6, 1, 0});
    // Covers the other way to have no detection: the marker is found, but its reference is null.
    marked.marker->playerDetection = nullptr; // a marker that points nowhere
    marked.MoveTo({0, 1, 0});
    tw.Frames(2);
    EXPECT_EQ(marked.pd->NearbyHideSpot(), nullptr);
}

} // namespace
} // namespace zorvik
