// Trigger callbacks: a trigger volume meets anything with a body (kinematic counts), both sides
// hear, a trigger never blocks, and a trigger on a body neither makes the body a ghost nor meets
// the body's own colliders.

#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::physicstest {
namespace {

using Lines = std::vector<std::string>;

// A Box whose collider is turned into a trigger. It has no body of its own, so it is static unless
// it is placed under a parent that carries one.
GameObject& Volume(TestWorld& tw, std::string name, Vec3 position, Vec3 size, GameObject* parent = nullptr) {
    GameObject& v = Box(tw, std::move(name), position, size, parent);
    v.GetComponent<BoxCollider>()->isTrigger = true;
    return v;
}

// Records the callbacks of both objects in one shared list, step by step, which checks their order
// too: the zone hears before the mover. Enter comes at x = -1.1, stay up to 1.15 and exit at 1.4.
TEST(TriggerEventsTest, AKinematicBodyPassingThroughAStaticVolume) {
    TestWorld tw;
    Lines lines;
    Listen(Volume(tw, "Zone", {0, 1, 0}, {2, 2, 2}), &lines);
    // Starting at -3.1 in steps of 0.25 keeps every position at least 0.1 away from the touching
    // points at -1.25 and 1.25, so rounding cannot decide a case.
    GameObject& mover = Box(tw, "Mover", {-3.1f, 1, 0}, {0.5f, 0.5f, 0.5f});
    Body(mover).isKinematic = true;
    Listen(mover, &lines);

    std::vector<Lines> perStep;
    for (int i = 0; i < 30; ++i) {
        mover.transform().Translate({0.25f, 0, 0});
        // Emptied before the frame, so the copy saved after it holds the callbacks of that one
        // step.
        lines.clear();
        tw.Frame();
        perStep.push_back(lines);
    }
    // Mover spans x +- 0.25, the zone x +- 1: overlapping while -1.25 < x < 1.25.
    for (size_t i = 0; i < perStep.size(); ++i) {
        float x = -3.1f + 0.25f * static_cast<float>(i + 1);
        SCOPED_TRACE(::testing::Message() << "mover at " << x);
        auto overlaps = [](float at) { return at > -1.25f && at < 1.25f; };
        bool inside = overlaps(x);
        // The first step has no predecessor, and the mover starts outside, so false is right for
        // it.
        bool wasInside = i > 0 && overlaps(x - 0.25f);
        Lines expected;
        if (inside && !wasInside) expected = {"Zone.TriggerEnter Mover", "Mover.TriggerEnter Zone"};
        else if (inside) expected = {"Zone.TriggerStay Mover", "Mover.TriggerStay Zone"};
        else if (wasInside) expected = {"Zone.TriggerExit Mover", "Mover.TriggerExit Zone"};
        EXPECT_EQ(perStep[i], expected);
    }
}

// The zone spans y from 1.5 to 2.5. The item falls through it and comes to rest with its top at 1,
// clear below it, which accounts for the one exit. A blocking volume would have held it at 3.
TEST(TriggerEventsTest, ADynamicBodyFallsThroughAVolumeOntoTheFloor) {
    TestWorld tw;
    Floor(tw);
    Journal& zone = Listen(Volume(tw, "Zone", {0, 2, 0}, {3, 1, 3}));
    GameObject& item = Box(tw, "Item", {0, 4, 0});
    Body(item);
    Journal& j = Listen(item);
    tw.Frames(120);
    EXPECT_EQ(zone.Count("TriggerEnter"), 1);
    EXPECT_EQ(zone.Count("TriggerExit"), 1);
    EXPECT_EQ(j.Count("TriggerEnter"), 1);
    EXPECT_EQ(j.Count("CollisionEnter"), 1) << "it landed on the floor, not on the volume";
    EXPECT_NEAR(item.transform().position().y, 0.5f, 0.02f);
}

// All three shapes overlap, two triggers and a solid pillar, yet none has a body. Overlap alone is
// therefore not enough to raise an event.
TEST(TriggerEventsTest, VolumesWithoutABodyOnEitherSideNeverMeet) {
    TestWorld tw;
    Lines lines;
    Listen(Volume(tw, "Zone", {0, 1, 0}, {2, 2, 2}), &lines);
    Listen(Box(tw, "Pillar", {0, 1, 0}, {0.5f, 3, 0.5f}), &lines);
    Listen(Volume(tw, "Other", {0.5f, 1, 0}, {2, 2, 2}), &lines);
    tw.Frames(5);
    EXPECT_TRUE(lines.empty());
}

// The sensor is a child of the enemy and becomes part of its body. It reaches 1.5 down from the
// centre, so with the enemy standing at 0.5 it dips 1 unit into the floor; were it solid, it would
// hold the enemy up at 1.5.
TEST(TriggerEventsTest, ATriggerOnABodyDoesNotMakeItAGhostNorMeetItsOwnBody) {
    TestWorld tw;
    Lines lines;
    Listen(Floor(tw), &lines);
    Listen(Volume(tw, "Zone", {0, 0.5f, 0}, {4, 1, 4}), &lines);
    GameObject& enemy = Box(tw, "Enemy", {0, 3, 0});
    Body(enemy);
    Listen(enemy, &lines);
    GameObject& sense = Volume(tw, "Sense", {0, 3, 0}, {3, 3, 3}, &enemy); // overlaps the enemy's own box
    Listen(sense, &lines);
    tw.Frames(150);
    EXPECT_NEAR(enemy.transform().position().y, 0.5f, 0.02f) << "the body still stands on the floor";
    EXPECT_NEAR(sense.transform().position().y, 0.5f, 0.02f) << "the sensor rides along";

    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Floor.CollisionEnter Enemy"));
    EXPECT_TRUE(has("Enemy.CollisionEnter Floor"));
    EXPECT_TRUE(has("Zone.TriggerEnter Enemy"));
    EXPECT_TRUE(has("Zone.TriggerEnter Sense")) << "two triggers meet when one rides on a body";
    EXPECT_TRUE(has("Sense.TriggerEnter Floor")) << "a body's trigger meets static solids";
    EXPECT_TRUE(has("Enemy.TriggerEnter Floor")) << "the body's object hears its sensor's overlaps";
    // Goes through the whole record, because a single callback between the sensor and its own body
    // at any time would be wrong.
    for (const std::string& line : lines) {
        EXPECT_NE(line, "Sense.TriggerEnter Enemy");
        EXPECT_NE(line, "Enemy.TriggerEnter Enemy");
    }
}

// An exit is reported when shapes part, not when one of them vanishes. Code that pairs enters with
// exits has to handle objects that are switched off or destroyed inside a volume by itself.
TEST(TriggerEventsTest, LeavingAVolumeByDeactivationOrDestructionIsSilent) {
    for (int how = 0; how < 3; ++how) {
        TestWorld tw;
        Journal& zone = Listen(Volume(tw, "Zone", {0, 1, 0}, {2, 2, 2}));
        GameObject& mover = Box(tw, "Mover", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
        Body(mover).isKinematic = true;
        tw.Frames(3);
        // Makes sure the overlap had begun; otherwise a count of zero exits would prove nothing.
        ASSERT_EQ(zone.Count("TriggerEnter"), 1);
        if (how == 0) mover.SetActive(false);
        else if (how == 1) mover.GetComponent<Collider>()->SetEnabled(false);
        else tw->Destroy(&mover);
        tw.Frames(3);
        EXPECT_EQ(zone.Count("TriggerExit"), 0) << how;
    }
}

TEST(TriggerEventsTest, MovingAVolumeOffASleepingBodyEndsTheOverlap) {
    TestWorld tw;
    Floor(tw);
    GameObject& zone = Volume(tw, "Zone", {0, 0.5f, 0}, {3, 1, 3});
    Journal& z = Listen(zone);
    GameObject& item = Box(tw, "Item", {0, 0.502f, 0});
    Rigidbody& rb = Body(item);
    ASSERT_GT(tw.FramesUntil([&] { return rb.IsSleeping(); }, 400), 0);
    EXPECT_EQ(z.Count("TriggerEnter"), 1);
    // The zone has no body and the item is asleep, so the moved transform is the sole sign that
    // the overlap must be worked out again.
    zone.transform().SetPosition({10, 0.5f, 0});
    tw.Frames(2);
    EXPECT_EQ(z.Count("TriggerExit"), 1);
    zone.transform().SetPosition({0, 0.5f, 0});
    tw.Frames(2);
    EXPECT_EQ(z.Count("TriggerEnter"), 2) << "and moving it back over the sleeper starts a new one";
}

// The overlap begins while the listener is off, and that enter is not delivered later. Once
// enabled it hears a stay, so a listener switched on inside an overlap cannot count on an enter.
TEST(TriggerEventsTest, ADisabledListenerHearsNothing) {
    TestWorld tw;
    Journal& zone = Listen(Volume(tw, "Zone", {0, 1, 0}, {2, 2, 2}));
    zone.SetEnabled(false);
    GameObject& mover = Box(tw, "Mover", {0, 1, 0}, {0.5f, 0.5f, 0.5f});
    Body(mover).isKinematic = true;
    tw.Frames(3);
    EXPECT_TRUE(zone.events.empty());
    zone.SetEnabled(true);
    tw.Frame();
    EXPECT_EQ(zone.events, (std::vector<std::string>{"TriggerStay"}));
}

} // namespace
} // namespace engine::physicstest
