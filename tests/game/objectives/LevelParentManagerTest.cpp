// The row of levels in one scene: exactly one shown, its number on the label, its index stored
// under "CurrentLevel" and looping after the last.

#include "game/objectives/LevelParentManager.h"

#include "engine/services/SettingsStore.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik::objectivestest {
namespace {

// Three levels (all shown in the file), the label and an image with a picture of its own;
// pictures for level 1 and 3 only, the second entry left empty.
const std::string kLevels = R"({"objects": [
    {"id": "l0", "name": "Level0"}, {"id": "l1", "name": "Level1"}, {"id": "l2", "name": "Level2"},
    {"id": "label", "name": "LevelLabel", "components": [{"type": "Text"}]},
    {"id": "image", "name": "LevelImage", "components": [{"type": "Image", "fields": {"sprite": "ui/start.png"}}]},
    {"name": "Levels", "components": [{"type": "LevelParentManager", "fields": {
        "levels": ["l0", "l1", "l2"], "levelText": "label", "levelImage": "image",
        "levelImages": ["ui/one.png", "", "ui/three.png"]}}]}]})";

class LevelParentManagerTest : public ::testing::Test {
protected:
    // -100 stands for "store nothing", which keeps a fresh install apart from a stored 0 or -1.
    // The value has to be stored before loading, because the component reads it in its creation
    // step.
    bool Start(int stored = -100) {
        if (stored != -100) scene.store().SetInt("CurrentLevel", stored);
        return scene.LoadAndStart(kLevels);
    }
    LevelParentManager& Levels() { return *scene.Get<LevelParentManager>("Levels"); }
    std::string Label() { return scene.Get<engine::Text>("LevelLabel")->text; }
    std::string Picture() { return scene.Get<engine::UiImage>("LevelImage")->sprite; }
    // Which of the three level objects are shown, as "100" for the first only.
    std::string Shown() {
        // One digit per level in list order. It reads the fixture's own `scene`, so tests that
        // build another harness have to put the string together themselves.
        std::string out;
        for (const char* name : {"Level0", "Level1", "Level2"}) out += scene.Object(name)->activeSelf() ? '1' : '0';
        return out;
    }
    // The fallback of -1 tells a missing key apart from a stored 0, the index of the first level.
    int Stored() { return scene.store().GetInt("CurrentLevel", -1); }
    bool Logged(const std::string& line) { return scene.tw().log().Contains(engine::LogLevel::Info, line); }

    SceneHarness scene;
};

TEST_F(LevelParentManagerTest, AFreshInstallShowsTheFirstLevel) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(LevelParentManager::instance.Get(), &Levels());
    EXPECT_EQ(Levels().currentLevelIndex, 0);
    // The file shows all three levels, so "100" means that the start step hid the other two.
    EXPECT_EQ(Shown(), "100");
    EXPECT_EQ(Label(), "Level: 1");
    EXPECT_EQ(Picture(), "ui/one.png");
    EXPECT_FALSE(scene.store().HasKey("CurrentLevel")) << "showing a level stores nothing";
}

TEST_F(LevelParentManagerTest, TheStoredLevelIsLoadedInTheCreationStepAndShownAtTheStart) {
    scene.store().SetInt("CurrentLevel", 2);
    // Load stops before the start step. Index, label and picture already belong to level 3, while
    // the level objects are still as the file has them.
    ASSERT_TRUE(scene.Load(kLevels)); // creation steps only
    EXPECT_EQ(Levels().currentLevelIndex, 2);
    EXPECT_EQ(Label(), "Level: 3");
    EXPECT_EQ(Picture(), "ui/three.png");
    EXPECT_EQ(Shown(), "111") << "the levels are sorted out by the start step";
    // The first frame runs the start step, which leaves only the stored level shown.
    scene.tw().Frame();
    EXPECT_EQ(Shown(), "001");
}

TEST_F(LevelParentManagerTest, NextLevelMovesOnAndLoopsAfterTheLast) {
    struct Case {
        int from, to;
        const char* shown;
        const char* label;
        bool loops;
    };
    // Index 2 is the last of three, so the next one wraps to 0 and the label goes back to "Level:
    // 1". The looping message must appear for that step and for neither of the others.
    for (Case c : {Case{0, 1, "010", "Level: 2", false}, Case{1, 2, "001", "Level: 3", false},
                   Case{2, 0, "100", "Level: 1", true}}) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        SceneHarness fresh;
        fresh.store().SetInt("CurrentLevel", c.from);
        ASSERT_TRUE(fresh.LoadAndStart(kLevels));
        fresh.Get<LevelParentManager>("Levels")->NextLevel();
        std::string shown;
        for (const char* name : {"Level0", "Level1", "Level2"}) shown += fresh.Object(name)->activeSelf() ? '1' : '0';
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(fresh.Get<LevelParentManager>("Levels")->currentLevelIndex, c.to);
        // Unlike showing a level at the start, moving on writes the new index to the store, so the
        // next load continues from there.
        EXPECT_EQ(fresh.store().GetInt("CurrentLevel", -1), c.to);
        EXPECT_EQ(fresh.Get<engine::Text>("LevelLabel")->text, c.label);
        EXPECT_EQ(fresh.tw().log().Contains(engine::LogLevel::Info, "All levels completed! Looping levels again."),
                  c.loops);
    }
}

TEST_F(LevelParentManagerTest, ResetProgressGoesBackToTheFirstLevel) {
    // Starts on the last level so that the reset has to change the objects, the label and the
    // stored index.
    ASSERT_TRUE(Start(2));
    EXPECT_EQ(Shown(), "001");
    Levels().ResetProgress();
    EXPECT_EQ(Shown(), "100");
    EXPECT_EQ(Label(), "Level: 1");
    EXPECT_EQ(Stored(), 0);
    EXPECT_TRUE(Logged("Progress Reset! Restarting from Level 1."));
    // Moves from 0 to 1, which shows that the reset also set the index held in memory. Had that
    // stayed at 2, this step would loop back to the first level.
    Levels().NextLevel();
    EXPECT_EQ(Shown(), "010");
    EXPECT_EQ(Stored(), 1);
}

TEST_F(LevelParentManagerTest, AnEmptyPictureEntryKeepsThePreviousPicture) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Picture(), "ui/one.png");
    // The entry for index 1 is an empty string. The picture of level 1 must survive it, and the
    // next level with a picture replaces it as usual.
    Levels().NextLevel();
    EXPECT_EQ(Picture(), "ui/one.png") << "level 2 has an empty entry";
    Levels().NextLevel();
    EXPECT_EQ(Picture(), "ui/three.png");
}

TEST_F(LevelParentManagerTest, APictureListShorterThanTheLevelsKeepsThePicture) {
    std::string scene2 = kLevels;
    // The searched text has to match the list in kLevels character for character. If it is not
    // found, replace throws std::out_of_range, so change both together.
    scene2.replace(scene2.find(R"(["ui/one.png", "", "ui/three.png"])"),
                   std::string(R"(["ui/one.png", "", "ui/three.png"])").size(), R"(["ui/one.png"])");
    // Index 1 lies beyond the single picture, so the image keeps the one from the file. The same
    // holds for index 2, and looping to index 0 finally sets "ui/one.png".
    scene.store().SetInt("CurrentLevel", 1);
    ASSERT_TRUE(scene.LoadAndStart(scene2));
    EXPECT_EQ(Picture(), "ui/start.png");
    Levels().NextLevel();
    EXPECT_EQ(Picture(), "ui/start.png");
    Levels().NextLevel();
    EXPECT_EQ(Picture(), "ui/one.png");
}

TEST_F(LevelParentManagerTest, ActivateLevelShowsALevelWithoutMovingTheIndex) {
    ASSERT_TRUE(Start());
    // Switches the level objects and nothing else: the index, the label and the store stay on the
    // first level.
    Levels().ActivateLevel(2);
    EXPECT_EQ(Shown(), "001");
    EXPECT_EQ(Levels().currentLevelIndex, 0);
    EXPECT_EQ(Label(), "Level: 1");
    EXPECT_FALSE(scene.store().HasKey("CurrentLevel"));
    // 7 matches none of the indices 0 to 2, so each level is switched off and none is switched on.
    Levels().ActivateLevel(7);
    EXPECT_EQ(Shown(), "000") << "an index of no level hides them all";
}

TEST_F(LevelParentManagerTest, AStoredIndexOfNoLevelStartsFromTheFirstWithAWarning) {
    // The valid indices are 0 to 2. 3 is the first one past the end, 10 is well beyond it and -1
    // lies below the range.
    for (int stored : {3, 10, -1}) {
        SCOPED_TRACE(stored);
        SceneHarness fresh;
        fresh.store().SetInt("CurrentLevel", stored);
        ASSERT_TRUE(fresh.LoadAndStart(kLevels));
        EXPECT_EQ(fresh.Get<LevelParentManager>("Levels")->currentLevelIndex, 0);
        EXPECT_TRUE(fresh.Object("Level0")->activeSelf());
        EXPECT_FALSE(fresh.Object("Level1")->activeSelf());
        EXPECT_EQ(fresh.Get<engine::Text>("LevelLabel")->text, "Level: 1");
        EXPECT_TRUE(fresh.Warned("starting from level 1"));
    }
}

TEST_F(LevelParentManagerTest, CopesWithEmptyEntriesAndNoLabel) {
    // The list has an empty first entry, and there are no pictures, no image and no label.
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"id": "l1", "name": "Only"},
        {"name": "Levels", "components": [{"type": "LevelParentManager", "fields": {"levels": [null, "l1"]}}]}]})"));
    EXPECT_TRUE(scene.Warned("has no levelText"));
    // Index 0 is the empty entry, so this goes to 1 and shows the one real level. The call after
    // it loops to 0, which hides that level, has nothing to show in its place and still stores 0.
    Levels().NextLevel();
    EXPECT_TRUE(scene.Object("Only")->activeSelf());
    Levels().NextLevel();
    EXPECT_FALSE(scene.Object("Only")->activeSelf());
    EXPECT_EQ(Stored(), 0);
    // Has neither a label nor an image to write to. Returning normally is all that is checked.
    Levels().UpdateLevelUI();
}

} // namespace
} // namespace zorvik::objectivestest
