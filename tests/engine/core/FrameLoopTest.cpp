// One frame of the world: fixed steps driven by scaled time, the time scale, the cap on a long
// real frame, and the order of the phases inside a frame.

#include "engine/tasks/Sequence.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

// Drives a TestWorld with chosen frame lengths and checks the clock and the order of calls that
// result. A real frame time is capped, then scaled, then paid out in fixed steps of 0.02 s, with
// the remainder kept for the next frame. Recorder components and the PhaseRecorder subsystem write
// into one shared record log, so a single list shows how component steps and world phases
// interleave. Tests that compare whole lists first call TakeRecords to drop what setup wrote.
struct FixedStepCase {
    double frameSeconds;
    int frames;
    float timeScale;
    int64_t expectedSteps;
};

TEST(FrameLoopTest, FixedStepsOfTwoHundredthsFollowScaledTime) {
    // Steps are the total scaled time over 0.02, rounded down: 100 frames of 0.016 s make 1.6 s
    // and 80 steps. A 1 s frame counts as 0.333 s, giving 16 steps, or 8 at half speed, where
    // 0.167 s is left.
    const FixedStepCase cases[] = {
        {0.01, 10, 1, 5},    {0.05, 1, 1, 2},         {0.05, 2, 1, 5},  {0.02, 50, 1, 50},
        {0.016, 100, 1, 80}, {1.0 / 60.0, 60, 1, 50}, {0.1, 10, 1, 50}, {0.02, 10, 0.5f, 5},
        {0.02, 10, 2, 20},   {0.02, 10, 0, 0},        {0.019, 1, 1, 0}, {1.0, 1, 1, 16}, // capped at 1/3 s of play
        {1.0, 1, 0.5f, 8},
    };
    for (const auto& c : cases) {
        // A new world for each case, so no remainder or step count leaks in from the one before.
        TestWorld tw;
        Recorder& r = tw.AddRecorder(tw.Create("A"));
        tw->time().SetTimeScale(c.timeScale);
        tw.Frames(c.frames, c.frameSeconds);
        SCOPED_TRACE(::testing::Message()
                     << c.frames << " frames of " << c.frameSeconds << " at scale " << c.timeScale);
        EXPECT_EQ(tw->time().fixedStepCount(), c.expectedSteps);
        // There is a single recorder, so its FixedUpdate lines must match the clock's own count
        // one for one.
        EXPECT_EQ(static_cast<int64_t>(Only(tw.records(), {"FixedUpdate"}).size()), c.expectedSteps);
        EXPECT_EQ(Only(tw.records(), {"Update"}).size(), static_cast<size_t>(c.frames));
        EXPECT_NEAR(tw->time().fixedTime(), 0.02 * static_cast<double>(c.expectedSteps), 1e-9);
        EXPECT_TRUE(r.HasStarted());
    }
}

TEST(FrameLoopTest, TheRemainderOfAFrameCarriesIntoTheNext) {
    TestWorld tw;
    // Two steps use 0.04 s and leave 0.01 s over. Adding 0.009 makes 0.019, still short of a step,
    // and the last 0.001 completes the third.
    tw.Frame(0.05);
    EXPECT_EQ(tw->time().fixedStepCount(), 2);
    tw.Frame(0.009);
    EXPECT_EQ(tw->time().fixedStepCount(), 2) << "0.019 s carried: not yet a step";
    tw.Frame(0.001);
    EXPECT_EQ(tw->time().fixedStepCount(), 3);
}

TEST(FrameLoopTest, TimeScaleZeroFreezesScaledTimeAndFixedStepsWhileRealTimeRuns) {
    TestWorld tw;
    tw.AddRecorder(tw.Create("A"));
    tw->time().SetTimeScale(0);
    tw.Frames(10, 0.1);
    EXPECT_EQ(tw->time().time(), 0.0);
    EXPECT_EQ(tw->time().deltaTime(), 0.0f);
    EXPECT_EQ(tw->time().fixedStepCount(), 0);
    EXPECT_NEAR(tw->time().unscaledTime(), 1.0, 1e-9);
    EXPECT_FLOAT_EQ(tw->time().unscaledDeltaTime(), 0.1f);
    EXPECT_EQ(tw->frameCount(), 10);
    EXPECT_EQ(Only(tw.records(), {"Update"}).size(), 10u) << "per-frame steps still run";
    EXPECT_TRUE(Only(tw.records(), {"FixedUpdate"}).empty());

    // The frozen second is not paid back: 0.1 s at normal speed gives 5 steps and a time of 0.1.
    tw->time().SetTimeScale(1);
    tw.Frame(0.1);
    EXPECT_NEAR(tw->time().time(), 0.1, 1e-9);
    EXPECT_EQ(tw->time().fixedStepCount(), 5);
}

TEST(FrameLoopTest, ALongRealFrameCountsAsAThirdOfASecondOfPlay) {
    TestWorld tw;
    tw.Frame(2.5);
    EXPECT_NEAR(tw->time().deltaTime(), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(tw->time().time(), 1.0 / 3.0, 1e-9);
    EXPECT_FLOAT_EQ(tw->time().unscaledDeltaTime(), 2.5f);
    EXPECT_NEAR(tw->time().unscaledTime(), 2.5, 1e-9);

    // The order matters: capped first, 2.5 s becomes 1/3 and then 1/6, while scaling first would
    // give 1.25 s and a cap of 1/3.
    tw->time().SetTimeScale(0.5f);
    tw.Frame(2.5);
    EXPECT_NEAR(tw->time().deltaTime(), 1.0 / 6.0, 1e-6) << "the cap applies to real time, before the scale";
}

TEST(FrameLoopTest, FixedStepsPastTheBoundAreDroppedNotCarried) {
    TestWorld tw;
    tw->time().SetTimeScale(4);
    tw.Frame(1.0 / 3.0); // 1.33 s of play: 66 steps due
    EXPECT_EQ(tw->time().fixedStepCount(), Time::kMaxFixedStepsPerFrame);
    tw.Frame(0.0);
    EXPECT_EQ(tw->time().fixedStepCount(), Time::kMaxFixedStepsPerFrame) << "a frame with no time has no step";
    tw->time().SetTimeScale(1);
    // Exactly one more step runs. Had the dropped steps been carried over, this frame would run
    // more than its own 0.02 s is worth.
    tw.Frame(0.02);
    EXPECT_EQ(tw->time().fixedStepCount(), Time::kMaxFixedStepsPerFrame + 1);
}

TEST(FrameLoopTest, InsideTheFixedStepDeltaTimeIsTheStepAndTimeIsTheStepsOwn) {
    TestWorld tw;
    Recorder& r = tw.AddRecorder(tw.Create("A"));
    std::vector<float> deltas;
    std::vector<double> times;
    // The clock is read from inside the callback, because deltaTime and time mean something else
    // once the fixed steps are over.
    r.On(Step::FixedUpdate, [&](Recorder& self) {
        deltas.push_back(self.world().time().deltaTime());
        times.push_back(self.world().time().time());
        EXPECT_TRUE(self.world().time().inFixedStep());
    });
    float updateDelta = 0;
    r.On(Step::Update, [&](Recorder& self) {
        updateDelta = self.world().time().deltaTime();
        EXPECT_FALSE(self.world().time().inFixedStep());
    });
    // 0.05 s gives two steps, whose times are the ends of each step, 0.02 and 0.04. Update then
    // sees the whole 0.05 s frame.
    tw.Frame(0.05);
    EXPECT_EQ(deltas, (std::vector<float>{0.02f, 0.02f}));
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0], 0.02, 1e-9);
    EXPECT_NEAR(times[1], 0.04, 1e-9);
    EXPECT_FLOAT_EQ(updateDelta, 0.05f);
    EXPECT_NEAR(tw->time().time(), 0.05, 1e-9);
}

TEST(FrameLoopTest, BadFrameTimesAndTimeScalesReadAsZero) {
    TestWorld tw;
    tw.Frame(-1.0);
    tw.Frame(std::numeric_limits<double>::quiet_NaN());
    // A bad frame time still counts as a frame; it only adds no time.
    EXPECT_EQ(tw->frameCount(), 2);
    EXPECT_EQ(tw->time().time(), 0.0);
    EXPECT_EQ(tw->time().unscaledTime(), 0.0);
    for (float bad : {-2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Set back to 1 first, so the 0 read below must come from the bad value and not from the
        // previous round.
        tw->time().SetTimeScale(1);
        tw->time().SetTimeScale(bad);
        EXPECT_EQ(tw->time().timeScale(), 0.0f) << bad;
    }
}

// Writes each frame hook it gets into the record log, as "World.<hook>".
class PhaseRecorder : public Subsystem {
public:
    explicit PhaseRecorder(World& world) : world_(world) {}
    void PollInput(World&) override { Write("PollInput"); }
    void PhysicsStep(World&, double) override { Write("PhysicsStep"); }
    void NavigationStep(World&, double) override { Write("NavigationStep"); }
    void DispatchInterfaceEvents(World&) override { Write("InterfaceEvents"); }
    void AdvanceTweens(World&) override { Write("Tweens"); }
    void EvaluateAnimation(World&) override { Write("Animation"); }
    void Render(World&) override { Write("Render"); }

private:
    // Goes to the same log the recorders use, which is what lets a test compare the order of both.
    void Write(const char* hook) { TestWorld::RecordsOf(world_).push_back(std::string("World.") + hook); }
    World& world_;
};

Sequence NoteEveryFrame(Recorder* r) {
    for (;;) {
        // The wait comes before the note, so starting the sequence writes nothing and the first
        // line comes from a later resume. The loop has no end of its own.
        co_await WaitFrame();
        r->Note("Sequence");
    }
}

Sequence NoteEveryPhysicsStep(Recorder* r) {
    for (;;) {
        // Resumed once per fixed step, after physics and before navigation, so a frame with two
        // steps writes two lines.
        co_await WaitPhysicsStep();
        r->Note("AfterPhysics");
    }
}

TEST(FrameLoopTest, PhasesRunInTheirOrderWithinAFrame) {
    TestWorld tw;
    tw->AddSubsystem(std::make_unique<PhaseRecorder>(tw.world()));
    GameObject& a = tw.Create("A");
    GameObject& doomed = tw.Create("Doomed");
    Recorder& r = tw.AddRecorder(a);
    // Silences only the per-frame lines; Start, OnDisable and OnDestroy are still recorded and
    // show when the object goes.
    tw.AddRecorder(doomed).recordFrameSteps = false;
    r.StartSequence(NoteEveryFrame(&r));
    r.StartSequence(NoteEveryPhysicsStep(&r));
    // With no delay it is due in the coming frame, where it runs after the sequences. It fires
    // once, so the second list has no Ping.
    r.Invoke("Ping", 0);
    // Destroyed during Update, yet its OnDisable and OnDestroy come after Render: destruction
    // waits for the end of the frame.
    r.On(Step::Update, [&](Recorder&) { tw->Destroy(&doomed); });
    // Drops the lines written while the objects were set up, so the list below holds one frame
    // only.
    tw.TakeRecords();

    tw.Frame(0.02);
    EXPECT_EQ(
        tw.TakeRecords(),
        (Lines{"World.PollInput", "A.Start", "Doomed.Start", "A.FixedUpdate", "World.PhysicsStep", "A.AfterPhysics",
               "World.NavigationStep", "World.InterfaceEvents", "A.Update", "A.Sequence", "A.Ping", "World.Tweens",
               "A.LateUpdate", "World.Animation", "World.Render", "Doomed.OnDisable", "Doomed.OnDestroy"}));

    // The handler must go before the next frame, since it refers to an object that has been
    // destroyed.
    r.On(Step::Update, nullptr);
    // Two steps are due: the group from FixedUpdate to NavigationStep repeats as a whole, while
    // the other phases run once.
    tw.Frame(0.04);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"World.PollInput", "A.FixedUpdate", "World.PhysicsStep", "A.AfterPhysics",
                                       "World.NavigationStep", "A.FixedUpdate", "World.PhysicsStep", "A.AfterPhysics",
                                       "World.NavigationStep", "World.InterfaceEvents", "A.Update", "A.Sequence",
                                       "World.Tweens", "A.LateUpdate", "World.Animation", "World.Render"}));
}

} // namespace
} // namespace engine
