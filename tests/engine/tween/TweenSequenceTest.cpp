/*
 * Tests sequences, which place tweens, pauses and callbacks on one timeline and play them as a
 * single tween. The tests build a sequence first and then advance the manager, because a sequence
 * refuses new steps once it has started. Values live in Box objects that the tweens read and
 * write, so a check on a box shows where the timeline stands. The cases cover step times, looping,
 * clock choice, killing and nesting.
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

// The state expected at one moment. The fired list is cumulative, so a later sample repeats the
// callbacks of the earlier ones.
struct Sample {
    double time;
    float x, y, z;
    std::vector<std::string> fired; // callbacks fired so far
};

TEST(TweenSequenceTest, AppendJoinInsertIntervalAndCallbacksKeepTheirTimes) {
    TweenManager m;
    Box x, y, z;
    std::vector<std::string> fired;
    double now = 0;
    // The returned callback copies the name, since the parameter is gone by the time it fires, but
    // refers to now and fired so that it sees the current time and adds to the shared list.
    auto mark = [&](std::string name) {
        return [&fired, &now, name] { fired.push_back(name + "@" + std::to_string(now)); };
    };

    TweenSequence s = m.CreateSequence();
    s.Append(FloatTween(m, x, 10, 1))             // 0 .. 1
        .Join(FloatTween(m, y, 5, 0.5f))          // 0 .. 0.5, with the step before
        .AppendInterval(0.5f)                     // 1 .. 1.5
        .AppendCallback(mark("appended"))         // 1.5
        .Append(FloatTween(m, x, 0, 1))           // 1.5 .. 2.5, starting from 10
        .Insert(0.25f, FloatTween(m, z, 1, 0.5f)) // 0.25 .. 0.75
        .InsertCallback(0.75f, mark("inserted"));
    int completes = 0;
    s.OnComplete([&] { ++completes; });
    // The appended parts give 1 + 0.5 + 1 = 2.5. The joined step ends at 0.5 and the inserted one
    // at 0.75, so neither makes the sequence longer.
    EXPECT_DOUBLE_EQ(s.Duration(), 2.5);

    // At 0.5 s, for example, z has played 0.25 s of its 0.5 s and stands at 0.5, while y has just
    // reached its end.
    const Sample samples[] = {
        {0.25, 2.5f, 2.5f, 0.0f, {}},
        {0.5, 5.0f, 5.0f, 0.5f, {}},
        {0.75, 7.5f, 5.0f, 1.0f, {"inserted@0.750000"}},
        {1.25, 10.0f, 5.0f, 1.0f, {"inserted@0.750000"}},
        {1.5, 10.0f, 5.0f, 1.0f, {"inserted@0.750000", "appended@1.500000"}},
        {2.0, 5.0f, 5.0f, 1.0f, {"inserted@0.750000", "appended@1.500000"}},
        {2.5, 0.0f, 5.0f, 1.0f, {"inserted@0.750000", "appended@1.500000"}},
    };
    for (const Sample& sample : samples) {
        // Time carries over from one sample to the next, so the samples must be in ascending
        // order. Steps of 0.25 are exact in binary, which lets callbacks fall precisely on a step.
        while (now < sample.time - 1e-9) {
            // Moved forward before the advance, so a callback fired during it records the time at
            // the end of that step.
            now += 0.25;
            m.Advance(0.25f, 0.25f);
        }
        SCOPED_TRACE("at " + std::to_string(sample.time));
        EXPECT_FLOAT_EQ(x.value, sample.x);
        EXPECT_FLOAT_EQ(y.value, sample.y);
        EXPECT_FLOAT_EQ(z.value, sample.z);
        EXPECT_EQ(fired, sample.fired);
    }
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(s.IsActive());
    AdvanceFor(m, 1);
    EXPECT_EQ(fired.size(), 2u) << "callbacks fire once";
}

// A single advance of 5 s covers the whole 2 s timeline. If the sequence jumped straight to its
// end, both callbacks would see 20; seeing 10 and then 20 shows that a step is finished before the
// callback behind it runs.
TEST(TweenSequenceTest, OneLongStepStillPassesEveryStepInOrder) {
    TweenManager m;
    Box x;
    std::vector<float> seenByCallback;
    TweenSequence s = m.CreateSequence();
    s.Append(FloatTween(m, x, 10, 1))
        .AppendCallback([&] { seenByCallback.push_back(x.value); })
        .Append(FloatTween(m, x, 20, 1))
        .AppendCallback([&] { seenByCallback.push_back(x.value); });
    m.Advance(5, 5);
    EXPECT_EQ(seenByCallback, (std::vector<float>{10, 20}));
    EXPECT_FLOAT_EQ(x.value, 20);
}

TEST(TweenSequenceTest, StepsReadTheirStartWhenReachedSoCallbacksCanSetItUp) {
    TweenManager m;
    Box x{0};
    TweenSequence s = m.CreateSequence();
    // Had the last step read its start while being built, it would run from 0 to 0. Reading it at
    // 0.5 s gives 100, so halfway through, at 1 s, the value is 50.
    s.AppendInterval(0.5f).AppendCallback([&] { x.value = 100; }).Append(FloatTween(m, x, 0, 1));
    AdvanceFor(m, 0.25);
    EXPECT_EQ(x.value, 0);
    AdvanceFor(m, 0.75);
    EXPECT_FLOAT_EQ(x.value, 50);
}

// Counts and value expected after playing a new sequence from zero up to the given time.
struct SequenceLoopCase {
    LoopType type;
    double time;
    float value;
    int stepCompletes;
    int midCallbacks;   // the callback at 0.5 s
    int startCallbacks; // the callback at 0 s
};

// One pass lasts 2 s. Yoyo at 3.75 s is 0.25 s from the start on the way back, so x is 4 + 6 *
// 0.25 = 5.5, and the callback at 0.5 s has fired at 0.5 and 3.5 s. Restart at 5.25 s is 1.25 s
// into the third pass, so x is 10 + 10 * 0.25 = 12.5.
TEST(TweenSequenceTest, LoopsYoyoBackwardsOrRestartFromTheFirstStart) {
    // x: 4 -> 10 in 1 s, then -> 20 in 1 s; callbacks at 0 and 0.5 s.
    const SequenceLoopCase cases[] = {
        {LoopType::Yoyo, 1.5, 15.0f, 0, 1, 1},
        {LoopType::Yoyo, 2.5, 15.0f, 1, 1, 1},   // playing back: 1.5 s into the timeline
        {LoopType::Yoyo, 3.75, 5.5f, 1, 2, 1},   // the callbacks fire again on the way back...
        {LoopType::Yoyo, 4.25, 5.5f, 2, 2, 2},   // ...but not twice at the turn
        {LoopType::Restart, 2.0, 4.0f, 1, 1, 2}, // every step back at its start
        {LoopType::Restart, 2.75, 8.5f, 1, 2, 2},
        {LoopType::Restart, 5.25, 12.5f, 2, 3, 3},
    };
    for (const SequenceLoopCase& c : cases) {
        SCOPED_TRACE(std::string(c.type == LoopType::Yoyo ? "yoyo" : "restart") + " at " + std::to_string(c.time));
        TweenManager m;
        // A start other than zero shows whether a loop returns to the recorded start or merely to
        // a default value.
        Box x{4};
        int stepCompletes = 0, midCallbacks = 0, startCallbacks = 0;
        TweenSequence s = m.CreateSequence();
        s.Append(FloatTween(m, x, 10, 1)).Append(FloatTween(m, x, 20, 1)).InsertCallback(0.5f, [&] { ++midCallbacks; });
        // Added after the other steps although it lies at time 0: an insert is placed by its time,
        // not by the order of the calls.
        s.InsertCallback(0, [&] { ++startCallbacks; });
        s.SetLoops(-1, c.type).OnStepComplete([&] { ++stepCompletes; });
        AdvanceFor(m, c.time);
        EXPECT_FLOAT_EQ(x.value, c.value);
        EXPECT_EQ(stepCompletes, c.stepCompletes);
        EXPECT_EQ(midCallbacks, c.midCallbacks);
        EXPECT_EQ(startCallbacks, c.startCallbacks);
    }
}

TEST(TweenSequenceTest, ARestartPutsStepsOnOtherPropertiesBackToTheirStart) {
    TweenManager m;
    Box x, y;
    TweenSequence s = m.CreateSequence();
    s.Append(FloatTween(m, x, 10, 1)).Append(FloatTween(m, y, 10, 1)).SetLoops(-1);
    // This is 0.25 s into the second pass. The step on y covers 1 s to 2 s and had reached 10 in
    // the first pass, so the restart itself must put it back.
    AdvanceFor(m, 2.25);
    EXPECT_FLOAT_EQ(x.value, 2.5f);
    EXPECT_FLOAT_EQ(y.value, 0) << "not left at its end until the timeline reaches it again";
}

// One round takes 0.7 + 0.05 + 1 + 0.35 + 0.15 = 2.25 s. Seven rounds and the opening 0.1 s make
// 15.85 s; the joined steps run beside the 0.35 s step and add nothing.
TEST(TweenSequenceTest, DurationOfARevealBuiltFromManyStepsAndOnUnscaledTime) {
    TweenManager m;
    Box circle, highlight, character, scale, alpha;
    TweenSequence s = m.CreateSequence();
    s.AppendInterval(0.1f);
    for (int i = 0; i < 7; ++i) {
        // The getter returns a fixed rotation and the setter discards its input, so this step
        // contributes nothing but its length.
        s.Append(
             m.ToRotation([] { return Quat{}; }, [](Quat) {}, Vec3{0, 0, -50.0f * i}, 0.7f).SetEase(Ease::InOutCubic))
            .AppendInterval(0.05f)
            .AppendCallback([&] { highlight.value = 1; })
            .AppendInterval(1)
            .AppendCallback([&] {
                // Resets the three values just before the steps that animate them. Those steps
                // read their start when reached, so every round begins from here and not from the
                // end of the round before.
                character.value = -150;
                scale.value = 0;
                alpha.value = 0;
            })
            .Append(FloatTween(m, character, 0, 0.35f).SetEase(Ease::OutCubic))
            .Join(FloatTween(m, scale, 1, 0.35f).SetEase(Ease::OutBack))
            .Join(m.To([&] { return alpha.value; }, [&](float v) { alpha.value = v; }, 1, 0.35f))
            .AppendCallback([&] { highlight.value = 0; })
            .AppendInterval(0.15f);
    }
    // Set on the sequence as a whole; the steps inside follow its clock without being switched
    // themselves.
    s.SetUpdate(true);
    EXPECT_NEAR(s.Duration(), 15.85, 1e-5);
    bool done = false;
    s.OnComplete([&] { done = true; });
    // Game time stopped: the reveal still plays on real time.
    for (int frame = 0; frame < 1000 && !done; ++frame) m.Advance(0, 1.0f / 60);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(character.value, 0);
    EXPECT_FLOAT_EQ(scale.value, 1);
    EXPECT_FLOAT_EQ(alpha.value, 1);
    EXPECT_EQ(highlight.value, 0);
}

TEST(TweenSequenceTest, KillingBySequenceOrTargetAndRefusedChanges) {
    Log log;
    LogCapture capture(log);
    TweenManager m(&log);
    Box x, y, z;
    Tween step = FloatTween(m, x, 10, 1);
    TweenSequence s = m.CreateSequence();
    // The sequence is given y as its target while its step moves x, so the two KillAll calls below
    // can tell the target of the step from that of the sequence.
    s.Append(step).SetTarget(TweenTarget(&y));
    AdvanceFor(m, 0.25);

    // Steps inside a sequence are not reached by their own target, and cannot be killed alone.
    EXPECT_EQ(m.KillAll(&x), 0);
    step.Kill();
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "inside a sequence"));
    EXPECT_TRUE(step.IsActive());
    // The sequence has already been advanced, so this append is refused with a warning.
    s.Append(FloatTween(m, z, 1, 1));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "started"));
    TweenSequence other = m.CreateSequence();
    // A tween can belong to one sequence at a time, and step still belongs to s.
    other.Append(step);
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "already in a sequence"));

    // The sequence's own target reaches it, and its steps die with it.
    EXPECT_EQ(m.KillAll(&y, true), 1);
    EXPECT_FLOAT_EQ(x.value, 10);
    EXPECT_FALSE(step.IsActive());
    EXPECT_FALSE(s.IsActive());
}

// The 3 s advance would cover the whole 2 s timeline, so the kill has to take effect in the middle
// of an advance. Otherwise x would go on to 0, and the later callback and the completion would
// both fire.
TEST(TweenSequenceTest, ACallbackKillingItsOwnSequenceStopsItThere) {
    TweenManager m;
    Box x;
    int completes = 0, later = 0;
    TweenSequence s = m.CreateSequence();
    s.Append(FloatTween(m, x, 10, 1))
        .AppendCallback([&] { s.Kill(); })
        .AppendCallback([&] { ++later; })
        .Append(FloatTween(m, x, 0, 1))
        .OnComplete([&] { ++completes; });
    m.Advance(3, 3);
    EXPECT_FLOAT_EQ(x.value, 10);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(s.IsActive());
}

TEST(TweenSequenceTest, SequencesNestAndANewOneCanBeBuiltWhenTheLastCompletes) {
    TweenManager m;
    Box x, y;
    int runs = 0;
    TweenSequence current;
    // A std::function is used because the completion callback has to call the builder again. It is
    // captured by reference, so it must stay alive as long as the sequences it builds are being
    // advanced.
    std::function<void()> build = [&] {
        ++runs;
        TweenSequence inner = m.CreateSequence();
        inner.Append(FloatTween(m, y, 1, 0.5f)).Append(FloatTween(m, y, 0, 0.5f));
        current = m.CreateSequence();
        // The inner sequence lasts 1 s in total and plays beside the tween on x. The target is the
        // run number at building time, so the second run moves x from 1 to 2.
        current.Append(inner).Join(FloatTween(m, x, float(runs), 1)).OnComplete([&] { build(); });
    };
    build();
    AdvanceFor(m, 0.5);
    EXPECT_FLOAT_EQ(y.value, 1);
    EXPECT_FLOAT_EQ(x.value, 0.5f);
    AdvanceFor(m, 0.5);
    EXPECT_EQ(runs, 2);
    EXPECT_FLOAT_EQ(y.value, 0);
    AdvanceFor(m, 1); // the rebuilt one waited for the next advance, or it would be a step ahead
    EXPECT_EQ(runs, 3);
    EXPECT_FLOAT_EQ(x.value, 2);
}

} // namespace
} // namespace engine
