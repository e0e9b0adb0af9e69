/*
 * Drives scene switches frame by frame and checks which lifecycle steps run, in what order, and
 * which scene is active afterwards. Tests begin in the scene First with its start step already
 * done. Frame clears Tracker's static journal, steps the world once and returns what was written,
 * so an expected list covers exactly one frame. Requests for a listed scene take effect during a
 * later Frame, so a test makes the request, steps, and then looks at the journal, the active
 * scene, the log or the handle of a background load.
 */
#include "engine/scene/SceneManager.h"

#include "SceneTestTypes.h"
#include "engine/tasks/SequenceScheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace engine::scenetest {
namespace {

using ::testing::HasSubstr;

// Index of the first journal line equal to `entry`, or -1.
int IndexOf(const std::vector<std::string>& journal, std::string_view entry) {
    auto it = std::find(journal.begin(), journal.end(), entry);
    return it == journal.end() ? -1 : static_cast<int>(it - journal.begin());
}

std::string Joined(const std::vector<std::string>& journal) {
    std::string out;
    for (const std::string& e : journal) out += e + " ";
    return out;
}

// The content build list: First, Second, Third, Dangling, Malformed, Missing. Starts in First.
class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTypes();
        Tracker::Reset();
        ASSERT_TRUE(scenes.LoadBuildList()) << AllLines(log);
        ASSERT_TRUE(scenes.LoadSceneImmediate("First")) << AllLines(log);
        // Uses up the first frame, in which First runs its start step. Later frames without a
        // switch then journal First.Update alone, which several tests compare exactly.
        Frame();
    }

    // Runs one frame and returns the lifecycle steps it journalled.
    std::vector<std::string> Frame(double seconds = 1.0 / 60) {
        // Cleared before the step, so entries written between frames, such as those of an
        // immediate load, are dropped. The result is a copy and stays intact when the next call
        // clears the journal.
        Tracker::journal.clear();
        world.Step(seconds);
        return Tracker::journal;
    }

    // Must stay the first member: scenes refers into it and log is built from it, and both have to
    // be gone before it is destroyed.
    World world{TestWorldOptions()};
    SceneManager& scenes = world.scenes();
    LogCapture log{world.log()};
};

TEST_F(SceneManagerTest, TheBuildListNamesScenesByIndex) {
    EXPECT_EQ(scenes.sceneCountInBuildSettings(), 6);
    EXPECT_EQ(scenes.BuildIndexOf("First"), 0);
    EXPECT_EQ(scenes.BuildIndexOf("Third"), 2);
    EXPECT_EQ(scenes.BuildIndexOf("Nope"), -1);
    EXPECT_EQ(scenes.buildList()[1].path, "scenes/Second.json");

    // A second world is needed here because SetUp has already loaded First into the fixture's.
    World fresh(TestWorldOptions());
    EXPECT_FALSE(fresh.scenes().GetActiveScene().IsValid()) << "no scene before the first load";
    EXPECT_EQ(fresh.scenes().GetActiveScene().buildIndex, -1);
    EXPECT_TRUE(fresh.scenes().GetActiveSceneSettings().IsNull());

    EXPECT_EQ(scenes.GetActiveScene().name, "First");
    EXPECT_EQ(scenes.GetActiveScene().buildIndex, 0);
}

TEST_F(SceneManagerTest, LoadSceneTakesEffectAtTheEndOfTheFrameAndStartsNextFrame) {
    scenes.LoadScene("Second");
    EXPECT_NE(world.Find("First"), nullptr) << "nothing happens before the frame ends";
    EXPECT_EQ(scenes.GetActiveScene().name, "First");

    std::vector<std::string> j = Frame();
    SCOPED_TRACE(Joined(j));
    int oldUpdate = IndexOf(j, "First.Update");
    int oldDisable = IndexOf(j, "First.OnDisable");
    int oldDestroy = IndexOf(j, "First.OnDestroy");
    // IndexOf gives -1 for a missing entry, which would slip through a less-than check. With this
    // position known to be 0 or more, the chain update < disable < destroy proves that the other
    // two are present as well.
    ASSERT_GE(oldUpdate, 0) << "the old scene still updates in the frame of the request";
    EXPECT_LT(oldUpdate, oldDisable);
    EXPECT_LT(oldDisable, oldDestroy);
    for (const char* o : {"A", "B", "C"}) {
        SCOPED_TRACE(o);
        // The same reasoning covers the new objects: a position above that of the old destroy step
        // cannot be -1, so awake and enable are shown to exist as well as to be in order.
        int awake = IndexOf(j, std::string(o) + ".Awake");
        int enable = IndexOf(j, std::string(o) + ".OnEnable");
        EXPECT_GT(awake, oldDestroy) << "the old scene is gone before the new one is created";
        EXPECT_GT(enable, awake);
        EXPECT_EQ(IndexOf(j, std::string(o) + ".Start"), -1) << "starts wait for the next frame";
        EXPECT_EQ(IndexOf(j, std::string(o) + ".Update"), -1);
    }
    EXPECT_EQ(scenes.GetActiveScene().name, "Second");
    EXPECT_EQ(scenes.GetActiveScene().buildIndex, 1);
    EXPECT_EQ(world.Find("First"), nullptr);

    j = Frame();
    SCOPED_TRACE(Joined(j));
    const std::vector<std::string> expected = {"A.Start", "B.Start", "C.Start", "A.Update", "B.Update", "C.Update"};
    EXPECT_EQ(j, expected) << "every start of the load before any per-frame step";
}

TEST_F(SceneManagerTest, LoadSceneByIndexAndTheTimeScaleSurvives) {
    // The time scale belongs to the world and not to a scene, so the switch must leave 0.5 alone.
    world.time().SetTimeScale(0.5f);
    scenes.LoadScene(2);
    Frame();
    EXPECT_EQ(scenes.GetActiveScene().name, "Third");
    EXPECT_EQ(scenes.GetActiveScene().buildIndex, 2);
    EXPECT_NE(world.Find("Third"), nullptr);
    EXPECT_EQ(world.time().timeScale(), 0.5f);
}

TEST_F(SceneManagerTest, UnknownScenesLogAnErrorAndKeepTheScene) {
    // A std::function lets requests by name and by index share one table, although they call
    // different overloads.
    struct Case {
        const char* what;
        std::function<void()> request;
        const char* message;
    };
    // The list has six scenes with indices 0 to 5, so 6 is the first one past the end. Missing is
    // in the list and fails on reading its file rather than on the lookup.
    const Case cases[] = {
        {"unknown name", [&] { scenes.LoadScene("Nope"); }, "Scene 'Nope' is not in the build list"},
        {"index past the end", [&] { scenes.LoadScene(6); }, "Scene build index 6 is outside the build list"},
        {"negative index", [&] { scenes.LoadScene(-1); }, "Scene build index -1 is outside the build list"},
        {"missing file", [&] { scenes.LoadScene("Missing"); }, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        c.request();
        std::vector<std::string> j = Frame();
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << AllLines(log);
        EXPECT_EQ(scenes.GetActiveScene().name, "First");
        // An exact match: the old scene updated once and ran no disable or destroy step, so
        // nothing of it was torn down and rebuilt.
        EXPECT_EQ(j, std::vector<std::string>{"First.Update"}) << Joined(j);
    }
}

TEST_F(SceneManagerTest, ALaterRequestInTheSameFrameReplacesAnEarlierOne) {
    scenes.LoadScene("Second");
    scenes.LoadScene(2);
    std::vector<std::string> j = Frame();
    EXPECT_EQ(scenes.GetActiveScene().name, "Third");
    // A belongs to Second. Its missing awake shows that the replaced request was dropped before
    // its objects were created, not loaded and then thrown away.
    EXPECT_EQ(IndexOf(j, "A.Awake"), -1) << Joined(j);
    EXPECT_EQ(world.Find("A"), nullptr);
}

TEST_F(SceneManagerTest, PersistentObjectsAndTheirSequencesSurviveALoad) {
    GameObject& keeper = world.CreateObject("Keeper");
    keeper.AddComponent<Tracker>();
    Ticker* keeperTicker = keeper.AddComponent<Ticker>();
    world.DontDestroyOnLoad(keeper);
    Frame();
    // The counters are shared pointers. Keeping a reference lets the test read the count after the
    // Ticker that advanced it has been destroyed.
    std::shared_ptr<int> keeperTicks = keeperTicker->ticks;
    std::shared_ptr<int> sceneTicks = world.Find("First")->GetComponent<Ticker>()->ticks;
    ASSERT_GT(*keeperTicks, 0);
    ASSERT_GT(*sceneTicks, 0);
    // One sequence belongs to the keeper and one to First; after the switch the keeper's alone
    // must remain.
    EXPECT_EQ(world.sequences().RunningCount(), 2u);

    scenes.LoadScene("Second");
    std::vector<std::string> j = Frame();
    SCOPED_TRACE(Joined(j));
    EXPECT_GE(IndexOf(j, "First.OnDisable"), 0);
    EXPECT_GT(IndexOf(j, "First.OnDestroy"), IndexOf(j, "First.OnDisable"));
    EXPECT_EQ(IndexOf(j, "Keeper.OnDisable"), -1);
    EXPECT_EQ(IndexOf(j, "Keeper.OnDestroy"), -1);
    EXPECT_EQ(world.Find("Keeper"), &keeper);
    EXPECT_EQ(world.Find("First"), nullptr);

    // Both counts are taken after the frame with the switch, so ticks made during that frame do
    // not disturb the comparison. Three more frames must add exactly 3 to the keeper and 0 to the
    // other.
    int keeperBefore = *keeperTicks;
    int sceneBefore = *sceneTicks;
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(*keeperTicks, keeperBefore + 3) << "a persistent object's sequence keeps running";
    EXPECT_EQ(*sceneTicks, sceneBefore) << "a destroyed scene object's sequence ended";
    EXPECT_EQ(world.sequences().RunningCount(), 1u);
    EXPECT_EQ(keeper.scene(), kPersistentScene);
}

TEST_F(SceneManagerTest, SceneLoadedListenersHearEachSwitchOnceTheNewObjectsExist) {
    std::vector<std::pair<std::string, int>> heard;
    bool sawNewObjects = false;
    int id = scenes.AddSceneLoadedListener([&](const ActiveScene& s) {
        heard.emplace_back(s.name, s.buildIndex);
        // The lookup happens inside the callback, so it shows the state at the moment of the call:
        // the new objects are there and the old ones already gone. A check after the frame could
        // not tell when the listener ran.
        sawNewObjects = world.Find("A") != nullptr && world.Find("First") == nullptr;
    });
    scenes.LoadScene("Second");
    Frame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (std::pair<std::string, int>{"Second", 1}));
    EXPECT_TRUE(sawNewObjects);

    scenes.LoadScene("Nope");
    Frame();
    EXPECT_EQ(heard.size(), 1u) << "a refused load is not a switch";

    // The id returned when the listener was added is the handle for removing it.
    scenes.RemoveSceneLoadedListener(id);
    scenes.LoadScene("Third");
    Frame();
    EXPECT_EQ(heard.size(), 1u) << "a removed listener hears nothing";
}

TEST_F(SceneManagerTest, TheActiveScenesSettingsSectionIsOffered) {
    EXPECT_TRUE(scenes.GetActiveSceneSettings().IsNull()) << "First has no settings";
    scenes.LoadScene("Second");
    Frame();
    // The section follows the active scene, so it is read before Third is requested; after that
    // switch the same call gives null.
    const DataValue& settings = scenes.GetActiveSceneSettings();
    ASSERT_TRUE(settings.IsObject());
    EXPECT_EQ(settings.Find("navigation")->Find("agentRadius")->AsNumber(), 0.35);
    EXPECT_EQ(settings.Find("ambience")->AsString(), "rain");
    scenes.LoadScene("Third");
    Frame();
    EXPECT_TRUE(scenes.GetActiveSceneSettings().IsNull());
}

TEST_F(SceneManagerTest, ABackgroundLoadWaitsAtNinetyPercentWhileActivationIsHeldBack) {
    std::shared_ptr<AsyncSceneLoad> load = scenes.LoadSceneAsync("Second");
    ASSERT_NE(load, nullptr);
    // Set before any frame has run, so the load has no chance to switch first.
    load->SetAllowSceneActivation(false);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<std::string> j = Frame();
        // The reading is finished, but progress stops at 0.9 because the last tenth stands for the
        // switch. Three frames show that it stays there instead of creeping on.
        EXPECT_FLOAT_EQ(load->progress(), 0.9f);
        EXPECT_FALSE(load->isDone());
        EXPECT_EQ(scenes.GetActiveScene().name, "First");
        EXPECT_EQ(j, std::vector<std::string>{"First.Update"}) << Joined(j);
    }

    load->SetAllowSceneActivation(true);
    std::vector<std::string> j = Frame();
    SCOPED_TRACE(Joined(j));
    EXPECT_EQ(IndexOf(j, "First.Update"), 0) << "the switch waits for the end of the frame";
    EXPECT_GT(IndexOf(j, "A.Awake"), IndexOf(j, "First.OnDestroy"));
    // A switch through a background load follows the same rule as LoadScene: awake in the frame of
    // the switch, start in the next.
    EXPECT_EQ(IndexOf(j, "A.Start"), -1);
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_TRUE(load->error().empty()) << load->error();
    EXPECT_EQ(scenes.GetActiveScene().name, "Second");
    EXPECT_EQ(scenes.GetActiveScene().buildIndex, 1);

    j = Frame();
    EXPECT_EQ(IndexOf(j, "A.Start"), 0) << Joined(j);
}

TEST_F(SceneManagerTest, AMinimumLoadTimeMakesProgressRiseEvenlyWithRealTime) {
    world.time().SetTimeScale(0); // real time drives it, not game time
    scenes.SetMinimumBackgroundLoadSeconds(1.0);
    std::shared_ptr<AsyncSceneLoad> load = scenes.LoadSceneAsync(1);
    // The first 0.9 of progress is spread over the minimum time of one second, so a frame of 0.25
    // s adds 0.9 * 0.25 = 0.225. The fourth frame reaches 0.9 and switches at once, which takes
    // progress to 1.
    const float expected[] = {0.225f, 0.45f, 0.675f};
    for (float p : expected) {
        Frame(0.25);
        EXPECT_NEAR(load->progress(), p, 1e-4f);
        EXPECT_FALSE(load->isDone());
        EXPECT_EQ(scenes.GetActiveScene().name, "First");
    }
    Frame(0.25);
    EXPECT_TRUE(load->isDone());
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(scenes.GetActiveScene().name, "Second");
    EXPECT_EQ(world.time().timeScale(), 0.0f) << "the time scale survives the switch";
}

TEST_F(SceneManagerTest, ABrokenBackgroundLoadReportsAnErrorAndKeepsTheScene) {
    struct Case {
        const char* scene;
        bool holdActivation; // a file that cannot be read fails at once, held or not
        const char* message;
    };
    const Case cases[] = {
        {"Dangling", false, "no object or component with id 'ghost'"},
        {"Malformed", false, "malformed JSON"},
        {"Malformed", true, "malformed JSON"},
        {"Missing", true, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.holdActivation ? ", held" : ""));
        log.Clear();
        std::shared_ptr<AsyncSceneLoad> load = scenes.LoadSceneAsync(c.scene);
        load->SetAllowSceneActivation(!c.holdActivation);
        std::vector<std::string> j = Frame();
        EXPECT_TRUE(load->isDone());
        EXPECT_THAT(load->error(), HasSubstr(c.message));
        // A held load that fails must stay below 0.9, the mark of a finished read. One that is not
        // held has to stay below 1.0, which would mean a completed switch.
        EXPECT_LT(load->progress(), c.holdActivation ? 0.9f : 1.0f);
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << AllLines(log);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << AllLines(log);
        EXPECT_EQ(scenes.GetActiveScene().name, "First");
        EXPECT_EQ(j, std::vector<std::string>{"First.Update"}) << "no step ran on the broken scene: " << Joined(j);
    }
    // The one awake is First's, from SetUp. It is checked after the loop, so it covers all the
    // broken files together.
    EXPECT_EQ(Tracker::awakes, 1);
}

TEST_F(SceneManagerTest, ABackgroundLoadOfAnUnknownSceneIsDoneAtOnceWithAnError) {
    // A refused request still returns a handle. It is done before any frame has run, so code that
    // waits on it cannot hang.
    std::shared_ptr<AsyncSceneLoad> byName = scenes.LoadSceneAsync("Nope");
    EXPECT_TRUE(byName->isDone());
    EXPECT_THAT(byName->error(), HasSubstr("Nope"));
    std::shared_ptr<AsyncSceneLoad> byIndex = scenes.LoadSceneAsync(17);
    EXPECT_TRUE(byIndex->isDone());
    EXPECT_THAT(byIndex->error(), HasSubstr("17"));
    // One error for each refused request, logged without waiting for a frame.
    EXPECT_EQ(log.Count(LogLevel::Error), 2) << AllLines(log);
    Frame();
    EXPECT_EQ(scenes.GetActiveScene().name, "First");
}

TEST_F(SceneManagerTest, OneSceneSwitchPerFrame) {
    std::shared_ptr<AsyncSceneLoad> load = scenes.LoadSceneAsync("Second");
    load->SetAllowSceneActivation(false);
    // This frame leaves the load held at the point of switching. Releasing it next to a LoadScene
    // request makes two switches due in the same frame.
    Frame();
    load->SetAllowSceneActivation(true);
    scenes.LoadScene("Third");
    std::vector<std::string> j = Frame();
    EXPECT_EQ(scenes.GetActiveScene().name, "Third");
    EXPECT_EQ(IndexOf(j, "A.Awake"), -1) << "a second switch in the same frame: " << Joined(j);
    // The direct request wins and the background load is not cancelled: it keeps its result and
    // switches one frame later.
    EXPECT_FALSE(load->isDone());

    j = Frame();
    // Third still gets its start step in the frame that ends with its own replacement by Second.
    EXPECT_EQ(IndexOf(j, "Third.Start"), 0) << Joined(j);
    EXPECT_EQ(scenes.GetActiveScene().name, "Second");
    EXPECT_TRUE(load->isDone());
}

TEST_F(SceneManagerTest, ABuildListThatCannotBeUsedIsRefusedAndTheOldOneKept) {
    struct Case {
        const char* path;
        const char* message;
    };
    // The last two files break the same rule in different ways, an entry without a path and
    // entries that are not objects, and share one message.
    const Case cases[] = {
        {"buildlists/Nope.json", "cannot be read"},
        {"buildlists/Malformed.json", "malformed JSON at line 1"},
        {"buildlists/NoScenes.json", "\"scenes\" must be an array"},
        {"buildlists/MissingPath.json", "every scene needs \"name\" and \"path\" strings"},
        {"buildlists/NotObjects.json", "every scene needs \"name\" and \"path\" strings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        log.Clear();
        EXPECT_FALSE(scenes.LoadBuildList(c.path));
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.message)) << AllLines(log);
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.path)) << "the message names the file: " << AllLines(log);
        // Still the six scenes from SetUp. A list that was emptied before the new one had been
        // checked would show up here.
        EXPECT_EQ(scenes.sceneCountInBuildSettings(), 6);
    }
}

TEST_F(SceneManagerTest, ABuildIndexNamesTheEntryAtThatIndex) {
    // Two entries with one name: a name finds the first, an index finds its own entry.
    scenes.SetBuildList({{"Room", "scenes/Second.json"}, {"Room", "scenes/Third.json"}});
    EXPECT_EQ(scenes.BuildIndexOf("Room"), 0);
    scenes.LoadScene("Room");
    Frame();
    // A is an object of Second.json and the search below for Third finds one of Third.json, so the
    // objects tell which of the two entries was loaded although both are named Room.
    EXPECT_NE(world.Find("A"), nullptr);
    EXPECT_EQ(scenes.GetActiveScene().buildIndex, 0);

    // The second Room cannot be reached by name, because a name finds the first entry. The index
    // must lead to its own path and not be turned back into a name on the way.
    std::shared_ptr<AsyncSceneLoad> load = scenes.LoadSceneAsync(1);
    Frame();
    EXPECT_TRUE(load->isDone());
    EXPECT_NE(world.Find("Third"), nullptr);
    EXPECT_EQ(scenes.GetActiveScene().buildIndex, 1);
}

// An object created by an old object's destroy step during the switch joins the old scene and
// must go with it, not live on in the new scene.
class SpawnOnDestroy : public Component {
protected:
    // Runs in the middle of the switch, when the old scene is being torn down and the new one has
    // not been created.
    void OnDestroy() override { world().CreateObject("Orphan"); }
};

TEST_F(SceneManagerTest, AnObjectCreatedWhileTheOldSceneIsTornDownGoesWithIt) {
    // Added in code to the running object, so First's own file needs no special component for this
    // test.
    world.Find("First")->AddComponent<SpawnOnDestroy>();
    scenes.LoadScene("Second");
    Frame();
    // One frame has to remove First and also the object that its destroy step creates. A teardown
    // that worked from a list of objects made beforehand would miss this one.
    EXPECT_EQ(world.Find("Orphan"), nullptr) << "it survived the scene it was created in";
}

} // namespace
} // namespace engine::scenetest
