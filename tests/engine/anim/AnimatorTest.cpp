/*
 * Runs an enemy's animation state machine frame by frame in a test world and checks which state it
 * is in and what pose it writes. Most tests build a TestWorld over the shared animation content,
 * attach an Enemy, change parameters or call Play or CrossFade, step some frames and then read the
 * state name, normalised time and local position. The position stands in for the pose, so a blend
 * or a clip time can be checked as plain arithmetic. The last test replaces the shared content
 * with in-memory controllers that are broken on purpose, to check the error text and that the
 * animator stays usable.
 */
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RegisterAnimationTypes.h"

#include "AnimFixtures.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine {
namespace {

using testing::AnimContent;
using testing::MemoryAssets;
using testing::TestWorld;

// Idle poses x = 0, Walk and Run x = 10, Hit raises y from 0 to 5 over 0.5 s and then returns
// to Idle; Dead poses nothing. See content/anim/Enemy.controller.json.
struct Enemy {
    // Binds the reference to an object made by the world, so the world has to be declared before
    // the Enemy in each test and outlive it.
    explicit Enemy(TestWorld& w) : object(w.Create("enemy")) {
        animator = object.AddComponent<Animator>();
        // Naming the controller is all the setup there is. The tests query the animator right
        // after this, before a frame has run, and already get the controller's states and
        // defaults.
        animator->controller = "anim/Enemy.controller.json";
    }
    Vec3 position() const { return object.transform().localPosition(); }
    GameObject& object;
    Animator* animator;
};

TEST(AnimatorTest, StartsInTheDefaultStateWithDefaultParameters) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    EXPECT_TRUE(enemy.animator->IsInState("Idle"));
    EXPECT_EQ(enemy.animator->GetCurrentStateName(), "Idle");
    EXPECT_FALSE(enemy.animator->GetBool("Walking"));
    EXPECT_EQ(enemy.animator->GetFloat("Speed"), 0);
    EXPECT_FLOAT_EQ(enemy.animator->GetCurrentStateLength(), 1);
    EXPECT_FALSE(enemy.animator->IsInTransition());
    // Moves the object away from the origin first; otherwise the zero position expected below
    // could simply be where the object was created.
    enemy.object.transform().SetLocalPosition({3, 3, 3});
    w.Frame();
    EXPECT_EQ(enemy.position(), Vec3(0, 0, 0)) << "the default state's pose is shown";
    EXPECT_TRUE(w.Warnings().empty());
}

TEST(AnimatorTest, ParametersDriveTransitions) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> set;
        const char* state;
    };
    // The two float cases sit on either side of the Run condition: 3 takes the transition and 2
    // does not. The integer pair does the same for equality, with 3 matching and 2 not.
    const Case cases[] = {
        {"bool true", [](Animator& a) { a.SetBool("Walking", true); }, "Walk"},
        {"float above", [](Animator& a) { a.SetFloat("Speed", 3); }, "Run"},
        {"float not above", [](Animator& a) { a.SetFloat("Speed", 2); }, "Idle"},
        {"int equal", [](Animator& a) { a.SetInteger("Phase", 3); }, "Dead"},
        {"int not equal", [](Animator& a) { a.SetInteger("Phase", 2); }, "Idle"},
        {"trigger", [](Animator& a) { a.SetTrigger("Hit"); }, "Hit"},
        {"trigger reset",
         [](Animator& a) {
             // No frame runs between the two calls, so the state machine does not get to see the
             // trigger while it is set.
             a.SetTrigger("Hit");
             a.ResetTrigger("Hit");
         },
         "Idle"},
    };
    for (const Case& c : cases) {
        // Each case gets its own world, so a parameter or state left by one case cannot decide the
        // next.
        TestWorld w(AnimContent());
        Enemy enemy(w);
        // Settles the animator in Idle with default parameters, so the change of state after the
        // second frame comes from the parameter set in between.
        w.Frame();
        c.set(*enemy.animator);
        w.Frame();
        EXPECT_EQ(enemy.animator->GetCurrentStateName(), c.state) << c.what;
        EXPECT_TRUE(w.Warnings().empty()) << c.what;
    }
}

TEST(AnimatorTest, ABoolTransitionGoesThereAndBackWithThePoses) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    w.Frame();
    enemy.animator->SetBool("Walking", true);
    w.Frame();
    EXPECT_TRUE(enemy.animator->IsInState("Walk"));
    // The frame that takes the transition also writes the new state's pose, so x is already 10
    // here rather than one frame later.
    EXPECT_EQ(enemy.position(), Vec3(10, 0, 0));
    w.Frames(3);
    EXPECT_TRUE(enemy.animator->IsInState("Walk")) << "stays while the bool holds";
    enemy.animator->SetBool("Walking", false);
    w.Frame();
    EXPECT_TRUE(enemy.animator->IsInState("Idle"));
    EXPECT_EQ(enemy.position(), Vec3(0, 0, 0));
}

TEST(AnimatorTest, ATriggerIsUsedOnceAndTheStateLeavesAtItsExitTime) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    auto& listener = w.AddRecorder(enemy.object); // takes the clip's "Ping" event at 0.25 s
    // Turns off the recorder's per-frame entries, as this test needs nothing from it but the ping
    // count.
    listener.recordFrameSteps = false;
    w.Frame(0.1);
    enemy.animator->SetTrigger("Hit");
    // A pending trigger can be read like a bool, which is how the test sees it being consumed one
    // frame later.
    EXPECT_TRUE(enemy.animator->GetBool("Hit"));
    w.Frame(0.1);
    EXPECT_TRUE(enemy.animator->IsInState("Hit"));
    EXPECT_FALSE(enemy.animator->GetBool("Hit")) << "used up by the transition that took it";
    // Hit was entered at its start in the frame before, so these four frames bring it to 0.4 s.
    // That gives y = 5 * 0.4 / 0.5 = 4 and a normalised time of 0.4 / 0.5 = 0.8, and passes the
    // event at 0.25 s once.
    w.Frames(4, 0.1);
    EXPECT_TRUE(enemy.animator->IsInState("Hit"));
    EXPECT_NEAR(enemy.position().y, 4, 1e-4f);
    EXPECT_NEAR(enemy.animator->GetCurrentNormalizedTime(), 0.8f, 1e-4f);
    EXPECT_EQ(listener.pings, 1) << "the state's clip events reach the object's components";
    w.Frame(0.1); // 0.5 s: the end of the clip, exit time 1
    EXPECT_TRUE(enemy.animator->IsInState("Idle"));
    EXPECT_EQ(enemy.position(), Vec3(0, 0, 0));
    // One more second is twice the length of Hit. If the trigger were still set, the state would
    // be entered again and the ping count would rise above 1.
    w.Frames(10, 0.1);
    EXPECT_TRUE(enemy.animator->IsInState("Idle")) << "a used trigger does not fire again";
    EXPECT_EQ(listener.pings, 1);
}

TEST(AnimatorTest, CrossFadesBlendThePosesOverTheirDuration) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    w.Frame();
    enemy.animator->SetBool("Walking", true); // keeps Walk's own transition back to Idle away
    enemy.animator->CrossFadeInFixedTime("Walk", 0.12f);
    EXPECT_TRUE(enemy.animator->IsInTransition());
    EXPECT_EQ(enemy.animator->GetNextStateName(), "Walk");
    // Three steps of 0.02 s are 0.06 s, half of the 0.12 s fade, so x is midway between Idle's 0
    // and Walk's 10.
    w.Frames(3, 0.02);
    EXPECT_NEAR(enemy.position().x, 5, 1e-3f) << "halfway at 0.06 s";
    EXPECT_NEAR(enemy.animator->GetTransitionProgress(), 0.5f, 1e-4f);
    EXPECT_TRUE(enemy.animator->IsInState("Idle")) << "the state left counts as current during the fade";
    // The other 0.06 s completes the fade. Walk now becomes the current state and the next state
    // is gone.
    w.Frames(3, 0.02);
    EXPECT_TRUE(enemy.animator->IsInState("Walk"));
    EXPECT_FALSE(enemy.animator->IsInTransition());
    EXPECT_NEAR(enemy.position().x, 10, 1e-5f);

    // Normalised: a fifth of Walk's one second.
    enemy.animator->CrossFade("Idle", 0.2f);
    // 0.1 s of a 0.2 s fade from x = 10 towards x = 0 leaves x at 5, the blend which the next fade
    // starts from.
    w.Frames(5, 0.02);
    EXPECT_NEAR(enemy.position().x, 5, 1e-3f);

    // Interrupted halfway: the new fade leaves from the blend as it stands.
    enemy.animator->CrossFadeInFixedTime("Hit", 0.1f);
    EXPECT_EQ(enemy.animator->GetCurrentStateName(), "Idle") << "counted in the state it was heading to";
    // 0.05 s of the 0.1 s fade gives Hit a weight of one half. For x, the blend of 5 and Hit's 0
    // meet at 2.5. For y, Hit has itself reached 0.05 / 0.5 * 5 = 0.5, and half of that is 0.25.
    w.Frames(5, 0.01);
    EXPECT_NEAR(enemy.position().x, 2.5f, 1e-3f);
    EXPECT_NEAR(enemy.position().y, 0.5f * (0.05f / 0.5f * 5), 1e-3f);
    w.Frames(5, 0.01);
    EXPECT_TRUE(enemy.animator->IsInState("Hit"));
    EXPECT_NEAR(enemy.position().x, 0, 1e-5f);
}

TEST(AnimatorTest, PlayJumpsToAStateAtANormalisedTime) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    enemy.animator->Play("Hit");
    // Play was called between frames, so both steps count towards the clip: 0.2 s of 0.5 s gives y
    // = 2.
    w.Frames(2, 0.1);
    EXPECT_NEAR(enemy.position().y, 2, 1e-4f);
    // The arguments after the name are the layer and the normalised start time. Giving time 0
    // restarts Hit although it is already the current state.
    enemy.animator->Play("Hit", 0, 0);
    EXPECT_EQ(enemy.animator->GetCurrentNormalizedTime(), 0) << "restarted";
    w.Frame(0.1);
    EXPECT_NEAR(enemy.position().y, 1, 1e-4f);
    // Normalised 0.5 is 0.25 s into the clip; the next frame adds 0.1 s, and 0.35 / 0.5 * 5 is
    // 3.5.
    enemy.animator->Play("Hit", 0, 0.5f);
    w.Frame(0.1);
    EXPECT_NEAR(enemy.position().y, 3.5f, 1e-4f);

    // The controller has one layer, numbered 0. The refused call must leave the clip at 0.35 s,
    // which is 0.7 normalised, instead of falling back to layer 0 and restarting it.
    enemy.animator->Play("Hit", 1, 0);
    EXPECT_TRUE(w.log().Contains(LogLevel::Warning, "no layer 1"));
    EXPECT_NEAR(enemy.animator->GetCurrentNormalizedTime(), 0.7f, 1e-4f) << "nothing changed";

    // Called during a frame, the state's start is what that frame shows.
    auto& caller = w.AddRecorder(enemy.object);
    // The handler removes itself after one call. If it stayed, Play would put the clip back to its
    // start in the next frame too, and the speed check below would read 0.
    caller.On(testing::Step::Update, [&](testing::Recorder& r) {
        enemy.animator->Play("Hit", 0, 0);
        r.On(testing::Step::Update, nullptr);
    });
    w.Frame(0.1);
    EXPECT_EQ(enemy.position().y, 0);

    enemy.animator->speed = 2;
    // 0.1 s at speed 2 moves the clip from 0 to 0.2 s, so y is 2 instead of 1.
    w.Frame(0.1);
    EXPECT_NEAR(enemy.position().y, 2, 1e-4f) << "the machine's speed scales its time";
}

TEST(AnimatorTest, UnknownNamesWarnOnceAndChangeNothing) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    w.Frame();
    for (int i = 0; i < 10; ++i) enemy.animator->Play("Fly");
    // A different call with the same unknown name adds no second line: the warning is held back
    // per name, not per method.
    enemy.animator->CrossFadeInFixedTime("Fly", 0.12f);
    EXPECT_TRUE(enemy.animator->IsInState("Idle"));
    EXPECT_FALSE(enemy.animator->IsInTransition());
    ASSERT_EQ(w.Warnings().size(), 1u) << "one line, not one per call";
    EXPECT_EQ(w.Warnings()[0], "Animator on 'enemy': no state 'Fly'");

    enemy.animator->SetBool("Nope", true);
    EXPECT_TRUE(w.log().Contains(LogLevel::Warning, "Animator on 'enemy': no parameter 'Nope'"));
    // The parameter exists but has another type. The value is not converted, so Speed keeps its
    // default 0 and no transition to Run can follow.
    enemy.animator->SetBool("Speed", true);
    EXPECT_TRUE(w.log().Contains(LogLevel::Warning, "parameter 'Speed' is a float, not a bool"));
    EXPECT_EQ(enemy.animator->GetFloat("Speed"), 0);
    w.Frame();
    EXPECT_TRUE(enemy.animator->IsInState("Idle"));
}

TEST(AnimatorTest, ADisabledAnimatorIsNotEvaluatedAndStartsAfreshWhenEnabled) {
    TestWorld w(AnimContent());
    Enemy enemy(w);
    enemy.animator->SetBool("Walking", true);
    w.Frame();
    ASSERT_TRUE(enemy.animator->IsInState("Walk"));

    enemy.animator->SetEnabled(false);
    // Disabling takes the animator out of the world's animation system, so the count drops at
    // once, without waiting for a frame.
    EXPECT_EQ(AnimationSystem::Of(w.world()).animatorCount(), 0u);
    EXPECT_TRUE(enemy.animator->IsInState("Idle")) << "back to the default state";
    EXPECT_FALSE(enemy.animator->GetBool("Walking")) << "and the default parameters";
    // A position that no state poses: if the disabled animator still wrote its pose, x would turn
    // to 0 or 10.
    enemy.object.transform().SetLocalPosition({7, 7, 7});
    enemy.animator->SetBool("Walking", true); // set while off: kept for the next enable
    w.Frames(5);
    EXPECT_EQ(enemy.position(), Vec3(7, 7, 7)) << "not evaluated while disabled";
    EXPECT_TRUE(enemy.animator->IsInState("Idle"));

    enemy.animator->SetEnabled(true);
    w.Frame();
    EXPECT_TRUE(enemy.animator->IsInState("Walk"));
    EXPECT_EQ(enemy.position(), Vec3(10, 0, 0));

    enemy.animator->keepStateOnDisable = true;
    // Deactivating the object disables its components as well. With keepStateOnDisable set, Walk
    // survives the round trip, while the plain disable above went back to Idle. No frame runs in
    // between, so Walk cannot have been entered anew.
    enemy.object.SetActive(false);
    enemy.object.SetActive(true);
    EXPECT_TRUE(enemy.animator->IsInState("Walk")) << "kept when asked to";
}

TEST(AnimatorTest, ReflectedOperationsDriveItByName) {
    // The types have to be registered before the lookup, or Find has no entry to return.
    RegisterAnimationTypes();
    TestWorld w(AnimContent());
    Enemy enemy(w);
    const TypeInfo* info = TypeRegistry::Instance().Find("Animator");
    ASSERT_NE(info, nullptr);
    for (const char* field : {"controller", "speed", "applyRootMotion", "keepStateOnDisable"})
        EXPECT_NE(info->FindField(field), nullptr) << field;
    std::string error;
    DataValue hit("Hit"), walk("Walk");
    ASSERT_NE(info->FindOperation("SetTrigger"), nullptr);
    // An operation takes its target through fromComponent, its argument as a DataValue pointer,
    // and reports a failure in the error string. SetTrigger needs the following frame to act,
    // while Play further down changes the state immediately.
    EXPECT_TRUE(info->FindOperation("SetTrigger")->call(info->fromComponent(enemy.animator), &hit, error)) << error;
    w.Frame();
    EXPECT_TRUE(enemy.animator->IsInState("Hit"));
    EXPECT_TRUE(info->FindOperation("Play")->call(info->fromComponent(enemy.animator), &walk, error)) << error;
    EXPECT_TRUE(enemy.animator->IsInState("Walk"));

    const TypeInfo* player = TypeRegistry::Instance().Find("Animation");
    ASSERT_NE(player, nullptr);
    Animation* door = w.Create("door").AddComponent<Animation>();
    // The clip is listed by its path but played by its name, DoorOpen.
    door->clips = {"anim/DoorOpen.json"};
    DataValue open("DoorOpen");
    EXPECT_TRUE(player->FindOperation("Play")->call(player->fromComponent(door), &open, error)) << error;
    EXPECT_TRUE(door->IsPlaying("DoorOpen"));
}

TEST(AnimatorTest, ABrokenControllerIsReportedByNameAndLeavesAnInertAnimator) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    const Case cases[] = {
        {R"({"states": [)", "line 1"},
        {R"({"states": []})", "\"states\" must be a non-empty array"},
        {R"({"states": [{"name": "Idle"}, {"name": "Idle"}]})", "state 1 ('Idle'): a second state with this name"},
        {R"({"states": [{"name": "Idle"}], "defaultState": "Run"})",
         "\"defaultState\" \"Run\" is not one of the states"},
        {R"({"states": [{"name": "Idle", "clp": "x"}]})", "state 0: unknown field 'clp'"},
        {R"({"parameters": [{"name": "Go", "type": "string"}], "states": [{"name": "Idle"}]})",
         "\"type\" must be float, int, bool or trigger"},
        {R"({"parameters": [{"name": "Go", "type": "bool", "default": 3}], "states": [{"name": "Idle"}]})",
         "is not a bool"},
        {R"({"states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Run", "exitTime": 1}]})",
         "transition 0 ('Idle' -> 'Run'): no state 'Run'"},
        {R"({"states": [{"name": "Idle"}], "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "Go"}]}]})",
         "no parameter 'Go'"},
        {R"({"parameters": [{"name": "Go", "type": "trigger"}], "states": [{"name": "Idle"}],
             "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "Go", "equals": true}]}]})",
         "takes no comparison"},
        {R"({"parameters": [{"name": "Go", "type": "float"}], "states": [{"name": "Idle"}],
             "transitions": [{"from": "*", "to": "Idle", "conditions": [{"parameter": "Go", "equals": 1}]}]})",
         "a float condition is"},
        {R"({"states": [{"name": "Idle"}, {"name": "Walk"}], "transitions": [{"from": "Idle", "to": "Walk"}]})",
         "needs a condition or an exit time"},
    };
    std::map<std::string, std::string, std::less<>> files;
    for (size_t i = 0; i < std::size(cases); ++i) files["c/" + std::to_string(i) + ".json"] = cases[i].text;
    // This controller is valid in itself; the fault lies in the clip it refers to. It is kept
    // apart from the cases because it must load, where those must not.
    files["c/BadClip.json"] = R"({"states": [{"name": "Idle", "clip": "anim/Bad.json"}]})";
    files["anim/Bad.json"] = R"({"wrapMode": 1})";

    TestWorld w;
    // Replaces the world's asset source with the map built above, so paths such as c/0.json
    // resolve to the case texts.
    w->SetAssetSource(std::make_unique<MemoryAssets>(files));
    // Both parts have to occur in the same error record. Records pile up over the loop, and the
    // start holds the case's path, so an earlier case's error cannot satisfy a later one.
    auto LoggedError = [&](const std::string& start, std::string_view fragment) {
        for (const LogRecord& r : w.log().Records())
            if (r.level == LogLevel::Error && r.message.starts_with(start) &&
                r.message.find(fragment) != std::string::npos)
                return true;
        return false;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = "c/" + std::to_string(i) + ".json";
        Animator* a = w.Create("a" + std::to_string(i)).AddComponent<Animator>();
        a->controller = path;
        // No frame runs before this, so asking for the controller is enough to have it read and
        // its error logged.
        EXPECT_EQ(a->runtimeController(), nullptr) << path;
        EXPECT_TRUE(LoggedError("Animator controller '" + path + "' (memory:" + path + "): ", cases[i].fragment))
            << cases[i].text;
        // Calls on an animator without a controller must be harmless and warn with the object's
        // name and the path, not complain about an unknown state or parameter.
        a->Play("Idle");
        a->SetBool("Go", true);
        EXPECT_TRUE(w.log().Contains(LogLevel::Warning, "Animator on 'a" + std::to_string(i) + "': its controller '" +
                                                            path + "' could not be read"));
    }
    // A file that does not exist gets a message of its own, distinct from one that was found but
    // could not be read.
    Animator* missing = w.Create("missing").AddComponent<Animator>();
    missing->controller = "c/Missing.json";
    EXPECT_EQ(missing->runtimeController(), nullptr);
    EXPECT_TRUE(w.log().Contains(LogLevel::Error, "Animator controller 'c/Missing.json' not found"));

    Animator* badClip = w.Create("badClip").AddComponent<Animator>();
    badClip->controller = "c/BadClip.json";
    ASSERT_NE(badClip->runtimeController(), nullptr) << "a state whose clip is unreadable just poses nothing";
    EXPECT_TRUE(w.log().Contains(LogLevel::Error, "Animation clip 'anim/Bad.json'"));
    w.Frames(3);
    EXPECT_TRUE(badClip->IsInState("Idle"));
}

} // namespace
} // namespace engine
