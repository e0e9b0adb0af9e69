// The keeper in a real physics world: a thing that leaves the house's box comes back to its start
// pose at rest; what stays inside, what is held and what was made after the start are left alone;
// broken bounds and things that start outside are warned about instead of looping.

#include "engine/app/EngineTypes.h"
#include "support/PhysicsTestKit.h"
#include "game/GameTypes.h"
#include "game/interaction/Item.h"
#include "game/interaction/ItemBoundsKeeper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;
using engine::physicstest::Body;
using engine::physicstest::Box;
using engine::physicstest::Floor;
using engine::testing::TestWorld;

constexpr float kTolerance = 1e-4f;

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A floor and a 10 x 4 x 10 house box around the origin.
struct KeeperWorld {
    KeeperWorld() {
        // Copies take only registered components along.
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        Floor(tw);
    }

    // A 0.4 m box with a body, resting on the floor at (x, z), turned `yaw` degrees.
    GameObject& Thing(const std::string& name, const std::string& tag, float x, float z, float yaw = 0) {
        GameObject& o = Box(tw, name, {x, 0.2f, z}, {0.4f, 0.4f, 0.4f});
        o.SetTag(tag);
        o.transform().SetRotation(Quat::Euler({0, yaw, 0}));
        Body(o);
        if (tag == "Item") o.AddComponent<Item>();
        return o;
    }

    ItemBoundsKeeper& Keeper(Vec3 size = {10, 4, 10}) {
        GameObject& o = tw.Create("Item Bounds Keeper", nullptr, false);
        ItemBoundsKeeper* keeper = o.AddComponent<ItemBoundsKeeper>();
        keeper->size = size;
        o.SetActive(true);
        tw.Frame(); // its start takes the start poses
        return *keeper;
    }

    TestWorld tw;
};

TEST(ItemBoundsKeeper, ContainsIsTheBoxAroundTheCentreEdgesIncluded) {
    struct Case {
        Vec3 point;
        bool inside;
    };
    const Case cases[] = {
        {{1, 2, 3}, true},     {{6, 2, 3}, true},       {{-4, 0, 8}, true},     {{6.01f, 2, 3}, false},
        {{1, 4.1f, 3}, false}, {{1, -0.01f, 3}, false}, {{1, 2, -2.1f}, false}, {{1, 2, 8.01f}, false},
    };
    TestWorld tw;
    ItemBoundsKeeper* keeper = tw.Create("Keeper").AddComponent<ItemBoundsKeeper>();
    keeper->center = {1, 2, 3};
    keeper->size = {10, 4, 10};
    for (const Case& c : cases)
        EXPECT_EQ(keeper->Contains(c.point), c.inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

// Items and bombs are kept; any other body is not.
TEST(ItemBoundsKeeper, ThingThatLeavesIsPutBackAtItsStartPoseAtRest) {
    struct Case {
        std::string tag;
        bool putBack;
    };
    for (const Case& c : {Case{"Item", true}, Case{"Bomb", true}, Case{"Untagged", false}}) {
        SCOPED_TRACE(c.tag);
        KeeperWorld w;
        GameObject& thing = w.Thing("Thing", c.tag, 2, -1, 30);
        Vec3 start = thing.transform().position();
        Quat startRotation = thing.transform().rotation();
        ItemBoundsKeeper& keeper = w.Keeper();
        EXPECT_EQ(keeper.TrackedCount(), c.putBack ? 1 : 0);

        // Knocked through the wall: out of the box, spinning.
        Rigidbody& body = *thing.GetComponent<Rigidbody>();
        thing.transform().SetPositionAndRotation({7, 1, -1}, Quat::Euler({40, 0, 10}));
        body.velocity = {30, 0, 0};
        body.angularVelocity = {0, 5, 0};
        w.tw.Frame();

        if (c.putBack) {
            ExpectNear(thing.transform().position(), start, 0.01f);
            Quat q = thing.transform().rotation();
            EXPECT_NEAR(
                std::abs(q.x * startRotation.x + q.y * startRotation.y + q.z * startRotation.z + q.w * startRotation.w),
                1, 1e-3);
            ExpectNear(body.velocity, {0, 0, 0}, 0.05f);
            ExpectNear(body.angularVelocity, {0, 0, 0}, 0.05f);
            EXPECT_EQ(keeper.ReturnedCount(), 1);
            EXPECT_TRUE(w.tw.log().Contains("'Thing' left the house"));
        } else {
            EXPECT_GT(thing.transform().position().x, 7);
            EXPECT_EQ(keeper.ReturnedCount(), 0);
        }
    }
}

TEST(ItemBoundsKeeper, FallingThroughTheFloorComesBackAndSettles) {
    KeeperWorld w;
    GameObject& item = w.Thing("Vase", "Item", 0, 0);
    ItemBoundsKeeper& keeper = w.Keeper();
    // Below the floor, falling: out of the box within a second.
    item.transform().SetPosition({0, -1.3f, 0});
    item.GetComponent<Rigidbody>()->velocity = {0, -10, 0};
    w.tw.Frames(50);
    EXPECT_EQ(keeper.ReturnedCount(), 1);
    ExpectNear(item.transform().position(), {0, 0.2f, 0}, 0.02f);
}

TEST(ItemBoundsKeeper, ThingInsideIsLeftWhereThePhysicsPutIt) {
    KeeperWorld w;
    GameObject& item = w.Thing("Ball", "Item", 0, 0);
    ItemBoundsKeeper& keeper = w.Keeper();
    // Moved within the house: stays where it went.
    item.transform().SetPosition({4, 0.2f, -4});
    w.tw.Frames(10);
    ExpectNear(item.transform().position(), {4, 0.2f, -4}, 0.02f);
    EXPECT_EQ(keeper.ReturnedCount(), 0);
}

TEST(ItemBoundsKeeper, HeldThingGoesWithTheHandEvenOutside) {
    KeeperWorld w;
    GameObject& hand = w.tw.Create("Hand");
    hand.transform().SetPosition({0, 1, 0});
    GameObject& item = w.Thing("Book", "Item", 1, 1);
    ItemBoundsKeeper& keeper = w.Keeper();
    // Picked as the scanner does: into the hand, kinematic, marked held.
    item.transform().SetParent(&hand.transform());
    item.transform().SetLocalPosition({});
    item.GetComponent<Rigidbody>()->isKinematic = true;
    item.GetComponent<Item>()->SetHeldState(true);
    hand.transform().SetPosition({12, 1, 0});
    w.tw.Frames(3);
    EXPECT_EQ(item.transform().parent(), &hand.transform());
    ExpectNear(item.transform().position(), {12, 1, 0});
    EXPECT_EQ(keeper.ReturnedCount(), 0);
}

// A copy made after the start (a rack copy) has no start pose of its own: it is left alone, and
// the original it was copied from keeps its own start.
TEST(ItemBoundsKeeper, CopyMadeAfterTheStartIsLeftAlone) {
    KeeperWorld w;
    GameObject& original = w.Thing("Vase", "Item", -2, 2);
    ItemBoundsKeeper& keeper = w.Keeper();
    GameObject* copy = w.tw->Instantiate(original, Vec3{0, -5, 0}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetComponent<Rigidbody>(), nullptr);
    copy->GetComponent<Rigidbody>()->useGravity = false;
    w.tw.Frames(3);
    EXPECT_EQ(keeper.TrackedCount(), 1);
    EXPECT_EQ(keeper.ReturnedCount(), 0);
    ExpectNear(copy->transform().position(), {0, -5, 0}, 0.01f);
    ExpectNear(original.transform().position(), {-2, 0.2f, 2}, 0.02f);
}

TEST(ItemBoundsKeeper, DestroyedThingIsDroppedQuietly) {
    KeeperWorld w;
    GameObject& item = w.Thing("Plate", "Item", 0, 0);
    w.Thing("Pot", "Item", 1, 0);
    ItemBoundsKeeper& keeper = w.Keeper();
    ASSERT_EQ(keeper.TrackedCount(), 2);
    w.tw->Destroy(&item);
    w.tw.Frames(2);
    EXPECT_EQ(keeper.TrackedCount(), 1);
    EXPECT_TRUE(w.tw.Warnings().empty());
}

TEST(ItemBoundsKeeper, BadBoundsOrAThingStartingOutsideAreWarnedAbout) {
    {
        KeeperWorld w;
        GameObject& item = w.Thing("Vase", "Item", 0, 0);
        ItemBoundsKeeper& keeper = w.Keeper({10, 0, 10});
        EXPECT_EQ(keeper.TrackedCount(), 0);
        ASSERT_EQ(w.tw.Warnings().size(), 1u);
        EXPECT_NE(w.tw.Warnings()[0].find("not positive"), std::string::npos);
        item.transform().SetPosition({50, 0.2f, 0});
        w.tw.Frame();
        EXPECT_GT(item.transform().position().x, 49);
    }
    {
        // Put back where it starts, it would be put back again every step.
        KeeperWorld w;
        w.Thing("Vase", "Item", 0, 0);
        GameObject& far = w.Thing("Far Ball", "Item", 15, 0);
        ItemBoundsKeeper& keeper = w.Keeper();
        EXPECT_EQ(keeper.TrackedCount(), 1);
        ASSERT_EQ(w.tw.Warnings().size(), 1u);
        EXPECT_NE(w.tw.Warnings()[0].find("'Far Ball' starts outside"), std::string::npos);
        w.tw.Frames(3);
        ExpectNear(far.transform().position(), {15, 0.2f, 0}, 0.02f);
        EXPECT_EQ(keeper.ReturnedCount(), 0);
    }
}

} // namespace
} // namespace zorvik
