// Timed sequences: when each kind of wait ends, nesting, and every way a sequence stops for good.

#include "engine/tasks/Sequence.h"
#include "engine/tasks/SequenceScheduler.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using testing::Only;
using testing::Recorder;
using testing::Step;
using testing::TestWorld;
using testing::Without;
using Lines = std::vector<std::string>;

// Owns sequences and marks "what@frame" in the world's record log.
class Runner : public Component {
public:
    // Lets a sequence body stop itself. It is assigned after StartSequence returns, so a body must
    // have suspended once before it reads this.
    SequenceHandle handle;
    void Mark(const std::string& what) {
        TestWorld::RecordsOf(world()).push_back(what + "@" + std::to_string(world().frameCount()));
    }
};

// Counts locals of sequence bodies made and destroyed: a stopped sequence must destroy its locals.
struct Counts {
    int made = 0;
    int gone = 0;
};
struct Guard {
    explicit Guard(Counts* c) : counts(c) { ++counts->made; }
    ~Guard() { ++counts->gone; }
    // A copy would raise gone without raising made, and the tests rely on the two matching once
    // all bodies are destroyed.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Counts* counts;
};

// Brackets any wait with two marks, so a test reads off when it began and when it ended. The wait
// is taken by value and so lives in the coroutine frame; a reference would dangle once the
// StartSequence expression is over.
template <class W>
Sequence Around(Runner* r, W wait) {
    r->Mark("begin");
    co_await wait;
    r->Mark("end");
}

// Never finishes by itself, so its Guard is destroyed only when the sequence is stopped. The name
// is passed by value because a reference to the default argument would dangle after the first
// suspension.
Sequence Ticks(Runner* r, Counts* counts, std::string name = "tick") {
    Guard g(counts);
    for (;;) {
        co_await WaitFrame();
        r->Mark(name);
    }
}

Sequence FramesThenDone(Runner* r, std::string name, int frames) {
    // With frames at 0 the loop body is skipped and the sequence ends without ever suspending.
    for (int i = 0; i < frames; ++i) co_await WaitFrame();
    r->Mark(name + " done");
}

class SequenceTest : public ::testing::Test {
protected:
    Runner& AddRunner(const char* name = "R", GameObject* parent = nullptr) {
        return *tw.Create(name, parent).AddComponent<Runner>();
    }
    TestWorld tw;
    Counts counts;
};

// ---- waits ------------------------------------------------------------------------------------

TEST_F(SequenceTest, FirstSegmentRunsInsideStartSequence) {
    Runner& r = AddRunner();
    // The first segment runs synchronously, before StartSequence returns, which is why "begin"
    // carries frame 0 although no frame has run.
    SequenceHandle h = r.StartSequence(Around(&r, WaitFrame()));
    EXPECT_EQ(tw.TakeRecords(), (Lines{"begin@0"}));
    EXPECT_TRUE(h.IsRunning());
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"end@1"}));
    EXPECT_FALSE(h.IsRunning()) << "ended";
    EXPECT_EQ(tw->sequences().RunningCount(), 0u);
}

TEST_F(SequenceTest, ASequenceWithoutWaitsEndsInsideStartSequence) {
    Runner& r = AddRunner();
    // Nothing suspends, so the handle that comes back already belongs to an ended sequence.
    SequenceHandle h = r.StartSequence(FramesThenDone(&r, "instant", 0));
    EXPECT_EQ(tw.TakeRecords(), (Lines{"instant done@0"}));
    EXPECT_FALSE(h.IsRunning());
}

struct ScaledWaitCase {
    double frameSeconds;
    float timeScale;
    int framesBefore; // frames run before the wait begins
    double seconds;
    // Counted from the start of the world, not from the start of the wait: after 5 frames, a 0.2 s
    // wait at 0.1 s a frame ends in frame 7.
    int64_t endFrame;
};

TEST_F(SequenceTest, ScaledWaitEndsOnTheFirstLaterFrameThatReachesItsEnd) {
    // Scale 0.5 turns 0.1 s frames into 0.05 s, so 0.2 s takes 4 frames; scale 2 makes them 0.2 s,
    // so 1.0 s takes 5. A wait of 0 still lasts until the next frame. Ten additions of 0.1 in
    // double fall just short of 1.0, so an exact comparison would end that case a frame late.
    const ScaledWaitCase cases[] = {
        {0.1, 1, 0, 0.3, 3},    {0.1, 1, 0, 1.0, 10}, {0.1, 1, 0, 0.25, 3},  {0.1, 1, 0, 0.05, 1},
        {0.1, 1, 0, 0.0, 1},    {0.1, 1, 5, 0.0, 6},  {0.1, 1, 5, 0.2, 7},   {0.02, 1, 0, 0.05, 3},
        {0.02, 1, 3, 0.02, 4},  {0.25, 1, 0, 0.5, 2}, {0.016, 1, 0, 0.1, 7}, {1.0 / 60.0, 1, 0, 1.0, 60},
        {0.1, 0.5f, 0, 0.2, 4}, {0.1, 2, 0, 1.0, 5},  {0.5, 1, 0, 1.0, 3}, // each long frame counts as 1/3 s
    };
    for (const auto& c : cases) {
        // Every case gets a world of its own, so frame count, time and scale do not carry over.
        TestWorld world;
        Runner& r = *world.Create("R").AddComponent<Runner>();
        world->time().SetTimeScale(c.timeScale);
        world.Frames(c.framesBefore, c.frameSeconds);
        SequenceHandle h = r.StartSequence(Around(&r, WaitSeconds(c.seconds)));
        int64_t ended = world.FramesUntil([&] { return !h.IsRunning(); }, 200, c.frameSeconds);
        EXPECT_EQ(ended, c.endFrame) << "dt " << c.frameSeconds << " scale " << c.timeScale << " from frame "
                                     << c.framesBefore << " wait " << c.seconds;
        // The handle alone would also report a stopped sequence as over; the mark proves that the
        // body resumed in that frame.
        EXPECT_EQ(world.records().back(), "end@" + std::to_string(c.endFrame));
    }
}

TEST_F(SequenceTest, WaitBegunDuringAFrameCountsFromThatFramesTime) {
    Recorder& host = tw.AddRecorder(tw.Create("Host"));
    host.recordFrameSteps = false;
    Runner& r = *host.gameObject().AddComponent<Runner>();
    // Frame 2 is at 0.2 s, so its 0.3 s wait ends at 0.5 s in frame 5. The zero wait begun in
    // frame 3 must not end within frame 3, but in frame 4.
    host.On(Step::Update, [&](Recorder& self) {
        if (self.world().frameCount() == 2) r.StartSequence(Around(&r, WaitSeconds(0.3)));
        if (self.world().frameCount() == 3) r.StartSequence(Around(&r, WaitSeconds(0)));
    });
    // A one-frame wait begun as late as LateUpdate still ends in the next frame, 4, together with
    // the zero wait begun in Update.
    host.On(Step::LateUpdate, [&](Recorder& self) {
        if (self.world().frameCount() == 3) r.StartSequence(Around(&r, WaitFrame()));
    });
    // Drops whatever was recorded during setup, so that only lines from the six frames are
    // compared.
    tw.TakeRecords();
    tw.Frames(6, 0.1);
    EXPECT_EQ(Without(tw.TakeRecords(), {"Start"}),
              (Lines{"begin@2", "begin@3", "begin@3", "end@4", "end@4", "end@5"}));
}

TEST_F(SequenceTest, TimeScaleZeroHoldsScaledWaitsButNotRealOnes) {
    Runner& r = AddRunner();
    tw->time().SetTimeScale(0);
    SequenceHandle scaled = r.StartSequence(Around(&r, WaitSeconds(0.2)));
    SequenceHandle real = r.StartSequence(Around(&r, WaitRealSeconds(0.3)));
    tw.TakeRecords();
    tw.Frames(100, 0.1);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"end@3"})) << "the real wait ends; the scaled one waits";
    EXPECT_TRUE(scaled.IsRunning());
    EXPECT_FALSE(real.IsRunning());

    tw->time().SetTimeScale(1);
    // The scaled wait made no progress in the 100 frames before. It needs two frames of 0.1 s for
    // its 0.2 s and ends in frame 102; the third frame shows that nothing follows.
    tw.Frames(3, 0.1);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"end@102"}));
}

TEST_F(SequenceTest, RealWaitIgnoresTheTimeScale) {
    for (float scale : {0.0f, 0.25f, 1.0f, 4.0f}) {
        TestWorld world;
        Runner& r = *world.Create("R").AddComponent<Runner>();
        world->time().SetTimeScale(scale);
        SequenceHandle h = r.StartSequence(Around(&r, WaitRealSeconds(0.5)));
        // 0.5 s at 0.1 s a frame is 5 frames at every scale, including 0.
        EXPECT_EQ(world.FramesUntil([&] { return !h.IsRunning(); }, 100, 0.1), 5) << "scale " << scale;
    }
}

TEST_F(SequenceTest, WaitUntilAndWaitWhileTestOncePerFrameStartingNextFrame) {
    Runner& r = AddRunner();
    bool open = false;
    int untilTests = 0, whileTests = 0;
    // The lambdas refer to locals of this test, which is sound because both sequences end in frame
    // 3, before those locals go. One flag ends both waits: WaitUntil ends on true, WaitWhile on
    // false.
    r.StartSequence(Around(&r, WaitUntil([&] {
        ++untilTests;
        return open;
    })));
    r.StartSequence(Around(&r, WaitWhile([&] {
        ++whileTests;
        return !open;
    })));
    EXPECT_EQ(untilTests, 0) << "not tested in the frame the wait began";
    EXPECT_EQ(whileTests, 0);
    tw.TakeRecords();
    tw.Frames(2);
    EXPECT_EQ(untilTests, 2);
    EXPECT_EQ(whileTests, 2);
    open = true;
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"end@3", "end@3"}));
    tw.Frames(3);
    EXPECT_EQ(untilTests, 3) << "never tested again after it held";
    EXPECT_EQ(whileTests, 3);
}

TEST_F(SequenceTest, WaitUntilThatHoldsAtOnceStillEndsNextFrame) {
    Runner& r = AddRunner();
    // Even a condition that is true from the start is first tested in the next frame, so "end"
    // cannot appear at frame 0.
    r.StartSequence(Around(&r, WaitUntil([] { return true; })));
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"begin@0", "end@1"}));
}

// Marks the number of the fixed step and whether the body resumed while that step was still in
// progress, so a resume later in the frame would read "outside".
Sequence PhysicsSteps(Runner* r, int count) {
    for (int i = 0; i < count; ++i) {
        co_await WaitPhysicsStep();
        const Time& t = r->world().time();
        r->Mark("step" + std::to_string(t.fixedStepCount()) + (t.inFixedStep() ? " in step" : " outside"));
    }
}

TEST_F(SequenceTest, WaitPhysicsStepResumesRightAfterTheNextFixedStep) {
    Runner& r = AddRunner();
    r.StartSequence(PhysicsSteps(&r, 2));
    tw.Frames(4, 0.01); // a fixed step every other frame
    EXPECT_EQ(tw.TakeRecords(), (Lines{"step1 in step@2", "step2 in step@4"}));

    r.StartSequence(PhysicsSteps(&r, 4));
    // The step count carries on from the two steps above. Two marks in each frame show that a wait
    // begun right after one fixed step ends with the next step of the same frame, not a frame
    // later.
    tw.Frames(2, 0.04); // two fixed steps a frame
    EXPECT_EQ(tw.TakeRecords(), (Lines{"step3 in step@5", "step4 in step@5", "step5 in step@6", "step6 in step@6"}));

    r.StartSequence(PhysicsSteps(&r, 1));
    tw->time().SetTimeScale(0);
    tw.Frames(20, 0.04);
    EXPECT_TRUE(tw.TakeRecords().empty()) << "no physics step while time stands still";
}

Sequence WaitFor(Runner* r, SequenceHandle other) {
    co_await WaitForSequence(other);
    r->Mark("waited");
}

// Unlike a co_await on the child itself, this starts it as an independent sequence with its own
// handle and waits through that. The parent was started before the child, the reverse of the order
// in WaitFor's test.
Sequence StartChildAndWait(Runner* r, int frames) {
    SequenceHandle child = r->StartSequence(FramesThenDone(r, "child", frames));
    co_await WaitForSequence(child);
    r->Mark("waited");
}

TEST_F(SequenceTest, WaitForSequenceEndsInTheFrameTheOtherEndsWhicheverStartedFirst) {
    Runner& r = AddRunner();
    SequenceHandle other = r.StartSequence(FramesThenDone(&r, "other", 3));
    r.StartSequence(WaitFor(&r, other));
    tw.Frames(5);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"other done@3", "waited@3"}));

    // Started at frame 5, the child needs two frames and ends in 7. The waiting parent must
    // continue in that same frame although it started first.
    r.StartSequence(StartChildAndWait(&r, 2));
    tw.Frames(5);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"child done@7", "waited@7"}));
}

TEST_F(SequenceTest, WaitForSequenceEndsWhenTheOtherIsStoppedOrWasNeverStarted) {
    Runner& r = AddRunner();
    SequenceHandle other = r.StartSequence(Ticks(&r, &counts, "other"));
    r.StartSequence(WaitFor(&r, other));
    // An empty handle counts as a sequence that is already over, so this wait ends in the next
    // frame, 1, instead of hanging.
    r.StartSequence(WaitFor(&r, SequenceHandle{}));
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"other@1", "waited@1"}));
    // The stop falls between frames, so the waiting sequence learns of it in frame 2. A stopped
    // target releases its waiters just as a finished one does.
    r.StopSequence(other);
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"waited@2"}));
}

Sequence Instant(Runner* r) {
    r->Mark("instant");
    // Makes the function a coroutine; without a co_ keyword it would be an ordinary function that
    // returns no Sequence.
    co_return;
}

// The innermost of three levels, awaited directly by Middle and not started through the scheduler,
// so it has no handle and can only be stopped along with its parents.
Sequence Child(Runner* r, Counts* counts) {
    Guard g(counts);
    r->Mark("c1");
    co_await WaitFrame();
    co_await WaitFrame();
    r->Mark("c2");
}

Sequence Middle(Runner* r, Counts* counts) {
    Guard g(counts);
    r->Mark("m1");
    co_await Child(r, counts);
    r->Mark("m2");
    co_await WaitSeconds(0.04);
    r->Mark("m3");
}

// Instant ends without suspending, so "o2" follows in the same segment. Instant holds no Guard:
// one full run makes three, one each for Outer, Middle and Child.
Sequence Outer(Runner* r, Counts* counts) {
    Guard g(counts);
    r->Mark("o1");
    co_await Instant(r);
    r->Mark("o2");
    co_await Middle(r, counts);
    r->Mark("o3");
    co_await WaitFrame();
    r->Mark("o4");
}

TEST_F(SequenceTest, NestedSequenceContinuesRightAfterTheChildEnds) {
    Runner& r = AddRunner();
    SequenceHandle h = r.StartSequence(Outer(&r, &counts));
    EXPECT_EQ(tw.TakeRecords(), (Lines{"o1@0", "instant@0", "o2@0", "m1@0", "c1@0"}));
    tw.Frames(6);
    // Child's two waits end in frame 2 and Middle goes on at once. Its 0.04 s at 0.02 s a frame
    // ends in frame 4, where Outer continues in the same frame; the last WaitFrame leads to 5.
    EXPECT_EQ(tw.TakeRecords(), (Lines{"c2@2", "m2@2", "m3@4", "o3@4", "o4@5"}));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(counts.made, 3);
    EXPECT_EQ(counts.gone, 3);
}

// ---- stopping ---------------------------------------------------------------------------------

TEST_F(SequenceTest, StoppedByHandleItNeverResumesAndItsLocalsAreDestroyed) {
    Runner& r = AddRunner();
    SequenceHandle h = r.StartSequence(Ticks(&r, &counts));
    tw.Frames(2);
    r.StopSequence(h);
    EXPECT_FALSE(h.IsRunning());
    // The handle's own conversion to bool turns false along with IsRunning.
    EXPECT_FALSE(h);
    EXPECT_EQ(counts.gone, 1) << "the body's locals go at once";
    tw.Frames(3);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"tick@1", "tick@2"}));
    r.StopSequence(h); // a second stop is harmless
    EXPECT_EQ(tw->sequences().RunningCount(), 0u);
}

TEST_F(SequenceTest, StoppingAnOuterSequenceDestroysTheLocalsOfEveryNestedLevel) {
    Runner& r = AddRunner();
    SequenceHandle h = r.StartSequence(Outer(&r, &counts));
    // After one frame all three levels are suspended: Child in its second WaitFrame, Middle on
    // Child, Outer on Middle. Stopping through the outer handle has to destroy the whole chain.
    tw.Frame();
    EXPECT_EQ(counts.made, 3);
    r.StopSequence(h);
    EXPECT_EQ(counts.gone, 3);
    tw.Frames(6);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"o1@0", "instant@0", "o2@0", "m1@0", "c1@0"}));
}

TEST_F(SequenceTest, StopAllSequencesStopsOnlyThatComponentsSequences) {
    Runner& a = AddRunner("A");
    Runner& b = AddRunner("B");
    SequenceHandle a1 = a.StartSequence(Ticks(&a, &counts, "a1"));
    SequenceHandle a2 = a.StartSequence(Outer(&a, &counts));
    SequenceHandle b1 = b.StartSequence(Ticks(&b, &counts, "b1"));
    tw.Frame();
    tw.TakeRecords();
    a.StopAllSequences();
    EXPECT_FALSE(a1.IsRunning());
    EXPECT_FALSE(a2.IsRunning());
    EXPECT_TRUE(b1.IsRunning());
    // One Guard from a1 and three from the nested a2; b1 keeps its own.
    EXPECT_EQ(counts.gone, 4);
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"b1@2"}));
}

Sequence StopsItselfByHandle(Runner* r, Counts* counts) {
    Guard g(counts);
    // Suspends first so that the test can store the handle in the runner before the body reads it.
    co_await WaitFrame();
    // The body is executing at this point, so its frame cannot be destroyed yet. The segment runs
    // on to the next co_await, and there the sequence ends.
    r->StopSequence(r->handle);
    r->Mark("rest of the segment");
    co_await WaitFrame();
    r->Mark("never");
}

Sequence StopsAllFromInside(Runner* r, Counts* counts) {
    Guard g(counts);
    co_await WaitFrame();
    r->StopAllSequences();
    // Awaited after the stop, the child still runs its first segment, hence "c1", and goes
    // together with its parent at its first wait.
    co_await Child(r, counts);
    r->Mark("never");
}

TEST_F(SequenceTest, StoppedFromInsideItsOwnSegmentItEndsWhenTheSegmentSuspends) {
    Runner& r = AddRunner();
    r.handle = r.StartSequence(StopsItselfByHandle(&r, &counts));
    SequenceHandle other = r.StartSequence(StopsAllFromInside(&r, &counts));
    tw.Frame();
    EXPECT_FALSE(r.handle.IsRunning());
    EXPECT_FALSE(other.IsRunning());
    // One Guard in each of the two bodies plus one in the child begun after the stop; all three
    // must be gone within the frame.
    EXPECT_EQ(counts.made, 3);
    EXPECT_EQ(counts.gone, 3);
    tw.Frames(4);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"rest of the segment@1", "c1@1"}));
}

TEST_F(SequenceTest, DeactivatingTheObjectEndsItsSequencesForGood) {
    GameObject& house = tw.Create("House");
    Runner& r = AddRunner("R", &house);
    SequenceHandle h = r.StartSequence(Ticks(&r, &counts));
    tw.Frame();
    // Deactivates the parent, not the runner's own object, so the effect has to reach children.
    // The locals go at once, without waiting for the end of a frame as with Destroy.
    house.SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(counts.gone, 1);
    tw.Frame();
    house.SetActive(true);
    tw.Frames(3);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"tick@1"})) << "reactivation does not bring it back";
}

TEST_F(SequenceTest, DestroyingTheComponentOrItsObjectEndsItsSequencesAtTheEndOfTheFrame) {
    Runner& a = AddRunner("A");
    Runner& b = AddRunner("B");
    SequenceHandle ha = a.StartSequence(Ticks(&a, &counts, "a"));
    SequenceHandle hb = b.StartSequence(Ticks(&b, &counts, "b"));
    tw.Frame();
    tw->Destroy(&a);
    tw->Destroy(&b.gameObject());
    EXPECT_TRUE(ha.IsRunning()) << "until the end of the frame";
    // Both sequences still tick in this frame, since destruction takes effect only at its end;
    // that gives "a@2" and "b@2" in the expected lines.
    tw.Frame();
    EXPECT_FALSE(ha.IsRunning());
    EXPECT_FALSE(hb.IsRunning());
    EXPECT_EQ(counts.gone, 2);
    tw.Frames(2);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"a@1", "b@1", "a@2", "b@2"}));
}

TEST_F(SequenceTest, DisablingTheComponentDoesNotStopItsSequences) {
    Runner& r = AddRunner();
    SequenceHandle h = r.StartSequence(Ticks(&r, &counts));
    r.SetEnabled(false);
    tw.Frames(2);
    EXPECT_TRUE(h.IsRunning());
    SequenceHandle late = r.StartSequence(Around(&r, WaitFrame()));
    EXPECT_TRUE(late.IsRunning()) << "a disabled component on an active object may start one";
    tw.Frame();
    // "begin@2" comes from the late start, which runs its first segment before another frame has
    // begun. Only the enabled flag is off here; the object stays active.
    EXPECT_EQ(tw.TakeRecords(), (Lines{"tick@1", "tick@2", "begin@2", "tick@3", "end@3"}));
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectIsRefusedWithAWarning) {
    GameObject& o = tw.Create("Off", nullptr, false);
    Runner& r = *o.AddComponent<Runner>();
    // Calling Ticks only creates the sequence. Its body, Guard included, does not run before
    // StartSequence accepts it, which is why made stays 0 after the refusal.
    SequenceHandle h = r.StartSequence(Ticks(&r, &counts));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(counts.made, 0) << "the body never ran";
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "inactive"));
    // Activating the object later must not start what was refused earlier.
    o.SetActive(true);
    tw.Frames(2);
    EXPECT_TRUE(tw.records().empty());
    EXPECT_EQ(tw->sequences().RunningCount(), 0u);
}

TEST_F(SequenceTest, AConditionThatStopsItsOwnSequenceEndsItQuietly) {
    Runner& r = AddRunner();
    // The stop arrives while the scheduler is testing this very sequence. Although the condition
    // then reports true, which normally ends the wait, the body must not resume.
    SequenceHandle stopsAll = r.StartSequence(Around(&r, WaitUntil([&r] {
        r.StopAllSequences();
        return true;
    })));
    // A runner on its own object, so that the first condition's StopAllSequences cannot end this
    // sequence for it.
    Runner& other = AddRunner("Other");
    GameObject& otherObject = other.gameObject();
    SequenceHandle deactivates = other.StartSequence(Around(&other, WaitWhile([&otherObject] {
        // The same situation reached indirectly: deactivating the object ends the sequence, and
        // the false that follows would otherwise let WaitWhile resume it.
        otherObject.SetActive(false);
        return false;
    })));
    tw.Frames(3);
    EXPECT_FALSE(stopsAll.IsRunning());
    EXPECT_FALSE(deactivates.IsRunning());
    EXPECT_EQ(tw.TakeRecords(), (Lines{"begin@0", "begin@0"})) << "neither resumes once stopped";
}

// Many sequences in every state, stopped every way there is. Run under the address sanitizer,
// this proves no frame is leaked, freed twice or resumed after it was freed.
Sequence Nap(Runner* r, Counts* counts, double seconds) {
    Guard g(counts);
    // Two kinds of wait in a row, so that stops can catch it either in a timed wait or waiting for
    // a physics step.
    co_await WaitSeconds(seconds);
    co_await WaitPhysicsStep();
    r->Mark("napped");
}

Sequence SelfStopping(Runner* r, Counts* counts, int frames) {
    Guard g(counts);
    for (int i = 0; i < frames; ++i) co_await WaitFrame();
    // With frames at 0 this runs in the first segment, inside StartSequence and before the caller
    // has a handle. It also ends the runner's other sequences.
    r->StopAllSequences();
    co_await WaitFrame();
}

TEST_F(SequenceTest, AThousandSequencesStartedAndStoppedInEveryStateLeaveNothingBehind) {
    // A Ref tests false once its target has been destroyed, so the loops below can check it before
    // use, which a raw pointer would not allow.
    std::vector<Ref<Runner>> runners;
    std::vector<Ref<GameObject>> objects;
    for (int i = 0; i < 20; ++i) {
        GameObject& o = tw.Create("Obj" + std::to_string(i));
        objects.emplace_back(&o);
        runners.emplace_back(o.AddComponent<Runner>());
    }
    std::vector<SequenceHandle> handles;
    for (int i = 0; i < 1000; ++i) {
        // One handle is pushed per pass, so handles[k] always belongs to runners[k % 20]; the stop
        // loop depends on that. As 20 is a multiple of 5, each runner has sequences of one kind
        // only: runner 3, for example, gets just SelfStopping.
        Runner* r = runners[static_cast<size_t>(i % 20)].Get();
        switch (i % 5) {
        case 0: handles.push_back(r->StartSequence(Ticks(r, &counts, "t"))); break;
        case 1: handles.push_back(r->StartSequence(Outer(r, &counts))); break;
        case 2: handles.push_back(r->StartSequence(Nap(r, &counts, 0.01 * (i % 7)))); break;
        case 3: handles.push_back(r->StartSequence(SelfStopping(r, &counts, i % 4))); break;
        default: {
            // Captured by value and always null, so this condition never holds and the sequence
            // can end only by being stopped.
            bool* never = nullptr;
            handles.push_back(r->StartSequence(Around(r, WaitUntil([never] { return never != nullptr; }))));
            break;
        }
        }
        if (i % 11 == 0) r->StopSequence(handles.back()); // right after its first segment
    }
    for (int frame = 0; frame < 12; ++frame) {
        // Frame lengths cycle through 0.01, 0.02 and 0.03 s, so some frames have no fixed step
        // while others have one or more.
        tw.Frame(0.01 * (1 + frame % 3));
        // Starts 0 to 11 with stride 13 leave out every k with remainder 12. Number 25, a Ticks on
        // runner 5, is thus never stopped here and keeps running.
        for (size_t k = static_cast<size_t>(frame); k < handles.size(); k += 13)
            if (Runner* r = runners[k % 20].Get()) r->StopSequence(handles[k]);
        // These steps hit different kinds: runner 1 holds Outer sequences, 2 naps, 3 self-stopping
        // ones and 4 endless conditions. Reactivating object 1 in frame 6 must not revive
        // anything.
        if (frame == 3) objects[1]->SetActive(false);
        if (frame == 4) tw->Destroy(runners[2].Get());
        if (frame == 5) tw->Destroy(objects[3].Get());
        if (frame == 6) objects[1]->SetActive(true);
        if (frame == 7) runners[4]->StopAllSequences();
    }
    EXPECT_FALSE(runners[2]);
    EXPECT_FALSE(objects[3]);
    size_t stillRunning = 0;
    for (const SequenceHandle& h : handles) stillRunning += h.IsRunning() ? 1 : 0;
    // The scheduler's own count and the handles' answers must agree after all the different stops.
    EXPECT_EQ(tw->sequences().RunningCount(), stillRunning);
    // Makes sure the final teardown below really has running sequences to end.
    EXPECT_GT(stillRunning, 0u);
    for (const Ref<GameObject>& o : objects)
        if (o) tw->Destroy(o.Get());
    // Destroy takes effect at the end of a frame, so the count can reach zero only after this one.
    tw.Frame();
    EXPECT_EQ(tw->sequences().RunningCount(), 0u);
    for (const SequenceHandle& h : handles) EXPECT_FALSE(h.IsRunning());
    // All Guards are made in first segments: 200 each from Ticks, Nap and SelfStopping and 600
    // from the nested Outer, 1200 in total. The bound shows that the bodies really ran, so the
    // equality below is not met by two zeros.
    EXPECT_GT(counts.made, 1000);
    EXPECT_EQ(counts.made, counts.gone) << "every sequence's locals were destroyed";
}

} // namespace
} // namespace engine
