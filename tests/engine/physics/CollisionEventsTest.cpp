// Contact callbacks: impact speed from the velocities before the first touching step, enter / stay /
// exit order on both sides, who receives them, silent ends, and handlers that tear things down.

#include "engine/scene/SceneManager.h"
#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::physicstest {
namespace {

using Lines = std::vector<std::string>;

// Drops, lifts, disables and destroys bodies in small worlds and checks which contact callbacks
// come, in what order and with what data. Listen attaches a Journal to an object; it keeps its own
// record and, given a shared Lines, also appends "receiver.event other", so one list shows the
// dispatch order across objects. Frames and FramesUntil drive the physics. A Journal's react hook
// runs inside the callback, which lets the later tests tear things down in the middle of a
// dispatch. Creation order matters, since the side whose collider was created first is told first.
enum class Shape { Box, Sphere, Capsule };

TEST(CollisionEventsTest, ImpactSpeedIsTheApproachSpeedBeforeTheTouchingStep) {
    // The game's noise threshold is 2 units/s: 1.9 and 2.0 must come out on their own sides. Round
    // shapes meet Bullet's look-ahead, which stops them short of the floor a step early; the speed
    // still has to be the one they came in with.
    const float speeds[] = {1.9f, 2.0f, 0.5f, 6.0f, 12.0f};
    // At 2 units/s a step of 0.02 s covers 0.04, so 0.3 is 7.5 steps and 0.317 about 7.9: the
    // touch falls at different points within a step.
    const float gaps[] = {0.3f, 0.317f, 0.05f, 0.01f, 0.0013f}; // where in a step the touch falls
    for (Shape shape : {Shape::Box, Shape::Sphere, Shape::Capsule}) {
        for (float speed : speeds) {
            for (float gap : gaps) {
                SCOPED_TRACE(::testing::Message()
                             << "shape " << static_cast<int>(shape) << " speed " << speed << " gap " << gap);
                TestWorld tw;
                Journal& floor = Listen(Floor(tw));
                GameObject& item = tw.Create("Item");
                if (shape == Shape::Box) item.AddComponent<BoxCollider>();
                else if (shape == Shape::Sphere) item.AddComponent<SphereCollider>();
                else item.AddComponent<CapsuleCollider>(); // upright: it lands on a round end
                // The capsule reaches 1 below its centre and the other two shapes 0.5, so the gap
                // is measured from the lowest point in each case.
                item.transform().SetPosition({0, (shape == Shape::Capsule ? 1.0f : 0.5f) + gap, 0});
                // Gravity is off, so the speed at the touch is still the one set here and can be
                // compared to within 1e-4.
                Body(item, 1, false).velocity = {0, -speed, 0};
                Journal& j = Listen(item);
                // The slowest case, 0.5 units/s over 0.317, needs about 32 steps, so 200 is ample.
                // The assertion also guards the access to the first collision below.
                ASSERT_GT(tw.FramesUntil([&] { return !j.collisions.empty(); }, 200), 0);
                EXPECT_NEAR(j.collisions[0].relativeVelocity.Length(), speed, 1e-4f);
                EXPECT_NEAR(j.collisions[0].relativeVelocity.y, -speed, 1e-4f)
                    << "the receiver's velocity minus the other's";
                ASSERT_EQ(floor.collisions.size(), 1u);
                // The same difference seen from the floor: 0 - (-speed), so the sign flips and the
                // length stays.
                EXPECT_NEAR(floor.collisions[0].relativeVelocity.y, speed, 1e-4f);
                // The tolerance above would accept 1.99995 for 2.0, yet that value falls on the
                // wrong side of the threshold, so the decision itself is compared too.
                EXPECT_EQ(j.collisions[0].relativeVelocity.Length() >= 2.0f, speed >= 2.0f);
            }
        }
    }
}

TEST(CollisionEventsTest, ADroppedItemHitsAtAboutTheSpeedOfItsFall) {
    struct Drop {
        float height;
    };
    for (Drop d : {Drop{0.2f}, Drop{0.5f}, Drop{2.0f}}) {
        TestWorld tw;
        Floor(tw);
        // The box is 1 high, so a centre at 0.5 + height leaves exactly that height free below it.
        GameObject& item = Box(tw, "Item", {0, 0.5f + d.height, 0}, {0.5f, 1, 0.5f});
        Body(item);
        Journal& j = Listen(item);
        ASSERT_GT(tw.FramesUntil([&] { return !j.collisions.empty(); }, 200), 0);
        // Discrete steps land within one step's worth of gravity of the continuous answer.
        EXPECT_NEAR(j.collisions[0].relativeVelocity.Length(), std::sqrt(2 * 9.81f * d.height), 9.81f * 0.02f + 0.01f)
            << "from " << d.height;
    }
}

TEST(CollisionEventsTest, EnterThenStayEveryStepThenExitOnBothSides) {
    TestWorld tw;
    Lines lines;
    Listen(Floor(tw), &lines);
    // With a half height of 0.5 the box starts 0.002 above the floor: close enough to touch almost
    // at once, but not touching from the start.
    GameObject& item = Box(tw, "Item", {0, 0.502f, 0});
    Rigidbody& rb = Body(item);
    Listen(item, &lines);

    tw.Frames(10);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Floor.CollisionEnter Item") << "the floor was created first, so its side comes first";
    EXPECT_EQ(lines[1], "Item.CollisionEnter Floor");
    // Each step adds two lines, the floor's and then the item's, so the loop goes in pairs after
    // the two enters.
    for (size_t i = 2; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i], "Floor.CollisionStay Item");
        EXPECT_EQ(lines[i + 1], "Item.CollisionStay Floor");
    }
    size_t touchingSteps = lines.size() / 2;

    lines.clear();
    tw.Frame();
    EXPECT_EQ(lines, (Lines{"Floor.CollisionStay Item", "Item.CollisionStay Floor"}));
    // Ten frames have run, so more than 10 pairs of lines would mean that the contact was reported
    // twice in a step.
    EXPECT_LE(touchingSteps, 10u);

    // Lift it clear: one exit each, then silence.
    lines.clear();
    // Without gravity and speed the lifted box stays at y = 3; otherwise it would start falling
    // back towards a second enter.
    rb.useGravity = false;
    rb.velocity = {};
    item.transform().SetPosition({0, 3, 0});
    tw.Frames(3);
    EXPECT_EQ(lines, (Lines{"Floor.CollisionExit Item", "Item.CollisionExit Floor"}));
}

TEST(CollisionEventsTest, StaysKeepTheImpactVelocityAndCarryThisStepsContacts) {
    TestWorld tw;
    Floor(tw);
    GameObject& item = Box(tw, "Item", {0, 0.6f, 0}, {1, 1, 1});
    Body(item).velocity = {0, -3, 0};
    Journal& j = Listen(item);
    tw.Frames(20);
    ASSERT_GE(j.collisions.size(), 5u);
    float impact = j.collisions[0].relativeVelocity.Length();
    // Gravity adds to the initial 3 on the way down through the 0.1 gap.
    EXPECT_GT(impact, 3.0f);
    for (const Collision& c : j.collisions) {
        // By the later stays the box is practically at rest, so a velocity measured afresh in each
        // step would not match the impact.
        EXPECT_FLOAT_EQ(c.relativeVelocity.Length(), impact) << "a stay reports the velocities of the first touch";
        ASSERT_FALSE(c.contacts.empty());
        EXPECT_NEAR(c.contacts[0].point.y, 0, 0.05f);
        EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-3f) << "normals point from the other collider to the receiver";
        // The floor is static and has no body, so the receiver gets a null rigidbody and must
        // identify the other side by its object or collider.
        EXPECT_EQ(c.rigidbody, nullptr);
        EXPECT_EQ(c.gameObject->name(), "Floor");
        EXPECT_EQ(c.thisCollider, item.GetComponent<Collider>());
    }
}

TEST(CollisionEventsTest, TheBodysObjectAndTheCollidersObjectBothHearOnce) {
    TestWorld tw;
    Lines lines;
    Floor(tw);
    GameObject& crate = tw.Create("Crate");
    crate.transform().SetPosition({0, 2, 0});
    // The body sits on the parent and the only collider on its child, which makes two different
    // objects receivers of one contact.
    Body(crate);
    Listen(crate, &lines);
    GameObject& lid = Box(tw, "Lid", {0, 2, 0}, {1, 1, 1}, &crate);
    Listen(lid, &lines);
    Listen(lid, &lines); // two listeners on one object: both hear

    tw.FramesUntil([&] { return !lines.empty(); }, 200);
    // The collider's object comes before the body's. Lid appears twice because of its two
    // listeners, and the crate once. The wait ends with the first frame that brings events, so no
    // stays have been added yet.
    EXPECT_EQ(lines, (Lines{"Lid.CollisionEnter Floor", "Lid.CollisionEnter Floor", "Crate.CollisionEnter Floor"}));
    EXPECT_EQ(lid.GetComponent<Collider>()->attachedRigidbody(), crate.GetComponent<Rigidbody>());
}

TEST(CollisionEventsTest, OnlyPairsWithADynamicBodyCollide) {
    TestWorld tw;
    Lines lines;
    Listen(Floor(tw), &lines);
    GameObject& wall = Box(tw, "Wall", {0, 0, 0}, {1, 3, 1}); // static, into the floor
    Listen(wall, &lines);
    // Its half height of 0.5 puts the underside at -0.1, so lift and floor really overlap and the
    // silence is not for want of contact.
    GameObject& lift = Box(tw, "Lift", {3, 0.4f, 0});
    Body(lift).isKinematic = true; // kinematic, into the floor
    Listen(lift, &lines);
    tw.Frames(3);
    // The streamed message is evaluated only when the check fails, and then the list has a first
    // line.
    EXPECT_TRUE(lines.empty()) << lines.front();

    GameObject& crate = Box(tw, "Crate", {3, 1.5f, 0});
    Body(crate);
    Listen(crate, &lines);
    tw.FramesUntil([&] { return !lines.empty(); }, 100);
    // One dynamic side is enough, so the kinematic lift hears the crate as well, and hears first
    // as the older collider.
    EXPECT_EQ(lines, (Lines{"Lift.CollisionEnter Crate", "Crate.CollisionEnter Lift"}));
}

enum class Leave { Deactivate, DisableCollider, Destroy, DisableBodyAndCollider };

TEST(CollisionEventsTest, APairEndsSilentlyWhenOneSideLeavesThePhysicsScene) {
    for (Leave how : {Leave::Deactivate, Leave::DisableCollider, Leave::Destroy, Leave::DisableBodyAndCollider}) {
        SCOPED_TRACE(static_cast<int>(how));
        TestWorld tw;
        Journal& floor = Listen(Floor(tw));
        GameObject& item = Box(tw, "Item", {0, 0.502f, 0});
        Body(item);
        Journal& j = Listen(item);
        tw.Frames(5);
        // Without an enter first, the missing exit checked below would prove nothing.
        ASSERT_EQ(floor.Count("CollisionEnter"), 1);
        switch (how) {
        case Leave::Deactivate: item.SetActive(false); break;
        case Leave::DisableCollider: item.GetComponent<Collider>()->SetEnabled(false); break;
        case Leave::Destroy: tw->Destroy(&item); break;
        case Leave::DisableBodyAndCollider:
            item.GetComponent<Rigidbody>()->SetEnabled(false);
            item.GetComponent<Collider>()->SetEnabled(false);
            break;
        }
        tw.Frames(5);
        EXPECT_EQ(floor.Count("CollisionExit"), 0);
        // The item's journal went with the item, so the reference j may not be touched after
        // Destroy.
        if (how != Leave::Destroy) {
            EXPECT_EQ(j.Count("CollisionExit"), 0);
        }
    }
}

TEST(CollisionEventsTest, ComingBackIsANewEnter) {
    TestWorld tw;
    Journal& floor = Listen(Floor(tw));
    GameObject& item = Box(tw, "Item", {0, 0.502f, 0});
    Body(item);
    tw.Frames(5);
    Collider& c = *item.GetComponent<Collider>();
    c.SetEnabled(false);
    // No step runs between the two calls, yet the old contact does not simply continue: the next
    // step reports a new enter.
    c.SetEnabled(true); // off and on between two steps, as a picked-up item's collider is
    tw.Frames(2);
    item.SetActive(false);
    tw.Frame();
    item.SetActive(true);
    tw.Frames(2);
    // One enter for the landing, one after the collider's return and one after the object's; none
    // of the breaks gives an exit.
    EXPECT_EQ(floor.Count("CollisionEnter"), 3);
    EXPECT_EQ(floor.Count("CollisionExit"), 0);
}

TEST(CollisionEventsTest, SleepersStayInTouchWithoutStaysAndPartWithAnExit) {
    TestWorld tw;
    Journal& floor = Listen(Floor(tw));
    GameObject& item = Box(tw, "Item", {0, 0.502f, 0});
    Rigidbody& rb = Body(item);
    Journal& j = Listen(item);
    ASSERT_GT(tw.FramesUntil([&] { return rb.IsSleeping(); }, 400), 0);
    // The count is taken one frame after the body is seen asleep, so a last stay around that
    // moment is already in it.
    tw.Frame();
    int stays = j.Count("CollisionStay");
    tw.Frames(20);
    EXPECT_EQ(j.Count("CollisionStay"), stays) << "no stays while both sides sleep";
    EXPECT_EQ(j.Count("CollisionExit"), 0) << "but the pair goes on";
    rb.useGravity = false;
    // The new velocity gets the sleeper moving again; at 2 units/s five steps of 0.02 s raise it
    // by about 0.2, clear of the floor.
    rb.velocity = {0, 2, 0};
    tw.Frames(5);
    EXPECT_EQ(j.Count("CollisionExit"), 1);
    EXPECT_EQ(floor.Count("CollisionExit"), 1);
    // Falling asleep and moving again belong to the same contact, so there is still just the first
    // enter.
    EXPECT_EQ(j.Count("CollisionEnter"), 1);
}

TEST(CollisionEventsTest, AHandlerThatDestroysTheOtherObjectSilencesTheRestOfThePair) {
    TestWorld tw;
    Journal& floor = Listen(Floor(tw));
    floor.react = [](Journal& self, const std::string& event, Collider& other) {
        if (event == "CollisionEnter") self.world().Destroy(&other.gameObject());
    };
    Lines heardByItems;
    for (float x : {-2.f, 2.f}) {
        GameObject& item = Box(tw, x < 0 ? "A" : "B", {x, 0.502f, 0});
        Body(item);
        Listen(item, &heardByItems);
    }
    tw.Frames(5);
    // Two pairs, two enters: destroying one item during the dispatch must not lose the event of
    // the other.
    EXPECT_EQ(floor.Count("CollisionEnter"), 2);
    EXPECT_EQ(floor.Count("CollisionStay"), 0);
    EXPECT_EQ(floor.Count("CollisionExit"), 0);
    EXPECT_TRUE(heardByItems.empty()) << "the floor's side came first and doomed them";
    EXPECT_EQ(tw->Find("A"), nullptr);
    EXPECT_EQ(tw->Find("B"), nullptr);
}

TEST(CollisionEventsTest, AHandlerThatDeactivatesItselfStopsItsOwnCallbacks) {
    TestWorld tw;
    Lines lines;
    GameObject& item = Box(tw, "Item", {0, 0.502f, 0}); // created first: its side is told first
    Body(item);
    Journal& j = Listen(item, &lines);
    // This second listener has no reaction of its own, but it sits on the same object, so
    // deactivating the object silences it along with the floor's side.
    Listen(item, &lines);
    Listen(Floor(tw), &lines);
    j.react = [](Journal& self, const std::string&, Collider&) { self.gameObject().SetActive(false); };
    tw.Frames(5);
    // One line is left of the three that the first touch would otherwise give.
    EXPECT_EQ(lines, (Lines{"Item.CollisionEnter Floor"}));
}

TEST(CollisionEventsTest, AHandlerThatLoadsASceneMidDispatchIsSafe) {
    TestWorld tw;
    MemoryAssets& assets = UseMemoryAssets(tw.world());
    assets.files["scenes/Empty.json"] = R"({"objects": []})";
    tw->scenes().SetBuildList({{"Empty", "scenes/Empty.json"}});
    Lines lines;
    Journal& floor = Listen(Floor(tw), &lines);
    floor.react = [](Journal& self, const std::string&, Collider&) {
        // The load runs inside the first callback and removes the floor and the items while other
        // pairs still wait for their events.
        self.world().scenes().LoadSceneImmediate("Empty");
    };
    // Three items touch the floor in the same way, so events for pairs after the first would show
    // up as extra lines.
    for (float x : {-2.f, 0.f, 2.f}) {
        GameObject& item = Box(tw, "Item", {x, 0.502f, 0});
        Body(item);
        Listen(item, &lines);
    }
    tw.Frames(5);
    EXPECT_EQ(lines, (Lines{"Floor.CollisionEnter Item"}));
    // Colliders and bodies of the old scene must be gone from the physics world too, not just fall
    // silent.
    EXPECT_EQ(Physics(tw).colliderCount(), 0);
    EXPECT_EQ(Physics(tw).bodyCount(), 0);
}

TEST(CollisionEventsTest, EventsComeInColliderCreationOrder) {
    TestWorld tw;
    Lines lines;
    std::vector<GameObject*> items;
    for (int i = 0; i < 5; ++i) {
        // Centred at 0.5, each box rests exactly on the floor level, and the spacing of 2 keeps
        // neighbours from touching each other.
        GameObject& item = Box(tw, "Item" + std::to_string(i), {i * 2.0f, 0.5f, 0});
        Body(item, 1, false);
        Listen(item, &lines);
        items.push_back(&item);
    }
    Floor(tw);
    // Without gravity the boxes have kept still; pushing them all before one frame makes the five
    // enters fall into the same step, where only the dispatch order can tell them apart.
    for (GameObject* item : items) item->GetComponent<Rigidbody>()->velocity = {0, -1, 0};
    tw.Frame();
    // The floor has no listener, so each pair adds a single line.
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lines[static_cast<size_t>(i)], "Item" + std::to_string(i) + ".CollisionEnter Floor");
}

} // namespace
} // namespace engine::physicstest
