/*
 * Plays tweens against a hand-moved clock and compares the values written, the callbacks fired and
 * what the Tween handles report. Every test builds its own TweenManager, so no state passes from
 * one test to the next. AdvanceFor gives the scaled and the unscaled clock the same step, while
 * tests that need the two apart call Advance with two numbers. Getters, setters and callbacks
 * capture locals by reference, so those locals have to live through every later advance.
 */
#include "engine/tween/TweenManager.h"
#include "TweenTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine {
namespace {

using tweentest::AdvanceFor;
using tweentest::Box;
using tweentest::FloatTween;

// One row of the loop table. A loops value of -1 means endless, time is the total played from the
// start, and value, stepCompletes and active are what must hold at that moment.
struct LoopCase {
    LoopType type;
    int loops;
    double time;
    float value;
    int stepCompletes;
    bool active;
};

// Yoyo at 1.25 s is a quarter into its second, backward run, so 10 - 2.5 = 7.5. Restart at the
// same time begins again from 0 and gives 2.5. Incremental at 1.5 s starts its second run at 10
// and adds half of another 10, giving 15.
TEST(TweenTest, LoopsPlayForwardBackwardOrAgainAtTheRightTimes) {
    // 0 -> 10 over 1 s, linear.
    const LoopCase cases[] = {
        {LoopType::Yoyo, -1, 0.25, 2.5f, 0, true},       {LoopType::Yoyo, -1, 1.25, 7.5f, 1, true}, // on the way back
        {LoopType::Yoyo, -1, 2.25, 2.5f, 2, true},       {LoopType::Yoyo, -1, 3.5, 5.0f, 3, true},
        {LoopType::Yoyo, 2, 2.0, 0.0f, 2, false}, // an even yoyo ends where it began
        {LoopType::Yoyo, 3, 3.0, 10.0f, 3, false},       {LoopType::Restart, -1, 1.25, 2.5f, 1, true},
        {LoopType::Restart, -1, 2.75, 7.5f, 2, true},    {LoopType::Restart, 3, 3.0, 10.0f, 3, false},
        {LoopType::Restart, 3, 5.0, 10.0f, 3, false}, // stays finished
        {LoopType::Incremental, 2, 1.5, 15.0f, 1, true}, {LoopType::Incremental, 2, 2.0, 20.0f, 2, false},
    };
    for (const LoopCase& c : cases) {
        // For 3.5 s the first step makes 14 advances and the second makes one. That single advance
        // crosses three loop ends and must still report three step completes.
        for (float step : {0.25f, static_cast<float>(c.time)}) { // many frames, or one long one
            SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " loops " + std::to_string(c.loops) + " at " +
                         std::to_string(c.time) + " step " + std::to_string(step));
            TweenManager m;
            Box box;
            int stepCompletes = 0, completes = 0;
            Tween t = FloatTween(m, box, 10, 1).SetLoops(c.loops, c.type);
            t.OnStepComplete([&] { ++stepCompletes; }).OnComplete([&] { ++completes; });
            // Asked before the first advance, so ValueAt has to work the loops out from the
            // settings alone. The result is compared with real play below.
            float predicted = t.ValueAt<float>(c.time);
            AdvanceFor(m, c.time, step);
            EXPECT_FLOAT_EQ(box.value, c.value);
            EXPECT_FLOAT_EQ(box.value, predicted) << "ValueAt disagrees with play";
            EXPECT_EQ(stepCompletes, c.stepCompletes);
            // Complete fires once for a finished tween, even in the row that plays 5 s of a 3 s
            // tween, and not at all while it is active.
            EXPECT_EQ(completes, c.active ? 0 : 1);
            EXPECT_EQ(t.IsActive(), c.active);
        }
    }
}

// The delay is 0.5 s, so the whole tween takes 1.5 s. The box holds 3 at creation and 4 when the
// delay ends, and the expected values work only with a start of 4.
TEST(TweenTest, DelayWaitsAndTheStartValueIsReadWhenItEnds) {
    TweenManager m;
    Box box{3};
    Tween t = FloatTween(m, box, 10, 1).SetDelay(0.5f);
    AdvanceFor(m, 0.25);
    EXPECT_EQ(box.value, 3) << "nothing is set during the delay";
    EXPECT_TRUE(t.IsPlaying());
    box.value = 4; // changed while the delay runs: this is the start value
    // Brings the total to 1.0 s, which is 0.5 s past the delay: halfway from 4 to 10 is 7.
    AdvanceFor(m, 0.75);
    EXPECT_FLOAT_EQ(box.value, 4 + 6 * 0.5f);
    AdvanceFor(m, 0.5);
    EXPECT_FLOAT_EQ(box.value, 10);
    EXPECT_FALSE(t.IsActive());
}

TEST(TweenTest, DefaultEaseAndRelativeEnd) {
    TweenManager m;
    Box a{0}, b{5};
    // Made without FloatTween because that helper sets a linear ease, and here the default ease is
    // wanted.
    m.To([&] { return a.value; }, [&](float v) { a.value = v; }, 1, 1);
    // With a relative end, 2 is added to the start of 5, so the tween passes 6 halfway and ends at
    // 7.
    FloatTween(m, b, 2, 1).SetRelative();
    AdvanceFor(m, 0.5);
    EXPECT_FLOAT_EQ(a.value, Evaluate(kDefaultEase, 0.5f));
    EXPECT_FLOAT_EQ(b.value, 6);
    AdvanceFor(m, 0.5);
    EXPECT_FLOAT_EQ(b.value, 7);
}

// One way to end a tween early: through KillAll with its target or through its handle, with or
// without completing it.
struct KillCase {
    bool byTarget;
    bool complete;
    int loops;
    float value;
    int completes;
};

TEST(TweenTest, KillCompletingOrNot) {
    const KillCase cases[] = {
        {true, false, 1, 2.5f, 0}, // left where it was, nothing fires
        {true, true, 1, 10.0f, 1}, // end value set, complete fires
        {false, false, 1, 2.5f, 0}, {false, true, 1, 10.0f, 1},
        {true, true, -1, 0.0f, 1}, // an endless yoyo finishes the run in progress: back to the start
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(std::string(c.byTarget ? "by target" : "by handle") + (c.complete ? " completing" : "") +
                     " loops " + std::to_string(c.loops));
        TweenManager m;
        Box box, other;
        int completes = 0;
        Tween t = FloatTween(m, box, 10, 1).SetLoops(c.loops, LoopType::Yoyo).OnComplete([&] { ++completes; });
        Tween untouched = FloatTween(m, other, 10, 10);
        // The endless yoyo is stopped at 1.75 s, on its way back at 2.5, so completing it must
        // give 0 and not 10. The other rows stop at 0.25 s, also at 2.5.
        AdvanceFor(m, c.loops < 0 ? 1.75 : 0.25);
        // A count of 1 shows that the target picks out this tween and leaves the one on the other
        // box alone.
        if (c.byTarget) EXPECT_EQ(m.KillAll(&box, c.complete), 1);
        else t.Kill(c.complete);
        EXPECT_FLOAT_EQ(box.value, c.value);
        EXPECT_EQ(completes, c.completes);
        EXPECT_FALSE(t.IsActive());
        AdvanceFor(m, 0.25);
        EXPECT_FLOAT_EQ(box.value, c.value) << "a killed tween never moves again";
        EXPECT_TRUE(untouched.IsActive());
        EXPECT_FALSE(m.IsTweening(&box));
    }
}

TEST(TweenTest, CallbacksMayCreateKillAndCompleteTweens) {
    TweenManager m;
    Box a, b, c;
    // Declared ahead of the tweens because the callback captures both handles by reference and
    // runs long after the assignment.
    Tween first, second;
    int secondUpdates = 0;
    bool activeInside = true;
    first = FloatTween(m, a, 10, 0.5f).OnComplete([&] {
        activeInside = first.IsActive();
        second = FloatTween(m, b, 10, 1).OnUpdate([&] { ++secondUpdates; });
    });
    AdvanceFor(m, 0.5);
    EXPECT_FALSE(activeInside) << "a completed tween reads as inactive in its own complete callback";
    ASSERT_TRUE(second.IsActive());
    EXPECT_EQ(second.Elapsed(), 0) << "created during an advance, it starts with the next";
    EXPECT_EQ(secondUpdates, 0);
    AdvanceFor(m, 0.25);
    EXPECT_FLOAT_EQ(b.value, 2.5f);

    // Completing itself from its own update: finished after the step, complete fired once.
    int completes = 0;
    // Declared empty first, since the update callback needs the handle that the next statement
    // assigns.
    Tween self;
    self = FloatTween(m, c, 10, 1).OnUpdate([&] { self.Kill(true); }).OnComplete([&] { ++completes; });
    AdvanceFor(m, 0.25);
    EXPECT_FLOAT_EQ(c.value, 10);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(self.IsActive());
}

TEST(TweenTest, HandlesReadDeadAndOrderIsCreationOrder) {
    TweenManager m;
    Box box;
    std::vector<int> order;
    // All four tweens share one box, so the final value depends on the order they run in. i is
    // captured by value to keep its own number in each callback.
    for (int i = 0; i < 4; ++i) FloatTween(m, box, 4, 1).OnUpdate([&order, i] { order.push_back(i); });
    AdvanceFor(m, 0.25);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // Each read its start after the one before had written: 1, then 1.75, 2.3125 and 2.734375.
    EXPECT_FLOAT_EQ(box.value, 2.734375f);

    Tween done = FloatTween(m, box, 1, 0.25f);
    AdvanceFor(m, 0.25);
    EXPECT_FALSE(done.IsActive());
    // Its slot is reused by new tweens; the old handle must not reach them.
    for (int i = 0; i < 8; ++i) FloatTween(m, box, 1, 1);
    // Neither call may act on a tween that now sits in the reused slot. The active count below
    // would drop if Kill did.
    done.Kill();
    done.SetLoops(-1);
    EXPECT_FALSE(done.IsActive());
    Tween copy = done;
    EXPECT_EQ(copy, done);
    EXPECT_NE(FloatTween(m, box, 1, 1), done);
    // The four one-second tweens are only halfway, eight came from the loop, and one was made
    // inside the EXPECT_NE above.
    EXPECT_EQ(m.ActiveCount(), 4 + 8 + 1);

    Tween orphan;
    {
        TweenManager gone;
        orphan = FloatTween(gone, box, 1, 1);
    }
    EXPECT_FALSE(orphan.IsActive()) << "a handle outlives its manager safely";
    // The manager is already destroyed here, so the handle must notice that and do nothing.
    orphan.Kill(true);
}

TEST(TweenTest, PausedAndUnscaledTweensFollowTheirOwnClock) {
    TweenManager m;
    Box scaled, unscaled, paused;
    FloatTween(m, scaled, 10, 1);
    FloatTween(m, unscaled, 10, 1).SetUpdate(true);
    Tween p = FloatTween(m, paused, 10, 1);
    p.Pause();
    // The first number is scaled time and the second unscaled, so only the tween with
    // SetUpdate(true) moves, by half of 10.
    m.Advance(0, 0.5f); // game time stopped
    EXPECT_EQ(scaled.value, 0);
    EXPECT_FLOAT_EQ(unscaled.value, 5);
    EXPECT_EQ(paused.value, 0);
    EXPECT_FALSE(p.IsPlaying());
    p.Play();
    m.Advance(0.25f, 0.25f);
    EXPECT_FLOAT_EQ(scaled.value, 2.5f);
    EXPECT_FLOAT_EQ(paused.value, 2.5f);
}

TEST(TweenTest, DelayedCallsAndVirtualValues) {
    TweenManager m;
    int calls = 0;
    m.DelayedCall(0.5f, [&] { ++calls; });
    // The three calls add 1, 100 and 10, so the sum tells which of them ran.
    Tween cancelled = m.DelayedCall(0.5f, [&] { calls += 100; });
    m.DelayedCall(
        0.5f, [&] { calls += 10; }, true);
    std::vector<float> seen;
    m.Virtual(0, 100, 1, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    cancelled.Kill();
    m.Advance(0, 0.5f);
    EXPECT_EQ(calls, 10) << "only the unscaled call runs while game time is stopped";
    m.Advance(0.25f, 0.25f);
    EXPECT_EQ(calls, 10);
    m.Advance(0.25f, 0.25f);
    EXPECT_EQ(calls, 11);
    // No leading 0 is recorded, which shows that the advance with zero scaled time did not call
    // the setter.
    EXPECT_EQ(seen, (std::vector<float>{25, 50}));
}

TEST(TweenTest, ValuesOfEveryTypeAndSideEffectFreeValueAt) {
    TweenManager m;
    Vec2 v2{0, 0};
    Vec3 v3{1, 1, 1};
    Color color{1, 1, 1, 1};
    int updates = 0;
    Tween t2 = m.To([&] { return v2; }, [&](Vec2 v) { v2 = v; }, Vec2{4, -4}, 1).SetEase(Ease::Linear);
    Tween t3 = m.To([&] { return v3; }, [&](Vec3 v) { v3 = v; }, Vec3{3, 1, -1}, 1).SetEase(Ease::Linear);
    // Alpha runs from 1 to 0.2 over 0.8 s. InOutSine is at one half in the middle, so at 0.4 s
    // alpha is 1 - 0.8 * 0.5 = 0.6.
    Tween tc = m.To([&] { return color; }, [&](Color c) { color = c; }, Color{1, 1, 1, 0.2f}, 0.8f)
                   .SetEase(Ease::InOutSine)
                   .OnUpdate([&] { ++updates; });

    // Asking about the future touches nothing.
    EXPECT_EQ(t2.ValueAt<Vec2>(0.5), (Vec2{2, -2}));
    EXPECT_EQ(t3.ValueAt<Vec3>(0.5), (Vec3{2, 1, 0}));
    EXPECT_FLOAT_EQ(tc.ValueAt<Color>(0.4).a, 0.6f);
    EXPECT_EQ(v2, (Vec2{0, 0}));
    EXPECT_EQ(updates, 0);

    LogCapture log(m.log());
    // Reading a Vec2 tween as a float gives zero and a warning. The capture must already exist to
    // see that warning.
    EXPECT_EQ(t2.ValueAt<float>(0.5), 0.0f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "ValueAt"));

    AdvanceFor(m, 0.5);
    EXPECT_EQ(v2, (Vec2{2, -2}));
    EXPECT_EQ(v3, (Vec3{2, 1, 0}));
    EXPECT_FLOAT_EQ(color.a, tc.ValueAt<Color>(0.5).a);
    EXPECT_EQ(color.r, 1);
    EXPECT_EQ(updates, 2);
}

TEST(TweenTest, BadSettingsAreLoggedAndReplacedBySafeOnes) {
    Log log;
    LogCapture capture(log);
    TweenManager m(&log);
    Box a, b, c;
    Tween negative = FloatTween(m, a, 10, -1); // plays as an instant tween
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "duration"));
    // The replacements show in play: b reaches 2.5 after the first 0.25 s, so no delay is left,
    // and it ends after one run.
    FloatTween(m, b, 10, 1).SetLoops(-5).SetDelay(std::nanf(""));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "loops"));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "delay"));
    // A zero duration repeated without end could never finish, so the tween must end within a
    // single advance.
    Tween instantForever = FloatTween(m, c, 10, 0).SetLoops(-1);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "endless"));
    m.Advance(0.25f, 0.25f);
    EXPECT_EQ(a.value, 10);
    EXPECT_EQ(c.value, 10);
    EXPECT_FALSE(instantForever.IsActive());
    EXPECT_FLOAT_EQ(b.value, 2.5f);
    AdvanceFor(m, 1);
    EXPECT_EQ(m.ActiveCount(), 0) << "the bad loop count played once";
}

} // namespace
} // namespace engine
