// Delayed calls of reflected operations by name (Invoke): when they run, cancelling, and what
// happens to them when their component goes.

#include "engine/core/Reflection.h"
#include "engine/tasks/SequenceScheduler.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using testing::TestWorld;
using Lines = std::vector<std::string>;

// Each operation leaves a "name@frame" line in the world's record log, so one comparison checks
// which calls ran, in what order and in which frame.
class Bell : public Component {
public:
    void Ring() { Mark("Ring"); }
    void Knock() { Mark("Knock"); }
    // Registered like the others but takes an argument, so Invoke must refuse it for its signature
    // and not because the name is unknown.
    void Say(std::string) { Mark("Say"); }
    // Schedules itself again: a call scheduled while calls run waits for a later frame.
    void Repeat() {
        Mark("Repeat");
        Invoke("Repeat", 0);
    }
    static void Reflect(TypeBuilder<Bell>& t) {
        t.Operation("Ring", &Bell::Ring)
            .Operation("Knock", &Bell::Knock)
            .Operation("Say", &Bell::Say)
            .Operation("Repeat", &Bell::Repeat);
    }

protected:
    // Schedules a call from within the destroy step. With delay 0 it would run in the next frame
    // if the pending calls of a destroyed component were kept.
    void OnDestroy() override { Invoke("Ring", 0); }

private:
    void Mark(const std::string& what) {
        TestWorld::RecordsOf(world()).push_back(what + "@" + std::to_string(world().frameCount()));
    }
};

class DelayedCallTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp, so the component is added first and its type
    // registered afterwards; registration has to precede the Invoke calls in the test bodies. Each
    // test registers again under the same name.
    void SetUp() override { TypeRegistry::Instance().Register<Bell>("TestBell"); }
    TestWorld tw;
    // Must stay declared below tw, since members are initialized in declaration order and this one
    // is created in that world.
    Bell& bell = *tw.Create("Door").AddComponent<Bell>();
};

struct InvokeCase {
    double frameSeconds;
    float delay;
    int64_t frame; // the frame the call runs in
};

TEST(DelayedCallTimingTest, RunsOnTheFirstFrameThatReachesTheDelay) {
    TypeRegistry::Instance().Register<Bell>("TestBell");
    // With 0.1 s frames a delay of 0.25 is not reached at 0.2 but is at 0.3, hence frame 3. Zero
    // and negative delays still wait for frame 1. A 0.5 s frame counts as 1/3 s, so 1.0 s takes
    // three. 0.3f is slightly above three times 0.1, so the due check has to tolerate rounding.
    const InvokeCase cases[] = {
        {0.1, 0.3f, 3},  {0.1, 1.0f, 10}, {0.1, 0.25f, 3},        {0.02, 0.05f, 3}, {0.1, 0.0f, 1},
        {0.1, -2.0f, 1}, {0.25, 0.5f, 2}, {1.0 / 60.0, 0.5f, 30}, {0.5, 1.0f, 3},
    };
    for (const auto& c : cases) {
        TestWorld tw;
        Bell& bell = *tw.Create("Door").AddComponent<Bell>();
        bell.Invoke("Ring", c.delay);
        EXPECT_TRUE(bell.IsInvoking("Ring"));
        // Running five frames beyond the expected one would also expose a call that runs twice.
        tw.Frames(static_cast<int>(c.frame) + 5, c.frameSeconds);
        EXPECT_EQ(tw.records(), (Lines{"Ring@" + std::to_string(c.frame)}))
            << "dt " << c.frameSeconds << " delay " << c.delay;
        EXPECT_FALSE(bell.IsInvoking("Ring"));
    }
}

TEST_F(DelayedCallTest, CallsRunInDueOrderAndAnEqualDueInSchedulingOrder) {
    bell.Invoke("Knock", 0.06f);
    bell.Invoke("Ring", 0.02f);
    bell.Invoke("Knock", 0.02f);
    bell.Invoke("Ring", 0.06f);
    // Frame 1 ends at 0.05 and takes both 0.02 calls, frame 2 at 0.1 takes both 0.06 calls. The
    // names are swapped between the pairs, so sorting by name would fail.
    tw.Frames(2, 0.05);
    EXPECT_EQ(tw.records(), (Lines{"Ring@1", "Knock@1", "Knock@2", "Ring@2"}));
}

TEST_F(DelayedCallTest, CancelByNameLeavesTheOthersAndCancelAllLeavesNone) {
    bell.Invoke("Ring", 0.1f);
    // A second pending call of the same name: CancelInvoke("Ring") has to remove both, or this one
    // would show up as Ring@2.
    bell.Invoke("Ring", 0.2f);
    bell.Invoke("Knock", 0.1f);
    EXPECT_TRUE(bell.IsInvoking("Ring"));
    EXPECT_TRUE(bell.IsInvoking("Knock"));
    EXPECT_FALSE(bell.IsInvoking("Say"));
    bell.CancelInvoke("Ring");
    EXPECT_FALSE(bell.IsInvoking("Ring"));
    EXPECT_TRUE(bell.IsInvoking("Knock"));
    tw.Frames(5, 0.1);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Knock@1"}));

    bell.Invoke("Ring", 0.1f);
    bell.Invoke("Knock", 0.1f);
    bell.CancelInvoke();
    EXPECT_FALSE(bell.IsInvoking("Ring"));
    EXPECT_FALSE(bell.IsInvoking("Knock"));
    tw.Frames(5, 0.1);
    EXPECT_TRUE(tw.records().empty());
}

TEST_F(DelayedCallTest, ACallThatSchedulesItselfRunsOncePerFrame) {
    bell.Invoke("Repeat", 0);
    tw.Frames(3);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Repeat@1", "Repeat@2", "Repeat@3"}));
    // The run in frame 3 has already scheduled the next one, so a call is pending until it is
    // cancelled.
    EXPECT_TRUE(bell.IsInvoking("Repeat"));
    bell.CancelInvoke("Repeat");
    tw.Frames(2);
    EXPECT_TRUE(tw.records().empty());
}

TEST_F(DelayedCallTest, TimeScaleZeroHoldsThem) {
    bell.Invoke("Ring", 0.2f);
    tw->time().SetTimeScale(0);
    // These frames raise the frame count but add no scaled time, so the full 0.2 s is still to go
    // afterwards: two frames of 0.1 give frame 102.
    tw.Frames(100, 0.1);
    EXPECT_TRUE(tw.records().empty());
    EXPECT_TRUE(bell.IsInvoking("Ring"));
    tw->time().SetTimeScale(1);
    tw.Frames(2, 0.1);
    EXPECT_EQ(tw.records(), (Lines{"Ring@102"}));
}

TEST_F(DelayedCallTest, DisabledComponentStillGetsItsCalls) {
    bell.Invoke("Ring", 0.02f);
    bell.SetEnabled(false);
    tw.Frame();
    EXPECT_EQ(tw.records(), (Lines{"Ring@1"}));
}

TEST_F(DelayedCallTest, PendingCallsAreDroppedWhenTheirComponentIsDestroyed) {
    GameObject& other = tw.Create("Other");
    Bell& second = *other.AddComponent<Bell>();
    bell.Invoke("Ring", 0.3f);
    second.Invoke("Knock", 0.5f);
    const Component* gone = &second;
    // One component is destroyed alone and the other through its object, so both routes have to
    // drop pending calls.
    tw->Destroy(&second);
    tw->Destroy(&bell.gameObject());
    // Destruction completes in this frame. At 0.1 s neither the 0.3 nor the 0.5 delay is due yet,
    // so no call can run before its component goes.
    tw.Frame(0.1);
    // Compared by address only: a new component may later live at the same address.
    EXPECT_FALSE(tw->sequences().IsPending(gone, "")) << "nothing is left keyed to the destroyed component";
    tw.Frames(10, 0.1);
    EXPECT_EQ(tw.records(), Lines{}) << "neither the pending calls nor those made by the destroy step ran";
}

TEST_F(DelayedCallTest, AnUnknownOperationOrOneThatTakesAnArgumentIsRefusedWithAWarning) {
    bell.Invoke("Explode", 0.1f);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "'Explode'"));
    EXPECT_FALSE(bell.IsInvoking("Explode"));
    bell.Invoke("Say", 0.1f);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "'Say'"));
    EXPECT_FALSE(bell.IsInvoking("Say"));
    tw.Frames(5, 0.1);
    EXPECT_TRUE(tw.records().empty());
}

class Unregistered : public Component {};

TEST_F(DelayedCallTest, AComponentWithoutReflectionCannotInvoke) {
    Unregistered& u = *tw.Create("U").AddComponent<Unregistered>();
    // Ring is an operation of Bell, not of this type, so the name cannot be resolved here; the
    // refusal gives exactly one warning and leaves nothing pending.
    u.Invoke("Ring", 0);
    EXPECT_EQ(tw.Warnings().size(), 1u);
    EXPECT_FALSE(u.IsInvoking("Ring"));
}

} // namespace
} // namespace engine
