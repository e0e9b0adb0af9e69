// Bodies: the four force modes, explosion force, drag, freezing, kinematic bodies following their
// transforms (also under a moving parent), teleports, run-time switches, sleep and compounds.

#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine::physicstest {
namespace {

// Drives rigid bodies through small test worlds and compares velocities, positions and raycast
// hits with values worked out by hand. The tests build objects with Ball or with the kit's Box and
// Body, change them between frames, advance the world with Frame or Frames, then read the result
// from the body, its transform or a ray. The expected figures treat one frame as one physics step
// of kDt seconds, so this constant has to match the step the world really uses. Worlds are local
// to a test or to one pass of its loop, so no state carries over.
constexpr float kDt = 0.02f;

// Compares axis by axis, so the tolerance bounds each component and not the length of the
// difference. The checks are non-fatal: a wrong x still lets y and z be reported.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Passing false to Body turns gravity off, which is why the tests can expect a ball's velocity to
// stay purely horizontal. The collider is a sphere of radius 0.5, a size the torque and explosion
// figures depend on.
GameObject& Ball(TestWorld& tw, std::string name, Vec3 position, float mass = 1) {
    GameObject& o = tw.Create(std::move(name));
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>();
    Body(o, mass, false);
    return o;
}

// Both modes change the velocity inside the call, before a step runs. With mass 0.5 the impulse of
// 2 gives 2 / 0.5 = 4 units/s, with mass 4 it gives 0.5, while the velocity change gives 2 for
// both.
TEST(RigidbodyTest, VelocityChangeIgnoresMassWhileAnImpulseDoesNot) {
    for (float mass : {0.5f, 1.0f, 4.0f}) {
        SCOPED_TRACE(mass);
        TestWorld tw;
        Rigidbody& change = *Ball(tw, "Change", {0, 5, 0}, mass).GetComponent<Rigidbody>();
        Rigidbody& impulse = *Ball(tw, "Impulse", {5, 5, 0}, mass).GetComponent<Rigidbody>();
        change.AddForce({2, 0, 0}, ForceMode::VelocityChange);
        impulse.AddForce({2, 0, 0}, ForceMode::Impulse);
        ExpectNear(change.velocity, {2, 0, 0}, 1e-6f, "at once");
        ExpectNear(impulse.velocity, {2 / mass, 0, 0}, 1e-6f, "at once");
        tw.Frame();
        ExpectNear(change.velocity, {2, 0, 0}, 1e-5f);
        ExpectNear(impulse.velocity, {2 / mass, 0, 0}, 1e-5f);
        // The step moves the body with the already changed velocity: 2 * 0.02 = 0.04 after one
        // frame. For mass 0.5 the other ball goes from 5 to 5 + 4 * 0.02 = 5.08.
        EXPECT_NEAR(change.position().x, 2 * kDt, 1e-5f);
        EXPECT_NEAR(impulse.position().x, 5 + 2 / mass * kDt, 1e-5f);
    }
}

// These two modes are stored until the step and then scaled by its length. A force of 10 on mass
// 0.5 adds 10 / 0.5 * 0.02 = 0.4 units/s and on mass 2 adds 0.1; the acceleration adds 0.2 for
// both masses.
TEST(RigidbodyTest, ForceAndAccelerationActOverTheNextStep) {
    for (float mass : {0.5f, 2.0f}) {
        TestWorld tw;
        Rigidbody& force = *Ball(tw, "Force", {0, 5, 0}, mass).GetComponent<Rigidbody>();
        Rigidbody& accel = *Ball(tw, "Accel", {5, 5, 0}, mass).GetComponent<Rigidbody>();
        force.AddForce({10, 0, 0});
        accel.AddForce({10, 0, 0}, ForceMode::Acceleration);
        EXPECT_EQ(force.velocity, Vec3{}) << "nothing until the step";
        tw.Frame();
        ExpectNear(force.velocity, {10 / mass * kDt, 0, 0}, 1e-5f);
        ExpectNear(accel.velocity, {10 * kDt, 0, 0}, 1e-5f);
        // A second frame without a new AddForce must leave the velocity as it was. If the stored
        // force were not cleared after its step, the first ball would reach twice the speed.
        tw.Frame();
        ExpectNear(force.velocity, {10 / mass * kDt, 0, 0}, 1e-5f, "a force lasts one step");
    }
}

TEST(RigidbodyTest, TorqueModes) {
    TestWorld tw;
    Rigidbody& a = *Ball(tw, "A", {0, 5, 0}, 2).GetComponent<Rigidbody>();
    Rigidbody& b = *Ball(tw, "B", {5, 5, 0}, 2).GetComponent<Rigidbody>();
    // Without angular drag the spin keeps its value through the later frame, so the same 0.5 can
    // be expected before and after it.
    a.angularDrag = b.angularDrag = 0;
    tw.Frame();
    // A solid sphere of mass 2 and radius 0.5: I = 2/5 m r^2 = 0.2.
    a.AddTorque({0, 0.1f, 0}, ForceMode::Impulse);
    // A velocity change skips the inertia, so 0.5 goes in directly, while the impulse of 0.1 has
    // to be divided by 0.2 to reach the same spin.
    b.AddTorque({0, 0.5f, 0}, ForceMode::VelocityChange);
    ExpectNear(a.angularVelocity, {0, 0.5f, 0}, 1e-3f);
    ExpectNear(b.angularVelocity, {0, 0.5f, 0}, 1e-6f);
    tw.Frame();
    ExpectNear(a.angularVelocity, {0, 0.5f, 0}, 1e-3f);
    // One step at 0.5 rad/s turns the body by 0.01 rad, about 0.573 degrees. The factor 0.9 lowers
    // the bound to about 0.516, enough to prove that the spin reaches the rotation.
    EXPECT_GT(Angle(a.rotation(), Quat::Identity()), 0.5f * kDt * kRadToDeg * 0.9f);
}

TEST(RigidbodyTest, ExplosionForceFallsOffLinearlyToNothingAtTheRadius) {
    // Balls of radius 0.5 at a centre distance from the blast; the push is 500 * (1 - d / 3) for a
    // step, d the distance to the ball's surface; nothing from d = 3 on.
    struct Case {
        // Measured from the blast to the middle of the ball, so it is 0.5 more than the distance
        // that sets the push.
        float centreDistance;
        float expectedSpeed;
    };
    const float radius = 3, force = 500;
    // Takes the surface distance and assumes mass 1. A centre distance of 2 means d = 1.5, hence
    // 500 * 0.5 * 0.02 = 5 units/s; at 3.49 the push has shrunk to about 0.033, and at 3.5 it is
    // gone.
    auto speed = [&](float d) { return force * (1 - d / radius) * kDt; };
    const Case cases[] = {{0.5f, speed(0)},      {1.0f, speed(0.5f)}, {2.0f, speed(1.5f)}, {3.0f, speed(2.5f)},
                          {3.49f, speed(2.99f)}, {3.5f, 0},           {3.6f, 0},           {10, 0}};
    TestWorld tw;
    std::vector<Rigidbody*> balls;
    // Blasts sit 30 apart along x while their radius is 3, so a ball feels its own blast and none
    // of its neighbours'.
    auto blastAt = [](size_t i) { return Vec3{static_cast<float>(i) * 30, 5, 0}; }; // one blast a ball
    for (size_t i = 0; i < std::size(cases); ++i)
        balls.push_back(Ball(tw, "Ball" + std::to_string(i), blastAt(i) + Vec3{0, 0, cases[i].centreDistance})
                            .GetComponent<Rigidbody>());
    tw.Frame();
    // No mode is given, so the push acts as a force over the coming step. The velocity can
    // therefore be checked only after the next frame.
    for (size_t i = 0; i < balls.size(); ++i) balls[i]->AddExplosionForce(force, blastAt(i), radius);
    tw.Frame();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].centreDistance);
        EXPECT_NEAR(balls[i]->velocity.Length(), cases[i].expectedSpeed, 1e-3f);
        // A ball out of reach has no velocity and so no direction to compare. For the others a dot
        // product above 0.999 means they fly straight away from the blast.
        if (cases[i].expectedSpeed > 0) {
            Vec3 away = (balls[i]->position() - blastAt(i)).Normalized();
            EXPECT_GT(Dot(balls[i]->velocity.Normalized(), away), 0.999f);
        }
    }
}

// The modifier tilts the push without making it stronger. Both balls have their surface 1.5 from
// the blast, so with radius 5 both get 100 * (1 - 0.3) = 70 units/s, one of them partly upwards.
TEST(RigidbodyTest, ExplosionUpwardsModifierLiftsAndModesApply) {
    TestWorld tw;
    Rigidbody& lifted = *Ball(tw, "Lifted", {2, 0, 0}).GetComponent<Rigidbody>();
    Rigidbody& impulse = *Ball(tw, "Impulse", {0, 0, 2}).GetComponent<Rigidbody>();
    tw.Frame();
    lifted.AddExplosionForce(100, {0, 0, 0}, 5, 1, ForceMode::Impulse);
    impulse.AddExplosionForce(100, {0, 0, 0}, 5, 0, ForceMode::Impulse);
    EXPECT_GT(lifted.velocity.y, 0);
    EXPECT_NEAR(lifted.velocity.Length(), 100 * (1 - 1.5f / 5), 1e-3f);
    ExpectNear(impulse.velocity, {0, 0, 100 * (1 - 1.5f / 5)}, 1e-3f, "an impulse changes the velocity at once");
    Rigidbody& anywhere = *Ball(tw, "Far", {50, 0, 0}).GetComponent<Rigidbody>();
    // A radius of 0 switches the fall-off off instead of dividing by it: at distance 50 the full
    // 10 still arrives.
    anywhere.AddExplosionForce(10, {0, 0, 0}, 0, 0, ForceMode::VelocityChange);
    ExpectNear(anywhere.velocity, {10, 0, 0}, 1e-5f, "radius 0 pushes at any distance");
}

// The velocity is divided, not reduced by a share, so even a large drag cannot reverse it.
// Starting from 4, drag 1 leaves 4 / 1.02, about 3.92, and drag 5 leaves 4 / 1.1, about 3.64.
TEST(RigidbodyTest, DragDampsByOnePlusDragTimesTheStep) {
    for (float drag : {0.0f, 1.0f, 5.0f}) {
        TestWorld tw;
        Rigidbody& rb = *Ball(tw, "Ball", {0, 5, 0}).GetComponent<Rigidbody>();
        rb.drag = drag;
        rb.velocity = {4, 0, 0};
        tw.Frame();
        EXPECT_NEAR(rb.velocity.x, 4 / (1 + drag * kDt), 1e-5f) << drag;
    }
}

// The pusher covers 60 * 0.05 = 3 units, from x = -3 to 0. Its front face meets the crate when its
// centre reaches -1, after 40 frames, and the rest of the way shoves the crate ahead.
TEST(RigidbodyTest, AKinematicBodyFollowsItsTransformAndPushes) {
    TestWorld tw;
    Floor(tw);
    GameObject& pusher = Box(tw, "Pusher", {-3, 0.5f, 0});
    Body(pusher).isKinematic = true;
    GameObject& crate = Box(tw, "Crate", {0, 0.5f, 0});
    Body(crate);
    tw.Frames(5);
    for (int i = 0; i < 60; ++i) {
        pusher.transform().Translate({0.05f, 0, 0});
        tw.Frame();
        // The ray asks the physics side where the body is, independently of the transform. Coming
        // from the left it must meet the pusher's rear face, half a unit behind its centre.
        auto hit = Physics(tw).Raycast({-10, 0.5f, 0}, {1, 0, 0});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->gameObject().name(), "Pusher");
        EXPECT_NEAR(hit->point.x, pusher.transform().position().x - 0.5f, 1e-3f)
            << "the body is where the transform is";
    }
    EXPECT_NEAR(pusher.transform().position().x, 0, 1e-4f) << "nothing moves a kinematic body but its transform";
    EXPECT_GT(crate.transform().position().x, 0.3f) << "it pushed the crate";
    // The pusher advances at 0.05 / 0.02 = 2.5 units/s, so a crate faster than 5 would have been
    // thrown and not pushed.
    EXPECT_LT(crate.GetComponent<Rigidbody>()->velocity.x, 5.0f);
}

// Follows an item through pick-up, carrying and throwing. While it is held, its own transform is
// not written again; its world position changes because the player's body moves the parent chain
// above it.
TEST(RigidbodyTest, AKinematicItemHeldUnderAMovingParentFollowsIt) {
    TestWorld tw;
    Floor(tw);
    GameObject& player = Box(tw, "Player", {0, 1, 0}, {0.6f, 2, 0.6f});
    Rigidbody& playerBody = Body(player);
    playerBody.SetFreezeRotation(true);
    GameObject& hold = tw.Create("Hold", &player);
    hold.transform().SetLocalPosition({0, 0.5f, 1});
    GameObject& item = Box(tw, "Item", {5, 0.25f, 5}, {0.3f, 0.3f, 0.3f});
    Rigidbody& itemBody = Body(item);
    tw.Frames(10);

    // Picked up: under the hold point, kinematic (its collider stays on, as a placed item's does).
    item.transform().SetParent(&hold.transform(), false);
    // Zeroing the local position puts the item exactly on the hold point, which starts at (0, 1.5,
    // 1) in the world, far from where the item lay.
    item.transform().SetLocalPosition({});
    itemBody.isKinematic = true;
    for (int i = 0; i < 25; ++i) {
        // Setting the sideways speed anew each frame makes up for friction, and passing the
        // current y back in leaves falling and landing to physics. At 2 units/s, 25 frames give
        // about 1 unit; the check after the loop accepts 0.8.
        playerBody.velocity = {2, playerBody.velocity.y, 0};
        tw.Frame();
        Vec3 at = hold.transform().position();
        // Cast straight down from 2 above the hold point, the ray must stop on the item's top
        // face, half of 0.3 above its centre. Had the body stayed at (5, 5), the floor would be
        // hit instead.
        auto hit = Physics(tw).Raycast(at + Vec3{0, 2, 0}, {0, -1, 0});
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider->gameObject().name(), "Item");
        EXPECT_NEAR(hit->point.y, at.y + 0.15f, 1e-3f) << "the body is at the hold point, not a step behind";
        EXPECT_EQ(hit->rigidbody, &itemBody);
    }
    EXPECT_GT(player.transform().position().x, 0.8f);
    item.GetComponent<Collider>()->SetEnabled(false);
    tw.Frame();

    // Thrown: out of the hand, collider on, dynamic, an impulse along the view.
    Vec3 at = item.transform().position();
    // Unparenting has to keep the world position, since the throw is measured from the place read
    // just before. The body is made dynamic before the impulse, so that the impulse acts on a body
    // that can respond.
    item.transform().SetParent(nullptr);
    item.GetComponent<Collider>()->SetEnabled(true);
    itemBody.isKinematic = false;
    // Cleared before the impulse, so nothing of the carried motion is left in the throw and z
    // advances by 3 * 0.02 = 0.06 while x stays put.
    itemBody.velocity = {};
    itemBody.AddForce({0, 0, 3}, ForceMode::Impulse);
    tw.Frame();
    EXPECT_NEAR(item.transform().position().z, at.z + 3 * kDt, 0.01f)
        << "it leaves from the hand, not from where it was picked";
    EXPECT_NEAR(item.transform().position().x, at.x, 0.01f);
}

TEST(RigidbodyTest, ATeleportKeepsTheVelocityAndFlingsNothing) {
    TestWorld tw;
    Rigidbody& ball = *Ball(tw, "Ball", {0, 5, 0}).GetComponent<Rigidbody>();
    ball.velocity = {1, 0, 0};
    tw.Frames(3);
    // Written to the transform, not the body; the next frame takes it over and then steps on from
    // there, ending at x = 10 + 1 * 0.02.
    ball.transform().SetPosition({10, 20, 0});
    tw.Frame();
    ExpectNear(ball.velocity, {1, 0, 0}, 1e-5f);
    ExpectNear(ball.position(), {10 + kDt, 20, 0}, 1e-4f);

    // A kinematic body placed far away in one go lands without throwing what it lands in.
    Floor(tw);
    GameObject& crate = Box(tw, "Crate", {30, 0.5f, 0});
    Body(crate);
    GameObject& door = Box(tw, "Door", {0, 0.5f, 0}, {1, 1, 1});
    Body(door).isKinematic = true;
    tw.Frames(10);
    // The door lands half inside the crate, so some push is expected as they separate. The limit
    // of 20 tells that apart from a speed derived from 30.5 units covered in one step of 0.02.
    door.transform().SetPosition({30.5f, 0.5f, 0});
    tw.Frames(3);
    EXPECT_LT(crate.GetComponent<Rigidbody>()->velocity.Length(), 20.0f) << "not jump / step = 1525 units/s";
}

// Box A has gravity on and must hang at exactly y = 5. B and C get the same off-centre impulse
// without gravity and differ only in the rotation freeze.
TEST(RigidbodyTest, FrozenAxesDoNotMove) {
    TestWorld tw;
    GameObject& a = Box(tw, "A", {0, 5, 0});
    Rigidbody& ra = Body(a);
    ra.freezePositionY = true;
    GameObject& b = Box(tw, "B", {5, 5, 0});
    Rigidbody& rb = Body(b, 1, false);
    rb.SetFreezeRotation(true);
    GameObject& c = Box(tw, "C", {10, 5, 0});
    Rigidbody& rc = Body(c, 1, false);
    tw.Frame();
    rb.AddForceAtPosition({0, 0, 5}, b.transform().position() + Vec3{0.5f, 0, 0}, ForceMode::Impulse);
    rc.AddForceAtPosition({0, 0, 5}, c.transform().position() + Vec3{0.5f, 0, 0}, ForceMode::Impulse);
    tw.Frames(10);
    EXPECT_FLOAT_EQ(a.transform().position().y, 5);
    EXPECT_LT(Angle(b.transform().rotation(), Quat::Identity()), 1e-3f);
    EXPECT_GT(Angle(c.transform().rotation(), Quat::Identity()), 1.0f) << "unfrozen, the off-centre push turns it";
    // Freezing the rotation must not cost any linear motion: both travel about 5 * 0.02 * 10 = 1
    // unit along z.
    EXPECT_NEAR(b.transform().position().z, c.transform().position().z, 1e-3f);
    EXPECT_EQ(rb.constraints(), RigidbodyConstraints::FreezeRotation);
}

// Changes one body between frames and checks that the next steps use the new settings. The phases
// build on each other: the height saved after the first fall is the reference for the kinematic
// and the no-gravity phase.
TEST(RigidbodyTest, SwitchesTakeEffectAtOnce) {
    TestWorld tw;
    GameObject& o = Box(tw, "Box", {0, 10, 0});
    Rigidbody& rb = Body(o);
    tw.Frames(5);
    EXPECT_LT(rb.velocity.y, 0);
    float y = o.transform().position().y;

    // The fall speed is zeroed before the switch, and the height must then hold to float precision
    // for five frames although gravity is still on.
    rb.velocity = {};
    rb.isKinematic = true;
    tw.Frames(5);
    EXPECT_FLOAT_EQ(o.transform().position().y, y);

    rb.isKinematic = false;
    rb.useGravity = false;
    rb.velocity = {0, 0, 1};
    tw.Frames(5);
    EXPECT_FLOAT_EQ(o.transform().position().y, y) << "no gravity";
    EXPECT_NEAR(o.transform().position().z, 5 * kDt, 1e-4f);

    // The new mass has to count for an impulse given straight after it, with no frame between: 4 /
    // 4 = 1 unit/s, where the earlier mass of 1 would give 4.
    rb.mass = 4;
    rb.velocity = {};
    rb.AddForce({0, 0, 4}, ForceMode::Impulse);
    tw.Frame();
    EXPECT_NEAR(rb.velocity.z, 1, 1e-5f);
}

// Dropped from 0.1 above its resting height of 0.5, the box has to settle by itself first. After
// that, both ways of waking it are tried: writing a velocity and calling WakeUp.
TEST(RigidbodyTest, ABodyAtRestSleepsAndWakesWhenTouched) {
    TestWorld tw;
    Floor(tw);
    GameObject& o = Box(tw, "Box", {0, 0.6f, 0});
    Rigidbody& rb = Body(o);
    EXPECT_FALSE(rb.IsSleeping());
    ASSERT_GT(tw.FramesUntil([&] { return rb.IsSleeping(); }, 400), 0);
    // Exact equality, because sleep sets the velocity to zero and leaves no small remainder.
    EXPECT_EQ(rb.velocity, Vec3{});
    rb.velocity = {1, 0, 0};
    tw.Frame();
    EXPECT_FALSE(rb.IsSleeping());
    EXPECT_GT(o.transform().position().x, 0.01f);
    // Sleep works at once even on a body that was moving a moment ago; it does not wait for it to
    // come to rest.
    rb.Sleep();
    EXPECT_TRUE(rb.IsSleeping());
    rb.WakeUp();
    EXPECT_FALSE(rb.IsSleeping());
}

// The sleeper at x = -3 is a witness: adding, landing and disabling a body 6 units away must leave
// it asleep throughout.
TEST(RigidbodyTest, ABodyAddedLaterTakesItsCollidersAndWakesNoOneElse) {
    TestWorld tw;
    Floor(tw);
    GameObject& sleeper = Box(tw, "Sleeper", {-3, 0.502f, 0});
    Rigidbody& rb = Body(sleeper);
    ASSERT_GT(tw.FramesUntil([&] { return rb.IsSleeping(); }, 400), 0);

    GameObject& crate = Box(tw, "Crate", {3, 2, 0}); // static for now
    tw.Frame();
    EXPECT_FLOAT_EQ(crate.transform().position().y, 2);
    // Until here the crate is a collider without a body and hangs at y = 2. Adding the body has to
    // take over that existing collider, or the crate would fall through the floor.
    Rigidbody& crateBody = Body(crate);
    tw.Frames(100);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f) << "its collider went with the new body";
    EXPECT_EQ(crate.GetComponent<Collider>()->attachedRigidbody(), &crateBody);
    EXPECT_TRUE(rb.IsSleeping()) << "a body far away came and went without waking this one";
    // Disabling the body releases its collider, which then reports no attached body, just as
    // before one was added.
    crateBody.SetEnabled(false);
    tw.Frame();
    EXPECT_EQ(crate.GetComponent<Collider>()->attachedRigidbody(), nullptr);
    EXPECT_TRUE(rb.IsSleeping());
}

// The bench has no collider of its own; its body is made of the two child boxes, which are created
// after it and still join it. A child with its own body stays out of the compound.
TEST(RigidbodyTest, CollidersOnChildrenFormOneBody) {
    TestWorld tw;
    Floor(tw);
    GameObject& bench = tw.Create("Bench");
    bench.transform().SetPosition({0, 2, 0});
    Rigidbody& rb = Body(bench);
    // Box takes a world position even with a parent: the legs lie at y = 2, level with the bench,
    // which is why the centre of mass comes out at local zero.
    GameObject& left = Box(tw, "Left", {-1, 2, 0}, {1, 1, 1}, &bench);
    GameObject& right = Box(tw, "Right", {1, 2, 0}, {1, 1, 1}, &bench);
    GameObject& cargo = Box(tw, "Cargo", {1, 3.5f, 0}, {0.5f, 0.5f, 0.5f}, &bench);
    Body(cargo); // a body of its own, not part of the bench
    tw.Frame();
    ExpectNear(rb.centerOfMass(), {0, 0, 0}, 1e-5f, "between its two legs");
    tw.Frames(150);
    EXPECT_NEAR(bench.transform().position().y, 0.5f, 0.02f);
    EXPECT_LT(Angle(bench.transform().rotation(), Quat::Identity()), 1.0f) << "it stands on both legs";
    // The bench rests with its centre at 0.5 and its top at 1, so cargo 0.5 high ends at 1 + 0.25
    // = 1.25.
    EXPECT_NEAR(cargo.transform().position().y, 1.25f, 0.03f) << "the cargo fell onto the bench";

    auto hit = Physics(tw).Raycast({-1, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, left.GetComponent<Collider>());
    EXPECT_EQ(hit->rigidbody, &rb);
    // For a compound the hit names the child's collider, but the transform is that of the object
    // carrying the body, not the leg's.
    EXPECT_EQ(hit->transform, &bench.transform());
    EXPECT_EQ(right.GetComponent<Collider>()->attachedRigidbody(), &rb);
    EXPECT_EQ(cargo.GetComponent<Collider>()->attachedRigidbody(), cargo.GetComponent<Rigidbody>());
}

// Standing at y = 1 implies a capsule 2 high. Scaling y by 0.5 makes it 1 high around the same
// centre, so its foot hangs at 0.5 and the player drops until the centre is at 0.5. The width
// stays 1.
TEST(RigidbodyTest, ScalingAnObjectReshapesItsColliders) {
    TestWorld tw;
    Floor(tw);
    GameObject& player = tw.Create("Player");
    player.transform().SetPosition({0, 1, 0});
    player.AddComponent<CapsuleCollider>();
    Rigidbody& rb = Body(player);
    rb.SetFreezeRotation(true);
    tw.Frames(50);
    EXPECT_NEAR(player.transform().position().y, 1, 0.02f);
    player.transform().SetLocalScale({1, 0.5f, 1}); // crouch
    tw.Frames(50);
    EXPECT_NEAR(player.transform().position().y, 0.5f, 0.02f);
    Bounds b = player.GetComponent<Collider>()->bounds();
    EXPECT_NEAR(b.size().y, 1, 0.02f);
    EXPECT_NEAR(b.size().x, 1, 0.02f);
}

// Mass 0 and a mesh on a dynamic body are both reported as warnings, and the world keeps running.
// Until the body turns kinematic its mesh is not there for rays; the switch alone brings it in.
TEST(RigidbodyTest, MeshesRideOnlyOnKinematicBodiesAndBadMassIsCorrected) {
    TestWorld tw;
    MemoryAssets& assets = UseMemoryAssets(tw.world());
    // One triangle in the plane y = 0. The rays come down at (0.2, 0.2), inside it because 0.2 +
    // 0.2 is below 1, so a miss means there is no shape and not a bad aim.
    assets.files["meshes/tri.obj"] = "v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n";
    GameObject& o = tw.Create("Cart");
    o.AddComponent<MeshCollider>()->mesh = "meshes/tri.obj";
    Rigidbody& rb = Body(o, 0, false);
    tw.Frame();
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "triangle meshes only work on static or kinematic"));
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "has mass 0"));
    EXPECT_FALSE(Physics(tw).Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
    rb.isKinematic = true;
    tw.Frame();
    EXPECT_TRUE(Physics(tw).Raycast({0.2f, 1, 0.2f}, {0, -1, 0}));
}

} // namespace
} // namespace engine::physicstest
