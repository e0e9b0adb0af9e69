/*
 * Loads small scenes built as JSON text and drives their TaskManager through gameplay events,
 * clicks on the next button and direct calls. Results are read back from four places that have to
 * agree: the chain's getters, the label text, the visibility of the success panel and three
 * integers in the settings store. The chain reads the store when its scene starts, so a test that
 * wants a certain starting point writes the store first and calls Start afterwards. Stored values
 * outlive a second Start in the same test, which is how leaving and returning to the game is
 * played out.
 */
#include "game/objectives/TaskManager.h"

#include "engine/services/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/gameplay/GameManager.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zorvik::objectivestest {
namespace {

// These three repeat the descriptions inside kThreeTasks, and the label checks compare against
// them, so a change to one text has to be made in both places.
constexpr const char* kGun = "Find the laser gun";
constexpr const char* kRack = "Put items on the rack";
constexpr const char* kGhosts = "Kill the ghosts";

// The usual chain: gun, 3 items on racks, 2 ghosts.
const std::string kThreeTasks = R"([
    {"taskType": "PickGun", "taskDescription": "Find the laser gun"},
    {"taskType": "PutItemsInRack", "targetCount": 3, "taskDescription": "Put items on the rack"},
    {"taskType": 2, "targetCount": 2, "taskDescription": "Kill the ghosts"}])";

// Builds a list of one task: OneTask("KillGhosts", 4) gives a record with that type name,
// targetCount 4 and the text "Do it". The type is placed inside quotes, so it has to be a type
// name, not a number.
std::string OneTask(const std::string& type, int target) {
    return R"([{"taskType": ")" + type + R"(", "targetCount": )" + std::to_string(target) +
           R"(, "taskDescription": "Do it"}])";
}

// A chain with its label, a success panel (active in the file, so hiding it shows) holding the
// next button, which the file also binds to NextTask. Optionally a game controller.
std::string ChainScene(const std::string& tasksJson, const std::string& saveKey = "TaskChain_Default",
                       bool withGameManager = false) {
    // tasksJson goes in unquoted and has to be a complete JSON array, while saveKey lands inside
    // quotes. The last piece closes the chain object but leaves the "objects" array open, so that
    // one more object can follow.
    std::string scene = R"({"objects": [
        {"id": "label", "name": "TaskLabel", "components": [{"type": "Text"}]},
        {"id": "panel", "name": "SuccessPanel", "children": [
            {"id": "next", "name": "Next", "components": [{"type": "Button", "fields": {
                "onClick": [{"target": "chain", "component": "TaskManager", "operation": "NextTask"}]}}]}]},
        {"id": "chain", "name": "TaskChain", "components": [{"type": "TaskManager", "fields": {
            "tasks": )" +
                        tasksJson + R"(, "taskText": "label", "successPanel": "panel", "nextButton": "next",
            "saveKey": ")" +
                        saveKey + R"("}}]})";
    // The leading comma continues the open array. The closing "]}" below is added in both cases
    // and ends the array and the whole document.
    if (withGameManager) scene += R"(, {"id": "game", "name": "Game", "components": [{"type": "GameManager"}]})";
    return scene + "]}";
}

class TaskManagerTest : public ::testing::Test {
protected:
    // Write saved values with Store before calling this, because the chain picks them up as it
    // starts. The result says whether the scene loaded, and tests assert it since the accessors
    // below dereference what they find.
    bool Start(const std::string& tasksJson, const std::string& saveKey = "TaskChain_Default", bool withGame = false) {
        return scene.LoadAndStart(ChainScene(tasksJson, saveKey, withGame));
    }
    // Looked up again on each call, so a test that starts the scene twice reaches the chain of the
    // current scene and not a reference into the earlier one.
    TaskManager& Chain() { return *scene.Get<TaskManager>("TaskChain"); }
    std::string Label() { return scene.Get<engine::Text>("TaskLabel")->text; }
    bool PanelShown() { return scene.Object("SuccessPanel")->activeSelf(); }
    // Goes through the button, so it also proves that the button is wired to the chain. Tests that
    // just need to move on call NextTask directly.
    void PressNext() { scene.Get<engine::Button>("SuccessPanel/Next")->Click(); }

    // The three saved integers as one value. The defaulted comparison lets a single EXPECT_EQ
    // check them together, so a test can't overlook one that changed by mistake.
    struct Stored {
        int index, progress, completed;
        bool operator==(const Stored&) const = default;
    };
    // An absent key reads as -1, which keeps "nothing was saved" apart from a saved 0.
    Stored Saved(const std::string& key = "TaskChain_Default") {
        return {scene.store().GetInt(key + "_TaskIndex", -1), scene.store().GetInt(key + "_TaskProgress", -1),
                scene.store().GetInt(key + "_TaskCompleted", -1)};
    }
    // Writes the same three key names that the chain derives from its saveKey, so the key passed
    // here has to match the one given to Start.
    void Store(int index, int progress, int completed, const std::string& key = "TaskChain_Default") {
        scene.store().SetInt(key + "_TaskIndex", index);
        scene.store().SetInt(key + "_TaskProgress", progress);
        scene.store().SetInt(key + "_TaskCompleted", completed);
    }

    // GoogleTest creates a new fixture object for each test, so each test works with its own
    // harness.
    SceneHarness scene;
};

TEST_F(TaskManagerTest, AFreshChainShowsTheFirstTaskAndSavesIt) {
    ASSERT_TRUE(Start(kThreeTasks));
    EXPECT_EQ(TaskManager::Instance.Get(), &Chain());
    EXPECT_EQ(Chain().tasks.size(), 3u);
    EXPECT_EQ(Chain().tasks[2].taskType, TaskType::KillGhosts) << "a number names the type too";
    EXPECT_EQ(Label(), kGun) << "a PickGun task shows only its description";
    EXPECT_FALSE(PanelShown()) << "the success panel is hidden when the scene starts";
    // Nothing was stored beforehand, so zeros here instead of -1 prove that starting the chain
    // already writes its state.
    EXPECT_EQ(Saved(), (Stored{0, 0, 0}));
    // The key is saveKey plus a fixed suffix. These names are what earlier saves are found by, so
    // changing a suffix would leave existing progress unread.
    EXPECT_EQ(Chain().KeyIndex(), "TaskChain_Default_TaskIndex");
    EXPECT_EQ(Chain().KeyProgress(), "TaskChain_Default_TaskProgress");
    EXPECT_EQ(Chain().KeyCompleted(), "TaskChain_Default_TaskCompleted");
}

TEST_F(TaskManagerTest, ANewTaskRecordHoldsPickGunZeroAndNoText) {
    TaskData fresh;
    EXPECT_EQ(fresh.taskType, TaskType::PickGun);
    EXPECT_EQ(fresh.targetCount, 0);
    EXPECT_EQ(fresh.taskDescription, "");
    TaskManager defaults;
    // ChainScene uses the same default, and the test without label, panel and button relies on it,
    // since its scene gives no saveKey.
    EXPECT_EQ(defaults.saveKey, "TaskChain_Default");
}

TEST_F(TaskManagerTest, CountedTasksShowTheirCounterAsTheyProgress) {
    // Starts directly on the rack task, index 1, without playing through the gun task first.
    Store(1, 0, 0);
    ASSERT_TRUE(Start(kThreeTasks));
    EXPECT_EQ(Label(), std::string(kRack) + " (0/3)");
    Chain().OnItemPutInRack();
    Chain().OnItemPutInRack();
    EXPECT_EQ(Label(), std::string(kRack) + " (2/3)");
    EXPECT_EQ(Saved(), (Stored{1, 2, 0})) << "every count is saved at once";
    EXPECT_FALSE(PanelShown());
}

// A counted task completes on the event that brings progress to its target, never before.
struct CountCase {
    const char* type;
    // A target of 0 still needs one event, because completion is decided when an event arrives and
    // not when the task starts.
    int targetCount;
    int eventsToComplete;
};

// GoogleTest finds this by argument type to describe a parameter in its output, so it has to stay
// in the namespace of CountCase.
void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.type << " target " << c.targetCount << ", done after " << c.eventsToComplete;
}

class TaskManagerCountTest : public TaskManagerTest, public ::testing::WithParamInterface<CountCase> {};

// With target 3 the progress goes 1, 2, 3 and the third event leaves {0, 3, 1} in the store and
// "Do it (3/3)" on the label. With target 0 a single event completes the task and the label reads
// "Do it (1/0)".
TEST_P(TaskManagerCountTest, CompletesOnTheEventThatReachesTheTarget) {
    const CountCase& c = GetParam();
    ASSERT_TRUE(Start(OneTask(c.type, c.targetCount)));
    // Wrapped in std::string because comparing two const char pointers with == would compare
    // addresses, not text.
    bool racks = std::string(c.type) == "PutItemsInRack";
    for (int i = 1; i <= c.eventsToComplete; ++i) {
        EXPECT_FALSE(Chain().TaskCompleted()) << "before event " << i;
        racks ? Chain().OnItemPutInRack() : Chain().OnGhostKilled();
        EXPECT_EQ(Chain().CurrentProgress(), i);
    }
    EXPECT_TRUE(Chain().TaskCompleted());
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Saved(), (Stored{0, c.eventsToComplete, 1}));
    EXPECT_EQ(Label(), "Do it (" + std::to_string(c.eventsToComplete) + "/" + std::to_string(c.targetCount) + ")");
}

INSTANTIATE_TEST_SUITE_P(TaskManagerTargets, TaskManagerCountTest,
                         ::testing::Values(CountCase{"PutItemsInRack", 0, 1}, CountCase{"PutItemsInRack", 1, 1},
                                           CountCase{"PutItemsInRack", 3, 3}, CountCase{"KillGhosts", 0, 1},
                                           CountCase{"KillGhosts", 1, 1}, CountCase{"KillGhosts", 4, 4}));

TEST_F(TaskManagerTest, EventsOfAnotherTypeChangeNothing) {
    // Starting from progress 1 lets both kinds of mistake show: a wrong event that counts would
    // give 2, one that resets would give 0.
    Store(1, 1, 0);
    ASSERT_TRUE(Start(kThreeTasks));
    Stored before = Saved();
    std::string label = Label();
    Chain().OnGhostKilled();
    Chain().OnGunPicked();
    EXPECT_EQ(Chain().CurrentProgress(), 1);
    EXPECT_FALSE(Chain().TaskCompleted());
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(Label(), label);

    // The rack task is still unfinished at 1 of 3. NextTask doesn't ask for completion; it moves
    // on and sets progress back to 0.
    Chain().NextTask(); // ghosts
    Chain().OnItemPutInRack();
    Chain().OnGunPicked();
    EXPECT_EQ(Chain().CurrentProgress(), 0);
    EXPECT_EQ(Saved(), (Stored{2, 0, 0}));

    Chain().NextTask(); // back to the gun
    Chain().OnItemPutInRack();
    Chain().OnGhostKilled();
    EXPECT_EQ(Chain().CurrentProgress(), 0) << "a gun task counts nothing";
    EXPECT_FALSE(Chain().TaskCompleted());
}

// The target is 1 and three events arrive. Completion blocks further counting, so the label stays
// at "(1/1)" and doesn't run on to "(3/1)".
TEST_F(TaskManagerTest, EventsAfterCompletionChangeNothing) {
    ASSERT_TRUE(Start(OneTask("PutItemsInRack", 1)));
    Chain().OnItemPutInRack();
    ASSERT_TRUE(Chain().TaskCompleted());
    Chain().OnItemPutInRack();
    Chain().OnItemPutInRack();
    EXPECT_EQ(Chain().CurrentProgress(), 1);
    EXPECT_EQ(Saved(), (Stored{0, 1, 1}));
    EXPECT_EQ(Label(), "Do it (1/1)");
}

TEST_F(TaskManagerTest, GunPickedTwiceCompletesOnceAndResetsTheAdTimerOnce) {
    ASSERT_TRUE(Start(kThreeTasks, "TaskChain_Default", true));
    GameManager* game = scene.Get<GameManager>("Game");
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(GameManager::instance.Get(), game);
    // Lets the timer rise above 0 first; otherwise the later check for exactly 0 would pass
    // without any reset.
    scene.tw().Frames(10);
    ASSERT_GT(game->AdTimer(), 0.0f) << "the popup timer runs during play";

    Chain().OnGunPicked();
    EXPECT_TRUE(Chain().TaskCompleted());
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(game->AdTimer(), 0.0f) << "completion resets the popup timer";

    // The timer has to be running again before the second pickup, or a second reset from 0 to 0
    // would go unnoticed. No frame runs between reading it and the comparison, so the exact float
    // match holds.
    scene.tw().Frames(10);
    float running = game->AdTimer();
    ASSERT_GT(running, 0.0f);
    Chain().OnGunPicked();
    EXPECT_EQ(game->AdTimer(), running) << "a second pickup is not a second completion";
    EXPECT_EQ(Saved(), (Stored{0, 0, 1}));
}

TEST_F(TaskManagerTest, CompletingWithoutAGameControllerStillCompletes) {
    ASSERT_TRUE(Start(kThreeTasks));
    // Makes sure the null case is really the one under test, since a controller reachable through
    // the static instance would hide it.
    ASSERT_EQ(GameManager::instance.Get(), nullptr);
    Chain().OnGunPicked();
    EXPECT_TRUE(Chain().TaskCompleted());
    EXPECT_TRUE(PanelShown());
}

// Whatever index is stored, the chain resumes inside its list; the stored progress stays.
struct StoredIndexCase {
    int stored;
    int resumed;
    // True where the stored index can't be used and is replaced, which is expected to leave a
    // warning in the log.
    bool warned;
};

void PrintTo(const StoredIndexCase& c, std::ostream* os) {
    *os << "stored " << c.stored << ", resumes at " << c.resumed;
}

class TaskManagerStoredIndexTest : public TaskManagerTest, public ::testing::WithParamInterface<StoredIndexCase> {};

// The list has three tasks, so 0 to 2 are kept and 3 and -1 are the nearest values outside.
// Anything outside restarts at 0 and isn't clamped to the closest end: 99 resumes at 0, not at 2.
TEST_P(TaskManagerStoredIndexTest, ResumesInsideTheList) {
    const StoredIndexCase& c = GetParam();
    Store(c.stored, 1, 0);
    ASSERT_TRUE(Start(kThreeTasks));
    EXPECT_EQ(Chain().CurrentTaskIndex(), c.resumed);
    EXPECT_EQ(Chain().CurrentProgress(), 1) << "progress is taken as stored";
    EXPECT_EQ(Saved(), (Stored{c.resumed, 1, 0})) << "the corrected index is saved";
    EXPECT_EQ(scene.Warned("task index"), c.warned) << scene.AllLog();
}

INSTANTIATE_TEST_SUITE_P(TaskManagerIndices, TaskManagerStoredIndexTest,
                         ::testing::Values(StoredIndexCase{0, 0, false}, StoredIndexCase{2, 2, false},
                                           StoredIndexCase{3, 0, true}, StoredIndexCase{99, 0, true},
                                           StoredIndexCase{-1, 0, true}, StoredIndexCase{-40, 0, true}));

// Each key is damaged in its own way: the index is text, the progress is negative and the
// completed flag is neither 0 nor 1. One bad value mustn't keep the others from being handled.
TEST_F(TaskManagerTest, DamagedStoredValuesFallBackWithAWarning) {
    scene.store().SetString("TaskChain_Default_TaskIndex", "two");
    scene.store().SetInt("TaskChain_Default_TaskProgress", -5);
    scene.store().SetInt("TaskChain_Default_TaskCompleted", 2);
    ASSERT_TRUE(Start(kThreeTasks));
    EXPECT_EQ(Chain().CurrentTaskIndex(), 0);
    EXPECT_EQ(Chain().CurrentProgress(), 0);
    EXPECT_FALSE(Chain().TaskCompleted()) << "only a stored 1 reads as completed";
    EXPECT_FALSE(PanelShown());
    EXPECT_TRUE(scene.Warned("TaskChain_Default_TaskIndex")) << scene.AllLog();
    EXPECT_TRUE(scene.Warned("negative")) << scene.AllLog();
    // The replacements are written back at start, so the text stored as the index is gone and the
    // next start reads plain integers.
    EXPECT_EQ(Saved(), (Stored{0, 0, 0}));
}

TEST_F(TaskManagerTest, QuittingMidTaskRestoresTaskAndCounter) {
    ASSERT_TRUE(Start(kThreeTasks));
    Chain().OnGunPicked();
    PressNext();
    Chain().OnItemPutInRack();
    Chain().OnItemPutInRack();

    // No explicit save comes before this, because each event has already stored its result.
    // Loading again with the same store is all that quitting and returning amounts to here.
    ASSERT_TRUE(Start(kThreeTasks)); // the next visit
    EXPECT_EQ(Chain().CurrentTaskIndex(), 1);
    EXPECT_EQ(Chain().CurrentProgress(), 2);
    EXPECT_EQ(Label(), std::string(kRack) + " (2/3)");
    EXPECT_FALSE(PanelShown());
    // The restored 2 plus this one reaches the target of 3.
    Chain().OnItemPutInRack();
    EXPECT_TRUE(Chain().TaskCompleted()) << "the restored count carries on";
}

TEST_F(TaskManagerTest, QuittingOnTheSuccessPanelShowsItAgain) {
    ASSERT_TRUE(Start(kThreeTasks));
    Chain().OnGunPicked();
    ASSERT_EQ(Saved(), (Stored{0, 0, 1}));

    ASSERT_TRUE(Start(kThreeTasks));
    EXPECT_TRUE(Chain().TaskCompleted());
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Saved(), (Stored{0, 0, 1})) << "still completed in the store";
    Chain().OnGunPicked();
    EXPECT_EQ(Saved(), (Stored{0, 0, 1}));

    PressNext();
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Chain().CurrentTaskIndex(), 1);
    EXPECT_EQ(Label(), std::string(kRack) + " (0/3)");
    EXPECT_EQ(Saved(), (Stored{1, 0, 0}));
}

TEST_F(TaskManagerTest, TheNextButtonAdvancesOncePerClick) {
    // Uses Load instead of Start so that the extra listener can be added before the chain starts.
    // The single frame below then runs the start, which clears the button's listeners and attaches
    // the chain's own.
    ASSERT_TRUE(scene.Load(ChainScene(kThreeTasks)));
    int strayCalls = 0;
    scene.Get<engine::Button>("SuccessPanel/Next")->onClick.AddListener([&] { ++strayCalls; });
    scene.tw().Frame();
    Chain().OnGunPicked();
    PressNext();
    // If the file's binding and the chain's listener both ran, one click would go from 0 to 2.
    EXPECT_EQ(Chain().CurrentTaskIndex(), 1) << "the file's own binding must not advance a second time";
    EXPECT_EQ(strayCalls, 0) << "earlier listeners are removed";
    EXPECT_EQ(scene.Get<engine::Button>("SuccessPanel/Next")->onClick.ListenerCount(), 1u);
}

TEST_F(TaskManagerTest, NextOnTheLastTaskWrapsToTheFirst) {
    // Index 2 is the last of three tasks and one of its two ghosts is already counted, so a single
    // kill completes it.
    Store(2, 1, 0);
    ASSERT_TRUE(Start(kThreeTasks));
    Chain().OnGhostKilled();
    ASSERT_TRUE(Chain().TaskCompleted());
    PressNext();
    EXPECT_EQ(Chain().CurrentTaskIndex(), 0);
    EXPECT_EQ(Chain().CurrentProgress(), 0);
    EXPECT_FALSE(Chain().TaskCompleted());
    EXPECT_EQ(Label(), kGun);
    EXPECT_EQ(Saved(), (Stored{0, 0, 0}));
}

TEST_F(TaskManagerTest, ResetTasksDeletesTheKeysAndStartsOver) {
    // Progress 1 is below the target of 2, yet the panel shows: the completed flag is taken as
    // stored and isn't worked out again from the count.
    Store(2, 1, 1);
    ASSERT_TRUE(Start(kThreeTasks));
    ASSERT_TRUE(PanelShown());
    Chain().ResetTasks();
    // Checks that the keys are absent, not that they hold 0. A reset that saved its fresh state
    // afterwards would bring them back and fail here.
    EXPECT_FALSE(scene.store().HasKey("TaskChain_Default_TaskIndex"));
    EXPECT_FALSE(scene.store().HasKey("TaskChain_Default_TaskProgress"));
    EXPECT_FALSE(scene.store().HasKey("TaskChain_Default_TaskCompleted"));
    EXPECT_EQ(Chain().CurrentTaskIndex(), 0);
    EXPECT_EQ(Chain().CurrentProgress(), 0);
    EXPECT_FALSE(Chain().TaskCompleted());
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Label(), kGun);
}

TEST_F(TaskManagerTest, ScenesWithTheirOwnKeyKeepSeparateChains) {
    // Both chains share one store and differ just in saveKey. "Attic" has to start at 0 despite
    // these values, and its events must leave them as they are.
    Store(2, 1, 0, "Basement");
    ASSERT_TRUE(Start(kThreeTasks, "Attic"));
    EXPECT_EQ(Chain().CurrentTaskIndex(), 0);
    Chain().OnGunPicked();
    EXPECT_EQ(Saved("Attic"), (Stored{0, 0, 1}));
    EXPECT_EQ(Saved("Basement"), (Stored{2, 1, 0}));
    EXPECT_FALSE(scene.store().HasKey("TaskChain_Default_TaskIndex"));

    ASSERT_TRUE(Start(kThreeTasks, "Basement"));
    EXPECT_EQ(Chain().CurrentTaskIndex(), 2);
    EXPECT_EQ(Label(), std::string(kGhosts) + " (1/2)");
}

TEST_F(TaskManagerTest, AnEmptyChainSaysSoAndStaysSafe) {
    // All three values would matter in a filled chain: an index past the end, a count and a
    // completion. With no tasks, none of them may show.
    Store(4, 3, 1);
    ASSERT_TRUE(Start("[]"));
    EXPECT_EQ(Label(), "No tasks assigned.");
    EXPECT_EQ(Chain().GetCurrentTaskType(), TaskType::PickGun);
    EXPECT_FALSE(PanelShown()) << "a stored completion does not apply to an empty chain";
    Chain().OnItemPutInRack();
    Chain().OnGhostKilled();
    EXPECT_EQ(Chain().CurrentProgress(), 0);
    Chain().OnGunPicked();
    EXPECT_TRUE(PanelShown()) << "a gun pickup still completes";
    // There is no task to move to, so this covers stepping through a list of size 0, where
    // wrapping by the list size would divide by zero.
    PressNext();
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(Label(), "No tasks assigned.");
    Chain().ResetTasks();
    EXPECT_EQ(Label(), "No tasks assigned.");
}

TEST_F(TaskManagerTest, MissingLabelPanelAndButtonAreSkipped) {
    // Leaves out the label, panel, button and saveKey fields, so the chain runs without its UI and
    // saves under its default key.
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"id": "chain", "name": "TaskChain", "components": [
        {"type": "TaskManager", "fields": {"tasks": )" +
                                   kThreeTasks + R"(}}]}]})"));
    Chain().OnGunPicked();
    Chain().NextTask();
    Chain().OnItemPutInRack();
    // The gun pickup, the step to index 1 and one item give {1, 1, 0}, the same as with the UI
    // present.
    EXPECT_EQ(Saved(), (Stored{1, 1, 0})) << "the chain still counts and saves";
    EXPECT_TRUE(scene.tw().Warnings().empty()) << scene.AllLog();
}

} // namespace
} // namespace zorvik::objectivestest
