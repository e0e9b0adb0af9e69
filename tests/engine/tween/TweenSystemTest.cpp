/*
 * Tests tweens driven by World::Step instead of a manager advanced by hand, so time scale, frame
 * limits and object destruction come into play. Tweens(world) returns the one manager of that
 * world. The transform helpers start tweens there and tie them to their transform, which is what
 * lets them be killed or queried by transform and end when the object goes away.
 */
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenSystem.h"

#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// The pulse runs from 1 to 0.2, so after 0.4 s of its 0.8 s it stands at 0.6. After 1.2 s it has
// gone down and halfway back up, which gives 0.6 again.
TEST(TweenSystemTest, UnscaledTweensRunWhileTheGameIsStoppedAndScaledOnesHold) {
    World world;
    float scaled = 0, unscaled = 0;
    TweenManager& tweens = Tweens(world);
    EXPECT_EQ(&Tweens(world), &tweens) << "one tween subsystem per world";
    tweens.To([&] { return scaled; }, [&](float v) { scaled = v; }, 1, 1).SetEase(Ease::Linear);
    // A text pulse: alpha to 0.2 over 0.8 s, yoyo forever, on real time.
    Tween pulse = tweens.To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 0.2f, 0.8f)
                      .SetEase(Ease::InOutSine)
                      .SetLoops(-1, LoopType::Yoyo)
                      .SetUpdate(true);
    // Set after the tween was created but before the first step. The pulse reads its start when it
    // begins to play, so it starts from 1 and not from 0.
    unscaled = 1;

    world.time().SetTimeScale(0);
    world.Step(0.4);
    EXPECT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(unscaled, 0.6f);
    world.Step(0.4);
    world.Step(0.4);
    EXPECT_FLOAT_EQ(unscaled, 0.6f) << "on its way back up";

    world.time().SetTimeScale(1);
    // Game time has stood still until now, so the scaled tween is just 0.25 s into its one second.
    world.Step(0.25);
    EXPECT_FLOAT_EQ(scaled, 0.25f);
    pulse.Kill();
    float left = unscaled;
    world.Step(0.25);
    EXPECT_EQ(unscaled, left) << "killed without completing: left where it was";
}

TEST(TweenSystemTest, ATweenWhoseObjectIsDestroyedEndsQuietly) {
    World world;
    GameObject& doomed = world.CreateObject("doomed");
    GameObject& survivor = world.CreateObject("survivor");
    int updates = 0, completes = 0;
    Tween t = TweenLocalPosition(doomed.transform(), {10, 0, 0}, 1).OnUpdate([&] { ++updates; }).OnComplete([&] {
        ++completes;
    });
    // One step belongs to the doomed object and the other to the survivor. The joined step lasts 2
    // s and sets the length of the sequence.
    TweenSequence s = Tweens(world).CreateSequence();
    s.Append(TweenLocalPositionX(doomed.transform(), 5, 0.5f))
        .Join(TweenLocalPositionX(survivor.transform(), 5, 2).SetEase(Ease::Linear));
    world.Step(0.25);
    EXPECT_EQ(updates, 1);
    world.Destroy(&doomed);
    world.Step(0.25); // gone at the end of this frame
    // Destruction takes effect at the end of the frame, so the update count is taken after that
    // step; the tween may still have run during it.
    int updatesBefore = updates;
    world.Step(0.25);
    world.Step(0.25);
    EXPECT_EQ(updates, updatesBefore) << "no callback once the target is gone";
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(s.IsActive()) << "a sequence keeps playing its other steps";
    // Four steps of 0.25 s have passed, half of the 2 s, so x is halfway to 5. Losing the other
    // step has not shifted the timeline.
    EXPECT_FLOAT_EQ(survivor.transform().localPosition().x, 2.5f);
    for (int i = 0; i < 4; ++i) world.Step(0.25);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FLOAT_EQ(survivor.transform().localPosition().x, 5);
}

// Angles are in degrees about Z. The mode decides whether a full turn counts as no movement or as
// 360 degrees to travel.
struct RotationCase {
    float startZ, endZ;
    RotateMode mode;
    Ease ease;
    float atHalfZ; // rotation about Z halfway through
};

TEST(TweenSystemTest, RotationsTakeTheShortWayOrTurnBeyondAFullCircle) {
    const RotationCase cases[] = {
        {350, 10, RotateMode::Shortest, Ease::Linear, 0}, // through 0, not back round through 180
        {0, 360, RotateMode::Shortest, Ease::Linear, 0},  // already there
        {0, 360, RotateMode::BeyondFullCircle, Ease::Linear, 180},
        {0, 10, RotateMode::Shortest, Ease::OutBack, 10.876975f}, // overshoots and comes back
        {0, 180, RotateMode::BeyondFullCircle, Ease::InOutBack, 90},
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.startZ) + " -> " + std::to_string(c.endZ) + " mode " +
                     std::to_string(static_cast<int>(c.mode)));
        World world;
        Transform& t = world.CreateObject("rotor").transform();
        t.SetEulerAngles({0, 0, c.startZ});
        Tween tween = TweenRotation(t, {0, 0, c.endZ}, 1, c.mode).SetEase(c.ease);
        // Two steps make up the half second, because a single one of 0.5 s would be cut short by
        // the frame limit.
        world.Step(0.25);
        world.Step(0.25);
        // Compares orientations and not Euler angles, since 0 and 360 degrees are the same
        // rotation but differ as numbers.
        EXPECT_LT(Angle(t.rotation(), Quat::Euler(0, 0, c.atHalfZ)), 0.05f) << "at " << t.eulerAngles().z;
        // Asking the tween directly for its value at the middle must agree with what playing it
        // wrote to the transform.
        EXPECT_LT(Angle(tween.ValueAt<Quat>(0.5), Quat::Euler(0, 0, c.atHalfZ)), 0.05f);
        world.Step(0.25);
        world.Step(0.25);
        EXPECT_LT(Angle(t.rotation(), Quat::Euler(0, 0, c.endZ)), 0.01f);
    }
}

TEST(TweenSystemTest, TransformHelpersMoveScaleAndKillByTransform) {
    World world;
    GameObject& parent = world.CreateObject("parent");
    GameObject& child = world.CreateObject("child", &parent);
    parent.transform().SetPosition({100, 0, 0});
    Transform& t = child.transform();
    // The target is a world position. The child sits at its parent's x of 100, so halfway it is at
    // 105, although its local x has moved from 0 to 5.
    TweenPosition(t, {110, 0, 0}, 1).SetEase(Ease::Linear);
    TweenLocalScale(t, 3.0f, 1).SetEase(Ease::Linear);
    // Scales the parent along Y alone, so the child's world x is not disturbed. This tween must
    // also survive the kill aimed at the child.
    TweenLocalScaleY(parent.transform(), 2, 1).SetEase(Ease::Linear);
    world.Step(0.25); // frames of more than 1/3 s count as 1/3 s of play
    world.Step(0.25);
    EXPECT_NEAR(t.position().x, 105, 1e-4f);
    EXPECT_EQ(t.localScale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(parent.transform().localScale(), (Vec3{1, 1.5f, 1}));
    // Completes and kills the position and scale tweens of the child, hence 2 and the end values
    // checked next.
    EXPECT_EQ(KillTweens(t, true), 2);
    EXPECT_NEAR(t.position().x, 110, 1e-4f);
    EXPECT_EQ(t.localScale(), (Vec3{3, 3, 3}));
    EXPECT_TRUE(Tweens(world).IsTweening(&parent.transform()));

    Tween shake = ShakeLocalPosition(t, 0.5f, {.strength = {1, 1, 1}});
    // Creating the shake does not move the transform, so this is still the rest position.
    Vec3 rest = t.localPosition();
    world.Step(0.2);
    EXPECT_NE(t.localPosition(), rest);
    // Together the three steps make 0.6 s, past the 0.5 s shake, and each stays below the frame
    // limit. The comparison afterwards is exact, so no leftover offset is accepted.
    world.Step(0.2);
    world.Step(0.2);
    EXPECT_EQ(t.localPosition(), rest);
    EXPECT_FALSE(shake.IsActive());
}

} // namespace
} // namespace engine
