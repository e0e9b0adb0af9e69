// A body that has fallen asleep on the floor still notices every change made to it or around it:
// the physics step takes shortcuts while everything sleeps, and these must never hide a change.
#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

namespace engine::physicstest {
namespace {

// A box asleep on the floor inside a trigger zone, everything listening.
struct SleepingScene {
    // Declared first, so it is built before the constructor body runs. The pointers below refer to
    // objects inside this world and are valid no longer than the scene.
    TestWorld tw;
    // Also the way back to the floor object, which a test reaches through the journal's
    // gameObject().
    Journal* floorJournal;
    GameObject* item;
    Rigidbody* rb;
    Journal* itemJournal;
    BoxCollider* itemCollider;
    GameObject* zone;
    BoxCollider* zoneCollider;
    Journal* zoneJournal;

    // The item starts just above its resting height and settles quickly. The wait has to be an
    // EXPECT, since GoogleTest's fatal checks cannot be used in a constructor. Three more frames
    // follow, so tests begin in a world that is already at rest.
    SleepingScene() {
        floorJournal = &Listen(Floor(tw));
        item = &Box(tw, "Item", {0, 0.502f, 0});
        rb = &Body(*item);
        itemJournal = &Listen(*item);
        itemCollider = item->GetComponent<BoxCollider>();
        zone = &tw.Create("Zone");
        zone->transform().SetPosition({0, 0.5f, 0});
        zoneCollider = zone->AddComponent<BoxCollider>();
        zoneCollider->size = {3, 3, 3};
        zoneCollider->isTrigger = true;
        zoneJournal = &Listen(*zone);
        EXPECT_GT(tw.FramesUntil([&] { return rb->IsSleeping(); }, 400), 0);
        tw.Frames(3);
    }
};

} // namespace

TEST(SleepingBodyTest, ColliderSizeAndCentreChangesAreSeen) {
    SleepingScene s;
    float height = s.itemCollider->bounds().extents.y;
    s.itemCollider->size = {2, 2, 2};
    s.tw.Frames(2);
    EXPECT_GT(s.itemCollider->bounds().extents.y, height * 1.5f);

    // Read again here because the grown box may have moved. Raising the collider's centre by 1
    // must lift the bounds by more than 0.5.
    Vec3 centre = s.itemCollider->bounds().center;
    s.itemCollider->center = {0, 1, 0};
    s.tw.Frames(1);
    EXPECT_GT(s.itemCollider->bounds().center.y, centre.y + 0.5f);
}

TEST(SleepingBodyTest, AShrunkTriggerZoneReportsTheExit) {
    SleepingScene s;
    // Compared with a count taken beforehand, so exits from the setup would not matter. The zone's
    // transform stays put; its collider alone shrinks and shifts 10 units away.
    int exits = s.zoneJournal->Count("TriggerExit");
    s.zoneCollider->size = {0.1f, 0.1f, 0.1f};
    s.zoneCollider->center = {10, 0, 0};
    s.tw.Frames(3);
    EXPECT_EQ(s.zoneJournal->Count("TriggerExit"), exits + 1);
}

TEST(SleepingBodyTest, AForceWakesIt) {
    SleepingScene s;
    s.rb->useGravity = false;
    s.tw.Frames(1);
    // On mass 1 one step gives 100 * 0.02 = 2 units/s, about 0.2 units over five frames. From 0.5
    // that clears the limit of 0.6, and a body still asleep would not.
    s.rb->AddForce({0, 100, 0});
    s.tw.Frames(5);
    EXPECT_GT(s.item->transform().position().y, 0.6f);
}

TEST(SleepingBodyTest, TurningKinematicWakesIt) {
    SleepingScene s;
    s.rb->isKinematic = true;
    s.tw.Frames(2);
    EXPECT_FALSE(s.rb->IsSleeping());
}

TEST(SleepingBodyTest, ItFallsWhenTheFloorGoes) {
    SleepingScene s;
    // Nothing touches the item itself. It has to wake because its support is gone, and then fall
    // more than 0.5 in 20 frames.
    s.floorJournal->gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
    s.tw.Frames(20);
    EXPECT_LT(s.item->transform().position().y, 0.0f);
}

TEST(SleepingBodyTest, ChangedGravityWakesItAndEndsTheContact) {
    SleepingScene s;
    // Gravity now points up, so the woken item leaves the floor, and that contact must end with
    // exactly one exit.
    s.tw.world().GetSubsystem<PhysicsWorld>()->SetGravity({0, 9.81f, 0});
    s.tw.Frames(20);
    EXPECT_GT(s.item->transform().position().y, 0.7f);
    EXPECT_EQ(s.itemJournal->Count("CollisionExit"), 1);
}

TEST(SleepingBodyTest, AFreezeSetWhileAsleepHolds) {
    SleepingScene s;
    s.rb->freezePositionY = true;
    s.rb->useGravity = false;
    s.tw.Frames(1);
    // Writing the velocity wakes the body. Unfrozen, it would rise 3 * 0.02 * 5 = 0.3 to about
    // 0.8; staying below 0.6 shows that the freeze set during sleep was kept.
    s.rb->velocity = {0, 3, 0};
    s.tw.Frames(5);
    EXPECT_LT(s.item->transform().position().y, 0.6f);
}

} // namespace engine::physicstest
