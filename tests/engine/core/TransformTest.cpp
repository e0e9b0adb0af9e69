// Placement: world and local values under rotated and scaled parents, re-parenting, the Euler
// convention (q = yaw(y) * pitch(x) * roll(z), forward = rotation * (0,0,1)) and look rotations.

#include "engine/core/Math.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

using testing::TestWorld;

// Absolute tolerance per component, fit for unit vectors and the small positions used here; angles
// in degrees need a looser one.
constexpr float kTol = 1e-4f;

::testing::AssertionResult Near(Vec3 a, Vec3 b, float tol = kTol) {
    // A NaN component makes its comparison false, so it ends in the failure branch instead of
    // passing unnoticed.
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

// Two rotations are the same when they move every basis vector the same way.
::testing::AssertionResult SameRotation(Quat a, Quat b, float tol = kTol) {
    // Components are not compared directly because q and -q are different numbers for the same
    // rotation.
    for (Vec3 axis : {Vec3::Forward(), Vec3::Up(), Vec3::Right()}) {
        auto r = Near(a * axis, b * axis, tol);
        // Hands back the first axis that disagrees, so the failure message shows the two vectors
        // that differ.
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// ---- Euler angles -----------------------------------------------------------------------------

struct EulerAxesCase {
    // Degrees, with x as pitch, y as yaw and z as roll; the three vectors below are where the
    // rotation must send the basis.
    Vec3 euler;
    Vec3 forward, up, right;
};

TEST(TransformTest, EulerAnglesTurnRollThenPitchThenYaw) {
    // The combined rows pin the order. For {90, 90, 0}, pitch takes forward to (0,-1,0), which yaw
    // leaves alone, and takes up to (0,0,1), which yaw then turns to (1,0,0). Yawing first would
    // give other axes.
    const EulerAxesCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},     {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, // yaw right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},                                                   // pitch down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},                                                   // roll
        {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, // pitch first, then yaw
        {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   // roll first, then yaw
        {{90, 0, 90}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, // roll first, then pitch
        {{0, 180, 0}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}, {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    TestWorld tw;
    GameObject& o = tw.Create("O");
    for (const auto& c : cases) {
        Quat q = Quat::Euler(c.euler);
        SCOPED_TRACE(::testing::Message() << "euler " << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        EXPECT_TRUE(Near(q * Vec3::Forward(), c.forward));
        EXPECT_TRUE(Near(q * Vec3::Up(), c.up));
        EXPECT_TRUE(Near(q * Vec3::Right(), c.right));
        // A quaternion product acts from right to left, so roll stands last to be applied first.
        EXPECT_TRUE(SameRotation(q, Quat::AngleAxis(c.euler.y, Vec3::Up()) * Quat::AngleAxis(c.euler.x, Vec3::Right()) *
                                        Quat::AngleAxis(c.euler.z, Vec3::Forward())));
        // The object has no parent, so its world axes must equal those of the bare quaternion. One
        // object serves all cases because each call replaces the previous rotation.
        o.transform().SetEulerAngles(c.euler);
        EXPECT_TRUE(Near(o.transform().forward(), c.forward));
        EXPECT_TRUE(Near(o.transform().up(), c.up));
        EXPECT_TRUE(Near(o.transform().right(), c.right));
    }
}

// Cases with a pitch beyond 90 are also marked not unique: {120, 0, 0} and {60, 180, 180} turn
// every axis alike.
struct EulerRoundTripCase {
    Vec3 given;
    Vec3 expected; // as EulerAngles reads it back, each in [0, 360)
    bool unique;   // false where several angle sets name the rotation (pitch at +-90)
};

TEST(TransformTest, EulerAnglesReadBackTheRotationTheyMade) {
    // Negative angles come back with 360 added, so -30 reads 330. At pitch 90, yaw and roll turn
    // about the same line and only yaw minus roll survives: {90, 30, 20} equals {90, 10, 0}. At
    // pitch -90 their sum survives, so {-90, 0, 45} equals {270, 45, 0}.
    const EulerRoundTripCase cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{10, 20, 30}, {10, 20, 30}, true},
        {{45, 45, 45}, {45, 45, 45}, true},
        {{10, 200, 350}, {10, 200, 350}, true},
        {{-30, -60, -90}, {330, 300, 270}, true},
        {{0, 359.5f, 0}, {0, 359.5f, 0}, true},
        {{80, 120, 200}, {80, 120, 200}, true},
        {{-85, 15, 5}, {275, 15, 5}, true},
        {{89, 30, 20}, {89, 30, 20}, true},
        {{89.5f, 30, 20}, {89.5f, 30, 20}, true},
        {{89.9f, 30, 20}, {89.9f, 30, 20}, true},
        {{-89.5f, 10, 40}, {270.5f, 10, 40}, true},
        {{90, 30, 0}, {90, 30, 0}, false},
        {{90, 30, 20}, {90, 10, 0}, false},
        {{-90, 0, 45}, {270, 45, 0}, false},
        {{180, 0, 0}, {0, 180, 180}, false},
        {{120, 0, 0}, {60, 180, 180}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "euler " << c.given.x << ", " << c.given.y << ", " << c.given.z);
        Quat q = Quat::Euler(c.given);
        Vec3 back = q.EulerAngles();
        // Holds for every row, unique or not: whatever angles are read back must rebuild the same
        // rotation.
        EXPECT_TRUE(SameRotation(Quat::Euler(back), q)) << "read back " << back.x << ", " << back.y << ", " << back.z;
        for (float v : {back.x, back.y, back.z}) {
            EXPECT_GE(v, 0.0f);
            // The upper end is exclusive, so a tiny negative angle that rounds up to 360 after
            // wrapping would fail.
            EXPECT_LT(v, 360.0f);
        }
        // Near pitch 90 a small rounding error in the quaternion becomes a much larger one in
        // degrees, hence 2e-3 instead of kTol. Where the angles are not unique, only the rotation
        // they stand for is compared.
        if (c.unique) EXPECT_TRUE(Near(back, c.expected, 2e-3f));
        else EXPECT_TRUE(SameRotation(Quat::Euler(c.expected), q));
    }
}

// ---- look rotations ---------------------------------------------------------------------------

struct LookCase {
    // May have any length: {-3, 0, 0} must give the same result as a unit vector.
    Vec3 forward;
    Vec3 up;
    Vec3 expectedEuler;
};

TEST(TransformTest, LookRotationPointsForwardAlongTheDirectionWithUpAsCloseAsItCan) {
    // Looking down is a positive pitch, so {0, -1, 1} gives 45, while looking up along {1, 1, 0}
    // gives -45, written as 315, with a yaw of 90.
    const LookCase cases[] = {
        {{0, 0, 1}, {0, 1, 0}, {0, 0, 0}},    {{1, 0, 0}, {0, 1, 0}, {0, 90, 0}},  {{0, 0, -1}, {0, 1, 0}, {0, 180, 0}},
        {{-3, 0, 0}, {0, 1, 0}, {0, 270, 0}}, {{0, -1, 1}, {0, 1, 0}, {45, 0, 0}}, {{1, 1, 0}, {0, 1, 0}, {315, 90, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 270}}, // up to the right: rolled
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "forward " << c.forward.x << ", " << c.forward.y << ", " << c.forward.z);
        Quat q = Quat::LookRotation(c.forward, c.up);
        EXPECT_TRUE(Near(q * Vec3::Forward(), c.forward.Normalized()));
        EXPECT_TRUE(SameRotation(q, Quat::Euler(c.expectedEuler)));
        // When forward is tilted, the object's up cannot match the given one exactly. What can be
        // demanded is that right stays perpendicular to it.
        EXPECT_NEAR(Dot(q * Vec3::Right(), c.up), 0.0f, kTol) << "right stays level with the given up";
        // Rules out the upside-down answer, a half turn about forward, which would satisfy the
        // checks above on right and forward.
        EXPECT_GT(Dot(q * Vec3::Up(), c.up), 0.0f);
    }
    // Straight up or down the up vector: still a proper rotation with the asked forward.
    for (Vec3 f : {Vec3::Up(), Vec3::Down()}) {
        // With forward parallel to up, their cross product is zero and gives no right axis, so
        // another one has to be picked. The checks therefore ask only for a valid basis, not for a
        // particular roll.
        Quat q = Quat::LookRotation(f);
        EXPECT_TRUE(Near(q * Vec3::Forward(), f));
        EXPECT_NEAR(Dot(q * Vec3::Up(), f), 0.0f, kTol);
        // Up cross forward gives right in this convention; a mirrored basis would give the
        // opposite sign.
        EXPECT_TRUE(Near(Cross(q * Vec3::Up(), q * Vec3::Forward()), q * Vec3::Right())) << "left-handed basis";
    }
    EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Zero()), Quat::Identity())) << "no direction: identity";
}

TEST(TransformTest, LookAtTurnsTheObjectToFaceTheTarget) {
    TestWorld tw;
    GameObject& eye = tw.Create("Eye");
    eye.transform().SetPosition({1, 0, 1});
    // The target is a world point, not a direction: from (1,0,1) to (1,0,5) the offset is (0,0,4),
    // and only its direction counts.
    eye.transform().LookAt({1, 0, 5});
    EXPECT_TRUE(Near(eye.transform().forward(), {0, 0, 1}));
    eye.transform().LookAt({-4, 0, 1});
    EXPECT_TRUE(Near(eye.transform().forward(), {-1, 0, 0}));
    eye.transform().LookAt({1, 0, 1}); // its own position: no direction, nothing changes
    // Still the facing left by the previous LookAt.
    EXPECT_TRUE(Near(eye.transform().forward(), {-1, 0, 0}));
}

// ---- hierarchy --------------------------------------------------------------------------------

TEST(TransformTest, WorldValuesComposeThroughRotatedAndScaledParents) {
    TestWorld tw;
    GameObject& base = tw.Create("Base");
    base.transform().SetLocalPosition({10, 0, 0});
    base.transform().SetLocalEulerAngles({0, 90, 0});
    base.transform().SetLocalScale({2, 2, 2});
    GameObject& arm = tw.Create("Arm", &base);
    arm.transform().SetLocalPosition({0, 0, 1});
    arm.transform().SetLocalEulerAngles({90, 0, 0});
    arm.transform().SetLocalScale({1, 3, 1});
    GameObject& hand = tw.Create("Hand", &arm);
    hand.transform().SetLocalPosition({0, 0, 1});

    // Scale, then rotation, then position: (0,0,1) doubles to (0,0,2), the yaw of 90 turns it to
    // (2,0,0), and adding Base's (10,0,0) gives 12.
    EXPECT_TRUE(Near(arm.transform().position(), {12, 0, 0}));
    // Base's yaw is applied after Arm's pitch, which is the order Euler uses, so the two combine
    // into one set of angles.
    EXPECT_TRUE(SameRotation(arm.transform().rotation(), Quat::Euler(90, 90, 0)));
    // Multiplied axis by axis from parent and child: (2*1, 2*3, 2*1).
    EXPECT_TRUE(Near(arm.transform().lossyScale(), {2, 6, 2}));
    // Hand: (0,0,1) in Arm space is down (pitch 90) scaled by 2 → 2 below Arm.
    EXPECT_TRUE(Near(hand.transform().position(), {12, -2, 0}));
    EXPECT_TRUE(Near(arm.transform().forward(), {0, -1, 0}));

    // A child's local position is a point in its parent's space, so transforming it must land on
    // the child's world position.
    EXPECT_TRUE(Near(arm.transform().TransformPoint({0, 0, 1}), hand.transform().position()));
    EXPECT_TRUE(Near(arm.transform().InverseTransformPoint(hand.transform().position()), {0, 0, 1}));
    // Directions are only rotated. Base's scale of 2 and its offset must not show, so the result
    // keeps length 1.
    EXPECT_TRUE(Near(base.transform().TransformDirection({0, 0, 1}), {1, 0, 0}));
    EXPECT_TRUE(Near(base.transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1}));

    // Setting world values solves for the local ones.
    hand.transform().SetPosition({12, 0, 4});
    EXPECT_TRUE(Near(hand.transform().position(), {12, 0, 4}));
    arm.transform().SetPosition({10, 0, 4});
    // The offset from Base is (0,0,4). Undoing the yaw of 90 gives (-4,0,0), and dividing by the
    // scale of 2 gives (-2,0,0).
    EXPECT_TRUE(Near(arm.transform().localPosition(), {-2, 0, 0}));
    // Arm is already turned by pitch and yaw, so the local rotation stored for Hand must cancel
    // that for the world value to read back as asked.
    hand.transform().SetRotation(Quat::Euler(0, 45, 0));
    EXPECT_TRUE(SameRotation(hand.transform().rotation(), Quat::Euler(0, 45, 0)));

    // Non-uniform scale on an unrotated parent stretches child offsets axis by axis.
    GameObject& box = tw.Create("Box");
    box.transform().SetLocalScale({1, 2, 3});
    GameObject& corner = tw.Create("Corner", &box);
    corner.transform().SetLocalPosition({1, 1, 1});
    EXPECT_TRUE(Near(corner.transform().position(), {1, 2, 3}));
}

TEST(TransformTest, SetParentKeepsTheWorldPlacementUnlessToldNot) {
    TestWorld tw;
    GameObject& parent = tw.Create("Parent");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& a = tw.Create("A");
    a.transform().SetLocalPosition({3, 1, 0});
    a.transform().SetLocalEulerAngles({0, 45, 0});
    a.transform().SetLocalScale({4, 4, 4});

    // By default the world placement is kept, so the local values must be recomputed against the
    // new parent.
    a.transform().SetParent(&parent.transform());
    EXPECT_EQ(a.transform().parent(), &parent.transform());
    EXPECT_TRUE(Near(a.transform().position(), {3, 1, 0}));
    EXPECT_TRUE(SameRotation(a.transform().rotation(), Quat::Euler(0, 45, 0)));
    EXPECT_TRUE(Near(a.transform().lossyScale(), {4, 4, 4}));
    // The offset from the parent is (-7,1,0). Undoing the yaw of 90 gives (0,1,-7), and halving it
    // for the scale gives (0,0.5,-3.5).
    EXPECT_TRUE(Near(a.transform().localPosition(), {0, 0.5f, -3.5f}));
    // The world yaw of 45 minus the parent's 90.
    EXPECT_TRUE(SameRotation(a.transform().localRotation(), Quat::Euler(0, -45, 0)));
    // The world scale of 4 divided by the parent's 2.
    EXPECT_TRUE(Near(a.transform().localScale(), {2, 2, 2}));

    a.transform().SetParent(nullptr);
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_TRUE(Near(a.transform().position(), {3, 1, 0}));
    EXPECT_TRUE(Near(a.transform().localScale(), {4, 4, 4}));
    // An object that loses its parent joins the end of the root list.
    EXPECT_EQ(tw->roots().back(), &a);

    GameObject& b = tw.Create("B");
    b.transform().SetLocalPosition({0, 0, 1});
    // With false the local values stay, so the object jumps: (0,0,1) under this parent is (12,0,0)
    // in the world.
    b.transform().SetParent(&parent.transform(), /*worldPositionStays=*/false);
    EXPECT_TRUE(Near(b.transform().localPosition(), {0, 0, 1}));
    EXPECT_TRUE(Near(b.transform().position(), {12, 0, 0}));
    // Parent and A remain; B left the root list when it gained a parent.
    EXPECT_EQ(tw->roots().size(), 2u);
}

TEST(TransformTest, AnObjectCannotBecomeAChildOfItsOwnDescendant) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    GameObject& b = tw.Create("B", &a);
    GameObject& c = tw.Create("C", &b);
    // A is above B, which is above C, so this link would close a loop that no walk up the parents
    // could leave.
    a.transform().SetParent(&c.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    // The refusal must leave both ends untouched, not just the parent pointer of A.
    EXPECT_EQ(c.transform().childCount(), 0);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "own descendant"));
    // An object as its own parent is the shortest such loop and is refused too.
    a.transform().SetParent(&a.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
}

TEST(TransformTest, ChildrenKeepTheirOrderAndSiblingIndexMovesThem) {
    TestWorld tw;
    GameObject& p = tw.Create("P");
    GameObject& x = tw.Create("X", &p);
    GameObject& y = tw.Create("Y", &p);
    GameObject& z = tw.Create("Z", &p);
    EXPECT_EQ(y.transform().GetSiblingIndex(), 1);
    // Moving Z to the front shifts the others back without reordering them: X, Y, Z becomes Z, X,
    // Y.
    z.transform().SetSiblingIndex(0);
    EXPECT_EQ(p.transform().GetChild(0), &z.transform());
    EXPECT_EQ(p.transform().GetChild(1), &x.transform());
    // The valid indices are 0 to 2; one past the end yields null.
    EXPECT_EQ(p.transform().GetChild(3), nullptr);
    EXPECT_EQ(p.transform().Find("Y"), &y.transform());
    // The relation runs one way, from child to ancestor, hence the reversed check that follows.
    EXPECT_TRUE(y.transform().IsChildOf(p.transform()));
    EXPECT_FALSE(p.transform().IsChildOf(y.transform()));
    EXPECT_EQ(&z.transform().root(), &p.transform());
}

TEST(TransformTest, RotateTurnsAboutTheLocalAxes) {
    TestWorld tw;
    GameObject& o = tw.Create("O");
    o.transform().SetEulerAngles({0, 90, 0});
    // After the yaw, forward is (1,0,0). A pitch about the world X axis would leave it there, so
    // the downward result below proves that the object's own axis was used.
    o.transform().Rotate({90, 0, 0}); // pitch about its own right axis (world -Z)
    EXPECT_TRUE(Near(o.transform().forward(), {0, -1, 0}));
    EXPECT_TRUE(Near(o.transform().up(), {1, 0, 0}));
}

} // namespace
} // namespace engine
