// Switching a body between kinematic and dynamic in the middle of a frame: what is given to it
// right after (an impulse, a torque impulse, a velocity change) acts as it would on a body that
// had always been that kind, without waiting for the next step to catch up.

#include "support/PhysicsTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine::physicstest {
namespace {

// Turns a ball between kinematic and dynamic and reads its velocities straight away, before a step
// has run, then again after one. Two tests walk the same kCases table: a ball just made dynamic
// must show the listed velocities, one just made kinematic must show none. Ball builds the body,
// Give applies the row's push and ExpectNear compares the result. The switch, the push and the
// first check must stay together with no frame between them, since a step would hide a switch that
// took effect late.
constexpr float kDt = 0.02f;

enum class Push { Impulse, TorqueImpulse, VelocityChange, AngularVelocityChange, VelocityField };

struct Case {
    const char* name;
    Push push;
    Vec3 amount;
    float mass;
    Vec3 velocity; // expected right after the push and after one step
    Vec3 angularVelocity;
};

// A gravity-free ball of radius 0.5: I = 2/5 m r^2 = 0.1 m.
Rigidbody& Ball(TestWorld& tw, Vec3 position, float mass) {
    GameObject& o = tw.Create("Ball");
    o.transform().SetPosition(position);
    o.AddComponent<SphereCollider>();
    Rigidbody& rb = Body(o, mass, false);
    // Without damping, the spin after a step equals the spin right after the push, so one expected
    // value serves both checks.
    rb.angularDrag = 0;
    return rb;
}

// The two impulse kinds are divided by mass or inertia, the two changes are not, and VelocityField
// bypasses the push calls by writing the field itself.
void Give(Rigidbody& rb, Push push, Vec3 amount) {
    switch (push) {
    case Push::Impulse: rb.AddForce(amount, ForceMode::Impulse); break;
    case Push::TorqueImpulse: rb.AddTorque(amount, ForceMode::Impulse); break;
    case Push::VelocityChange: rb.AddForce(amount, ForceMode::VelocityChange); break;
    case Push::AngularVelocityChange: rb.AddTorque(amount, ForceMode::VelocityChange); break;
    case Push::VelocityField: rb.velocity = amount; break;
    }
}

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Expected values follow from the mass: 3 / 1.5 gives 2 for the impulse, 0.2 over I = 0.1 * 2
// gives 1 for the torque, and 0.05 over I = 0.05 gives 1 for the light ball. With mass 3, a change
// wrongly divided by mass would show as a third of its value.
const Case kCases[] = {
    {"impulse", Push::Impulse, {0, 0, 3}, 1.5f, {0, 0, 2}, {}},
    {"torque impulse", Push::TorqueImpulse, {0, 0.2f, 0}, 2, {}, {0, 1, 0}},
    {"torque impulse, light", Push::TorqueImpulse, {0.05f, 0, 0}, 0.5f, {}, {1, 0, 0}},
    {"velocity change", Push::VelocityChange, {1, 0, 0}, 3, {1, 0, 0}, {}},
    {"angular velocity change", Push::AngularVelocityChange, {0, 0, 2}, 3, {}, {0, 0, 2}},
    {"velocity written", Push::VelocityField, {0, 0, -2}, 1, {0, 0, -2}, {}},
};

TEST(KinematicSwitchTest, WhatIsGivenRightAfterTurningKinematicOffTakesEffect) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        Rigidbody& rb = Ball(tw, {0, 5, 0}, c.mass);
        rb.isKinematic = true;
        // The ball steps as a kinematic body first, so the switch below acts on one the simulation
        // has already handled that way.
        tw.Frames(3);
        Vec3 start = rb.position();

        rb.isKinematic = false;
        Give(rb, c.push, c.amount);
        ExpectNear(rb.velocity, c.velocity, 1e-4f, "at once");
        ExpectNear(rb.angularVelocity, c.angularVelocity, 1e-3f, "at once");
        EXPECT_FALSE(rb.IsSleeping());

        tw.Frame();
        ExpectNear(rb.velocity, c.velocity, 1e-4f, "after the step");
        ExpectNear(rb.angularVelocity, c.angularVelocity, 1e-3f, "after the step");
        // kDt has to match the step that one Frame runs: at velocity 2 the ball moves 0.04 in it.
        ExpectNear(rb.position(), start + c.velocity * kDt, 1e-4f, "it moved as a dynamic body");
        // The ball starts unrotated, so its angle from identity is the whole turn: 1 rad/s over
        // 0.02 s is 0.02 rad, about 1.15 degrees.
        float turned = Angle(rb.rotation(), Quat::Identity());
        EXPECT_NEAR(turned, c.angularVelocity.Length() * kDt * kRadToDeg, 0.05f) << "it turned as a dynamic body";
    }
}

TEST(KinematicSwitchTest, MassChangedWithTheSwitchIsTheMassTheTorqueMeets) {
    TestWorld tw;
    Rigidbody& rb = Ball(tw, {0, 5, 0}, 1);
    rb.isKinematic = true;
    tw.Frames(2);
    rb.isKinematic = false;
    // Set after the switch and before the torque: 0.4 / 0.4 gives 1, while the inertia of the old
    // mass, 0.1, would give 4.
    rb.mass = 4; // I = 0.4
    rb.AddTorque({0, 0.4f, 0}, ForceMode::Impulse);
    ExpectNear(rb.angularVelocity, {0, 1, 0}, 1e-3f, "the new inertia");
    tw.Frame();
    ExpectNear(rb.angularVelocity, {0, 1, 0}, 1e-3f, "after the step");
}

TEST(KinematicSwitchTest, ADynamicBodyTurnedKinematicIgnoresWhatIsGivenRightAfter) {
    for (const Case& c : kCases) {
        if (c.push == Push::VelocityField) continue; // a written field is the caller's; it is not a push
        SCOPED_TRACE(c.name);
        TestWorld tw;
        Rigidbody& rb = Ball(tw, {0, 5, 0}, c.mass);
        tw.Frames(3);
        Vec3 start = rb.position();
        Quat turn = rb.rotation();

        rb.isKinematic = true;
        Give(rb, c.push, c.amount);
        ExpectNear(rb.velocity, {}, 1e-6f, "nothing given");
        ExpectNear(rb.angularVelocity, {}, 1e-6f, "nothing given");
        tw.Frames(3);
        ExpectNear(rb.position(), start, 1e-6f, "it stays where its transform is");
        EXPECT_LT(Angle(rb.rotation(), turn), 1e-4f);
    }
}

TEST(KinematicSwitchTest, AVelocityWrittenOnAKinematicBodyDoesNotMoveIt) {
    TestWorld tw;
    Floor(tw);
    Rigidbody& rb = Ball(tw, {0, 5, 0}, 1);
    // With gravity on, neither the fall nor the written velocity may move it once kinematic; 3
    // units/s over three frames would otherwise shift it by 0.18.
    rb.useGravity = true;
    tw.Frames(2);
    rb.isKinematic = true;
    rb.velocity = {3, 0, 0};
    rb.angularVelocity = {0, 2, 0};
    Vec3 start = rb.position();
    tw.Frames(3);
    ExpectNear(rb.position(), start, 1e-6f, "held by its transform");
}

TEST(KinematicSwitchTest, SwitchingBackAndForthInOneFrameEndsAsTheLastSetting) {
    TestWorld tw;
    Rigidbody& rb = Ball(tw, {0, 5, 0}, 2);
    rb.isKinematic = true;
    tw.Frames(2);

    // Off, pushed, on again: the push is gone with the dynamic body.
    rb.isKinematic = false;
    rb.AddTorque({0, 0.2f, 0}, ForceMode::Impulse);
    rb.isKinematic = true;
    rb.velocity = rb.angularVelocity = Vec3{};
    Vec3 start = rb.position();
    tw.Frames(2);
    ExpectNear(rb.position(), start, 1e-6f, "kinematic at the end of the frame");

    // On, off, pushed: dynamic.
    rb.isKinematic = false;
    rb.AddForce({0, 4, 0}, ForceMode::Impulse);
    tw.Frame();
    ExpectNear(rb.velocity, {0, 2, 0}, 1e-4f, "dynamic at the end of the frame");
}

TEST(KinematicSwitchTest, ABodyTurnedDynamicFallsAndCanBeSentToSleep) {
    TestWorld tw;
    Rigidbody& rb = Ball(tw, {0, 5, 0}, 1);
    rb.useGravity = true;
    rb.isKinematic = true;
    tw.Frames(2);
    rb.isKinematic = false;
    EXPECT_FALSE(rb.IsSleeping());
    tw.Frames(5);
    EXPECT_LT(rb.velocity.y, -0.5f) << "gravity acts on it now";

    rb.isKinematic = true;
    tw.Frame();
    rb.isKinematic = false;
    // No frame runs between the switch and Sleep, and gravity is still on, so an unchanged height
    // after the next frame shows that the sleep held.
    rb.Sleep();
    EXPECT_TRUE(rb.IsSleeping()) << "put to sleep right after the switch, it sleeps";
    float y = rb.position().y;
    tw.Frame();
    EXPECT_FLOAT_EQ(rb.position().y, y);
}

} // namespace
} // namespace engine::physicstest
