// The order of lifecycle steps: creation, enable, start, per-frame steps, disable, destroy.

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

// ---- creation, enable, start -----------------------------------------------------------------

TEST(LifecycleTest, ComponentAddedToActiveObjectAwakesEnablesThenStartsBeforeItsFirstSteps) {
    // AddRecorder on an active object runs Awake and OnEnable before the call returns, while Start
    // is left for the next frame. TakeRecords also empties the log, so an expectation sees just
    // the lines written since the previous take.
    TestWorld tw;
    GameObject& a = tw.Create("A");
    Recorder& r = tw.AddRecorder(a);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Awake", "A.OnEnable"}));
    EXPECT_TRUE(r.isActiveAndEnabled());
    EXPECT_FALSE(r.HasStarted());

    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

// A frame of 0.01 s is too short to reach a fixed step here, so FixedUpdate is absent from the
// expected lines. Start must still come ahead of Update, which means it cannot depend on a fixed
// step taking place.
TEST(LifecycleTest, StartRunsBeforeUpdateEvenWhenTheFrameHasNoFixedStep) {
    TestWorld tw;
    tw.AddRecorder(tw.Create("A"));
    tw.TakeRecords();
    tw.Frame(0.01);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Start", "A.Update", "A.LateUpdate"}));
}

// Awake follows the activation of the object, whatever the component's own flag says. OnEnable
// needs an active object and an enabled component together, and Start waits for the first frame
// after that.
TEST(LifecycleTest, DisabledComponentAwakesAtActivationButEnablesAndStartsOnlyOnceEnabled) {
    TestWorld tw;
    GameObject& a = tw.Create("A", nullptr, /*active=*/false);
    Recorder& r = tw.AddRecorder(a);
    // The component has not been enabled yet, so turning it off here changes its flag without
    // recording an OnDisable.
    r.SetEnabled(false);
    tw.Frame();
    EXPECT_TRUE(tw.TakeRecords().empty()) << "nothing runs on an object that was never active";

    a.SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Awake"}));
    tw.Frames(3);
    EXPECT_TRUE(tw.TakeRecords().empty());
    EXPECT_FALSE(r.HasStarted());

    r.SetEnabled(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnEnable"}));
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

TEST(LifecycleTest, ComponentDisabledInItsOwnAwakeNeverEnables) {
    TestWorld tw;
    // The object has to start inactive: on an active one, AddRecorder would run Awake before the
    // hook below could be installed.
    GameObject& a = tw.Create("A", nullptr, false);
    Recorder& r = tw.AddRecorder(a);
    r.On(Step::Awake, [](Recorder& self) { self.SetEnabled(false); });
    a.SetActive(true);
    tw.Frames(2);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Awake"}));
    EXPECT_FALSE(r.HasStarted());
}

// A component switched off between OnEnable and its first frame still owes its Start. The two idle
// frames must not use it up, and OnDisable pairs with OnEnable even though Start never ran in
// between.
TEST(LifecycleTest, ComponentDisabledBeforeItsStartRanStartsOnlyWhenEnabledAgain) {
    TestWorld tw;
    Recorder& r = tw.AddRecorder(tw.Create("A"));
    r.SetEnabled(false);
    tw.Frames(2);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Awake", "A.OnEnable", "A.OnDisable"}));
    r.SetEnabled(true);
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

// B wakes inside A's Update and gets no LateUpdate in that frame, although the LateUpdate phase is
// still to come. Its stepping begins in the next frame, where B.Start precedes the first
// FixedUpdate of either object.
TEST(LifecycleTest, ObjectActivatedDuringUpdateAwakesAtOnceAndStartsBeforeTheNextFrameSteps) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    GameObject& b = tw.Create("B", nullptr, false);
    Recorder& ra = tw.AddRecorder(a);
    tw.AddRecorder(b);
    tw.Frame();
    tw.TakeRecords();

    // The hook fires after the recorder has logged its own step, which is why A.Update stands
    // before B.Awake in the expected lines.
    ra.On(Step::Update, [&](Recorder&) { b.SetActive(true); });
    tw.Frame();
    ra.On(Step::Update, nullptr);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.FixedUpdate", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate"}));

    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update",
                                       "A.LateUpdate", "B.LateUpdate"}));
}

TEST(LifecycleTest, ObjectCreatedInactiveStartsAtItsFirstActivation) {
    TestWorld tw;
    GameObject& a = tw.Create("A", nullptr, false);
    Recorder& r = tw.AddRecorder(a);
    tw.Frames(5);
    EXPECT_TRUE(tw.TakeRecords().empty());
    EXPECT_FALSE(a.activeInHierarchy());

    a.SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Awake", "A.OnEnable"}));
    tw.Frame(0.01);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.Start", "A.Update", "A.LateUpdate"}));
    EXPECT_TRUE(r.HasStarted());
}

// ---- activation -------------------------------------------------------------------------------

TEST(LifecycleTest, DeactivationDisablesTheSubtreeAndReactivationOnlyEnablesIt) {
    // P holds C and C holds G. Both directions run parent first, so disabling is not the reverse
    // of enabling.
    TestWorld tw;
    GameObject& p = tw.Create("P");
    GameObject& c = tw.Create("C", &p);
    GameObject& g = tw.Create("G", &c);
    for (GameObject* o : {&p, &c, &g}) tw.AddRecorder(*o);
    tw.Frame();
    tw.TakeRecords();

    p.SetActive(false);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"P.OnDisable", "C.OnDisable", "G.OnDisable"}));
    // Switching P off leaves G's own flag set and changes just its state in the hierarchy. That
    // kept flag is what lets G come back when P does.
    EXPECT_FALSE(g.activeInHierarchy());
    EXPECT_TRUE(g.activeSelf());
    tw.Frames(3);
    EXPECT_TRUE(tw.TakeRecords().empty()) << "no steps while inactive";

    p.SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"P.OnEnable", "C.OnEnable", "G.OnEnable"}));
    tw.Frame();
    // Steps are grouped by phase: the whole tree finishes FixedUpdate before the first Update, and
    // Update before the first LateUpdate.
    EXPECT_EQ(tw.TakeRecords(), (Lines{"P.FixedUpdate", "C.FixedUpdate", "G.FixedUpdate", "P.Update", "C.Update",
                                       "G.Update", "P.LateUpdate", "C.LateUpdate", "G.LateUpdate"}))
        << "no second creation or start step";
}

// An object is active in the hierarchy when its own flag and those of its ancestors are set. C
// therefore sleeps through P's activation and awakes when its own flag is turned on later.
TEST(LifecycleTest, ChildThatIsInactiveItselfStaysAsleepWhenItsParentActivates) {
    TestWorld tw;
    GameObject& p = tw.Create("P", nullptr, false);
    GameObject& c = tw.Create("C", &p, false);
    tw.AddRecorder(p);
    tw.AddRecorder(c);
    p.SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"P.Awake", "P.OnEnable"}));
    EXPECT_FALSE(c.activeInHierarchy());

    c.SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"C.Awake", "C.OnEnable"}));
    p.SetActive(false);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"P.OnDisable", "C.OnDisable"}));
    // C already got its OnDisable when P went inactive. Clearing its own flag now leaves its
    // hierarchy state at false, so no second OnDisable may appear.
    c.SetActive(false);
    EXPECT_TRUE(tw.TakeRecords().empty()) << "already inactive in the hierarchy";
}

// Changing the parent re-evaluates the hierarchy state just as SetActive does, with the same steps
// run inside the call. A's own flag is never touched, so moving it back to the root level is
// enough to enable it, without a second Awake.
TEST(LifecycleTest, ReparentingUnderAnInactiveObjectDisablesAndBackUnderAnActiveOneEnables) {
    TestWorld tw;
    GameObject& hidden = tw.Create("Hidden", nullptr, false);
    GameObject& a = tw.Create("A");
    tw.AddRecorder(a);
    tw.TakeRecords();
    a.transform().SetParent(&hidden.transform());
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnDisable"}));
    EXPECT_FALSE(a.activeInHierarchy());
    a.transform().SetParent(nullptr);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnEnable"}));
    EXPECT_TRUE(a.activeInHierarchy());
}

TEST(LifecycleTest, DisablingAComponentStopsItsStepsAndEnablingResumesThemWithoutStart) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    Recorder& r = tw.AddRecorder(a);
    Recorder& other = tw.AddRecorder(a, "Other");
    tw.Frame();
    tw.TakeRecords();

    r.SetEnabled(false);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnDisable"}));
    EXPECT_FALSE(r.isActiveAndEnabled());
    EXPECT_TRUE(other.isActiveAndEnabled());
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Other.FixedUpdate", "Other.Update", "Other.LateUpdate"}));

    r.SetEnabled(true);
    tw.Frame();
    // Enabling again puts the component at the end of the step order. r was added before Other,
    // yet Other now goes first in each phase.
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnEnable", "Other.FixedUpdate", "A.FixedUpdate", "Other.Update", "A.Update",
                                       "Other.LateUpdate", "A.LateUpdate"}));
}

// ---- destruction ------------------------------------------------------------------------------

TEST(LifecycleTest, DestroyTakesEffectAtTheEndOfTheFrameAfterTheObjectStillUpdated) {
    // Destroy called from A's Update merely marks B. B still receives its Update and LateUpdate in
    // that frame, and OnDisable and OnDestroy follow once the LateUpdate phase is over.
    TestWorld tw;
    GameObject& a = tw.Create("A");
    GameObject& b = tw.Create("B");
    Recorder& ra = tw.AddRecorder(a);
    Recorder& rb = tw.AddRecorder(b);
    tw.Frame();
    tw.TakeRecords();

    // These handles turn false and compare equal to nullptr once their target is gone. The plain
    // references b and rb have no such check, so they must not be used after the frame that
    // destroys B.
    Ref<GameObject> refB(&b);
    Ref<Recorder> refRb(&rb);
    Ref<Transform> refTb(&b.transform());
    ra.On(Step::Update, [&](Recorder&) { tw->Destroy(&b); });
    // A's LateUpdate runs between the request and the removal, so the handle must still be set and
    // report the pending state. The note is logged under A's label, ahead of B.LateUpdate.
    ra.On(Step::LateUpdate,
          [&](Recorder& self) { self.Note(refB && refB->IsDestroyPending() ? "sees B pending" : "sees no B"); });
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.FixedUpdate", "B.FixedUpdate", "A.Update", "B.Update", "A.LateUpdate",
                                       "A.sees B pending", "B.LateUpdate", "B.OnDisable", "B.OnDestroy"}));
    EXPECT_FALSE(refB);
    EXPECT_TRUE(refB == nullptr);
    EXPECT_FALSE(refRb);
    EXPECT_FALSE(refTb);
    EXPECT_EQ(tw->objectCount(), 1u);
    EXPECT_EQ(tw->roots().size(), 1u);

    // The Update hook captures b, whose object no longer exists. It has to be cleared before
    // another frame runs, or it would pass a dead object to Destroy.
    ra.On(Step::Update, nullptr);
    ra.On(Step::LateUpdate, nullptr);
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

// Repeated requests for an object, plus one for a component that goes with it anyway, must
// collapse into a single OnDisable and a single OnDestroy.
TEST(LifecycleTest, DestroyingTwiceRunsTheStepsOnce) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    Recorder& r = tw.AddRecorder(a);
    tw.TakeRecords();
    tw->Destroy(&a);
    tw->Destroy(&a);
    tw->Destroy(&r);
    tw.Frame();
    // The ordinary frame steps are filtered out because this test concerns the teardown steps
    // alone.
    EXPECT_EQ(Without(tw.TakeRecords(), {"Start", "FixedUpdate", "Update", "LateUpdate"}),
              (Lines{"A.OnDisable", "A.OnDestroy"}));
    EXPECT_EQ(tw->objectCount(), 0u);
}

// OnDestroy is the counterpart of Awake. This component never awoke, so it disappears without a
// single record, although its handle is cleared as usual.
TEST(LifecycleTest, NeverActivatedObjectDestroyedGetsNoStepsAtAll) {
    TestWorld tw;
    GameObject& a = tw.Create("A", nullptr, false);
    tw.AddRecorder(a);
    Ref<GameObject> ref(&a);
    tw->Destroy(&a);
    tw.Frame();
    EXPECT_TRUE(tw.TakeRecords().empty());
    EXPECT_FALSE(ref);
}

// SetActive(false) has already run OnDisable, and TakeRecords discards that line along with the
// creation steps. Destroying must not disable a second time, so OnDestroy stands alone.
TEST(LifecycleTest, AwokenButInactiveObjectDestroyedGetsOnlyItsDestroyStep) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    tw.AddRecorder(a);
    a.SetActive(false);
    tw.TakeRecords();
    tw->Destroy(&a);
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A.OnDestroy"}));
}

TEST(LifecycleTest, DestroyingAParentDisablesTheWholeTreeThenDestroysIt) {
    TestWorld tw;
    GameObject& p = tw.Create("P");
    GameObject& c = tw.Create("C", &p);
    GameObject& g = tw.Create("G", &c);
    GameObject& keep = tw.Create("Keep");
    for (GameObject* o : {&p, &c, &g}) tw.AddRecorder(*o);
    Ref<GameObject> refC(&c), refG(&g);
    tw->Destroy(&p);
    // The pending mark reaches the descendants inside the Destroy call, before a frame has run.
    EXPECT_TRUE(c.IsDestroyPending());
    EXPECT_TRUE(g.IsDestroyPending());
    tw.TakeRecords();
    tw.Frame();
    // Teardown takes two passes over the tree. G, the deepest object, is disabled before P, the
    // topmost, gets OnDestroy, so no OnDestroy runs while part of the tree is still enabled.
    EXPECT_EQ(Without(tw.TakeRecords(), {"Start", "FixedUpdate", "Update", "LateUpdate"}),
              (Lines{"P.OnDisable", "C.OnDisable", "G.OnDisable", "P.OnDestroy", "C.OnDestroy", "G.OnDestroy"}));
    EXPECT_FALSE(refC);
    EXPECT_FALSE(refG);
    EXPECT_EQ(tw->objectCount(), 1u);
    ASSERT_EQ(tw->roots().size(), 1u);
    EXPECT_EQ(tw->roots()[0], &keep);
}

TEST(LifecycleTest, DestroyingAChildDetachesItFromItsParent) {
    TestWorld tw;
    GameObject& p = tw.Create("P");
    GameObject& c1 = tw.Create("C1", &p);
    GameObject& c2 = tw.Create("C2", &p);
    tw->Destroy(&c1);
    tw.Frame();
    // ASSERT ends the test if the count is wrong, so GetChild(0) is not asked of an empty list.
    // With C1 gone, C2 moves from index 1 to index 0.
    ASSERT_EQ(p.transform().childCount(), 1);
    EXPECT_EQ(p.transform().GetChild(0), &c2.transform());
    EXPECT_EQ(tw->objectCount(), 2u);
}

TEST(LifecycleTest, DestroyingOneComponentLeavesTheOthersRunning) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    Recorder& x = tw.AddRecorder(a, "X");
    Recorder& y = tw.AddRecorder(a, "Y");
    tw.Frame();
    tw.TakeRecords();

    Ref<Recorder> refX(&x);
    tw->Destroy(&x);
    // Lookup skips X as soon as it is marked, while X itself goes on stepping until the end of the
    // frame. Code that searches for a component and code that steps it can therefore disagree for
    // the rest of that frame.
    EXPECT_EQ(a.GetComponent<Recorder>(), &y) << "a component being destroyed is no longer found";
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"X.FixedUpdate", "Y.FixedUpdate", "X.Update", "Y.Update", "X.LateUpdate",
                                       "Y.LateUpdate", "X.OnDisable", "X.OnDestroy"}));
    EXPECT_FALSE(refX);
    EXPECT_EQ(a.components().size(), 1u);
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Y.FixedUpdate", "Y.Update", "Y.LateUpdate"}));
}

// Frames are counted from 1: the object must survive goneAfterFrame - 1 frames and be gone after
// one more.
struct DelayedDestroyCase {
    double frameSeconds;
    float delay;
    int goneAfterFrame; // the object is gone at the end of this frame
};

TEST(LifecycleTest, DelayedDestroyHappensAtTheEndOfTheFirstFrameThatReachesTheDelay) {
    // For 0.1 s frames and a delay of 0.25 s, two frames give 0.2 and the third gives 0.3, so the
    // object goes after frame 3. Rounding matters in the exact rows: 0.3f is slightly above 0.3,
    // and adding the double 0.1 ten times gives slightly less than 1.0. A strict comparison of
    // such sums would be one frame late.
    const DelayedDestroyCase cases[] = {
        {0.1, 0.3f, 3},         {0.1, 1.0f, 10}, {0.02, 0.05f, 3},
        {0.25, 0.5f, 2},        {0.1, 0.25f, 3}, {0.5, 1.0f, 3}, // a long real frame counts as 1/3 s of play
        {1.0 / 60.0, 1.0f, 60},
    };
    for (const auto& c : cases) {
        // A new world for each row keeps elapsed time and records of one case out of the next.
        TestWorld tw;
        GameObject& a = tw.Create("A");
        tw.AddRecorder(a);
        Ref<GameObject> ref(&a);
        tw->Destroy(&a, c.delay);
        tw.Frames(c.goneAfterFrame - 1, c.frameSeconds);
        EXPECT_TRUE(ref) << "dt " << c.frameSeconds << " delay " << c.delay << ": gone too early";
        tw.Frame(c.frameSeconds);
        EXPECT_FALSE(ref) << "dt " << c.frameSeconds << " delay " << c.delay << ": still there after frame "
                          << c.goneAfterFrame;
        EXPECT_EQ(Only(tw.records(), {"OnDestroy"}), (Lines{"A.OnDestroy"}));
    }
}

// The delay is measured in scaled time. A hundred frames at scale 0 add nothing to it, so the full
// 0.3 s still lies ahead when the scale returns to 1: two frames bring 0.2 and the third reaches
// the deadline.
TEST(LifecycleTest, DelayedDestroyOfAComponentAndTimeScaleZeroHoldsIt) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    Recorder& r = tw.AddRecorder(a);
    Ref<Recorder> ref(&r);
    tw->time().SetTimeScale(0);
    tw->Destroy(&r, 0.3f);
    tw.Frames(100, 0.1);
    EXPECT_TRUE(ref) << "no scaled time passed";
    tw->time().SetTimeScale(1);
    tw.Frames(2, 0.1);
    EXPECT_TRUE(ref);
    tw.Frame(0.1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(a.components().size(), 0u);
    EXPECT_TRUE(tw->Find("A") == &a) << "only the component goes";
}

} // namespace
} // namespace engine
