// The break-the-items objective: the counter recounted every 0.5 s (destroyed and hidden entries
// count), the word-by-word description, and the banner, sound and success panel at the end,
// which also calms the enemy.

#include "game/objectives/LevelManager.h"

#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/ui/Text.h"
#include "game/enemy/Hexmora.h"
#include "game/objectives/ObjectiveSequences.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik::objectivestest {
namespace {

// Must stay in step with the harness: Seconds uses it to turn times into frames, and 50 frames of
// 0.02 s make one second.
constexpr int kFramesPerSecond = 50; // the harness runs frames of 0.02 s

// The harness serves its scenes from memory; the banner's sound is served beside them.
void AddClip(SceneHarness& scene, const std::string& path) {
    // The anonymous namespace keeps this helper local to its file, so the helper of the same name
    // in the hit tests does not clash with it when both are linked into one program.
    const auto* assets = dynamic_cast<const MemoryAssets*>(&scene.world().assets());
    ASSERT_NE(assets, nullptr);
    const_cast<MemoryAssets*>(assets)->files[path] = engine::audiotest::MakeWav(5.0);
}

// Four breakables (the plate on a shelf), the labels (the description hidden in the file), the
// panel (shown in the file), the banner (hidden), its sound and the enemy.
std::string BreakScene(int required = 3, const std::string& description = "Break the vase") {
    // The description already holds "old", so a start that failed to clear it would be noticed.
    // `description` is pasted into the JSON as it is, so a quote or a backslash in it would have
    // to be escaped by the caller.
    return R"({"objects": [
        {"id": "vase", "name": "Vase"}, {"id": "cup", "name": "Cup"}, {"id": "lamp", "name": "Lamp"},
        {"name": "Shelf", "children": [{"id": "plate", "name": "Plate"}]},
        {"id": "counter", "name": "Counter", "components": [{"type": "Text"}]},
        {"id": "desc", "name": "Description", "active": false, "components": [{"type": "Text", "fields": {"text": "old"}}]},
        {"id": "panel", "name": "SuccessPanel"},
        {"id": "banner", "name": "LevelUp", "active": false},
        {"id": "sound", "name": "LevelUpSound", "components": [{"type": "AudioSource", "fields": {
            "clip": "sounds/levelup.wav", "playOnAwake": false}}]},
        {"name": "Enemy", "components": [{"type": "Hexmora"}]},
        {"name": "Objective", "components": [{"type": "LevelManager", "fields": {
            "breakableItems": ["vase", "cup", "lamp", "plate"], "requiredBrokenItems": )" +
           std::to_string(required) + R"(, "breakItemCounterText": "counter", "successPanel": "panel",
            "LevelUpSound": "sound", "LevelUp": "banner", "levelDescriptionText": "desc",
            "levelDescription": ")" +
           description + R"("}}]}]})";
}

class LevelManagerTest : public ::testing::Test {
protected:
    LevelManagerTest() { AddClip(scene, "sounds/levelup.wav"); }

    // Returns the result of loading instead of asserting it, because ASSERT_TRUE cannot be used in
    // a function that returns a value. The tests assert it themselves.
    bool Start(int required = 3, const std::string& description = "Break the vase") {
        return scene.LoadAndStart(BreakScene(required, description));
    }
    LevelManager& Objective() { return *scene.Get<LevelManager>("Objective"); }
    std::string Counter() { return scene.Get<engine::Text>("Counter")->text; }
    std::string Description() { return scene.Get<engine::Text>("Description")->text; }
    bool Shown(const char* name) { return scene.Object(name)->activeSelf(); }
    bool SoundPlaying() { return scene.Get<engine::AudioSource>("LevelUpSound")->isPlaying(); }
    Hexmora& Enemy() { return *scene.Get<Hexmora>("Enemy"); }
    // Looks the object up by name at the moment of the call, so it has to exist still. Break an
    // item once and do not ask for it afterwards.
    void Break(const char* name) { scene.world().Destroy(scene.Object(name)); }
    // The added 0.5 rounds to the nearest frame where a plain cast would cut off. For example 0.64
    // - 0.56 comes out slightly below 0.08, which times 50 is just under 4 and would be cut to 3
    // frames.
    void Seconds(double s) { scene.tw().Frames(static_cast<int>(s * kFramesPerSecond + 0.5)); }

    SceneHarness scene;
};

TEST_F(LevelManagerTest, StartsWithTheCounterAtZeroAndThePanelHidden) {
    ASSERT_TRUE(Start());
    EXPECT_FALSE(scene.Warned("LevelManager")) << "a complete objective has nothing to warn about";
    EXPECT_EQ(Counter(), "0 / 3");
    EXPECT_FALSE(Shown("SuccessPanel"));
    EXPECT_FALSE(Shown("LevelUp"));
    EXPECT_TRUE(Shown("Description"));
    // Text and description object are both changed by the start step: the file has the object
    // hidden and its text set to "old".
    EXPECT_EQ(Description(), "Break ") << "cleared, then the first word at once";
    EXPECT_TRUE(Objective().IsChecking());
}

TEST_F(LevelManagerTest, DestroyedAndHiddenEntriesCountAsBrokenAtTheNextCheck) {
    ASSERT_TRUE(Start());
    Break("Vase");
    scene.Object("Cup")->SetActive(false);
    // A single frame is 0.02 s, far short of the next check. The 0.5 s that follow bring the total
    // to 0.52 s, just past it.
    scene.tw().Frame();
    EXPECT_EQ(Counter(), "0 / 3") << "counted every 0.5 s, not every frame";
    Seconds(0.5);
    EXPECT_EQ(Counter(), "2 / 3");
    EXPECT_EQ(Objective().brokenItemsCount, 2);
    EXPECT_FALSE(Shown("LevelUp"));

    // Hiding the parent leaves the plate's own switch on, so the count must take the parents into
    // account. Vase, cup and plate make 3, which completes the objective.
    scene.Object("Shelf")->SetActive(false); // the plate itself stays switched on
    Seconds(0.5);
    EXPECT_EQ(Counter(), "3 / 3");
    EXPECT_TRUE(Shown("LevelUp"));
    EXPECT_FALSE(Objective().IsChecking()) << "no more checks once complete";

    // Bringing the cup back would lower a new count to 2. The checks have ended, so the counter
    // stays where it was.
    scene.Object("Cup")->SetActive(true);
    Seconds(1);
    EXPECT_EQ(Counter(), "3 / 3") << "the count is not taken back";
}

TEST_F(LevelManagerTest, CompletesOnceEnoughAreBroken) {
    struct Case {
        int required, broken;
        const char* counter;
        bool completes;
    };
    // In {2, 3} all three items go before the next check, so the count jumps from 0 to 3 without
    // ever being 2. The objective must therefore complete at or above the requirement, unlike the
    // hit objective, which needs the exact number. {5, 4} asks for more items than the scene has.
    for (Case c : {Case{3, 2, "2 / 3", false}, Case{3, 3, "3 / 3", true}, Case{2, 3, "3 / 2", true},
                   Case{4, 4, "4 / 4", true}, Case{5, 4, "4 / 5", false}}) {
        SCOPED_TRACE(::testing::Message() << c.broken << " of " << c.required);
        SceneHarness fresh;
        AddClip(fresh, "sounds/levelup.wav");
        ASSERT_TRUE(fresh.LoadAndStart(BreakScene(c.required)));
        const char* names[] = {"Vase", "Cup", "Lamp", "Plate"};
        for (int i = 0; i < c.broken; ++i) fresh.world().Destroy(fresh.Object(names[i]));
        // 30 frames are 0.6 s, which covers the check at 0.5 s but not the one after it. The
        // banner, on for 2 s, is still up when it is read below.
        fresh.tw().Frames(30);
        EXPECT_EQ(fresh.Get<engine::Text>("Counter")->text, c.counter);
        EXPECT_EQ(fresh.Object("LevelUp")->activeSelf(), c.completes);
        EXPECT_EQ(fresh.Get<LevelManager>("Objective")->IsChecking(), !c.completes);
    }
}

TEST_F(LevelManagerTest, WithNothingRequiredTheCompletionStartsAtTheFirstCheck) {
    // 0 broken items already satisfy a requirement of 0. The test runs no frames of its own, so
    // the first check must happen during the start itself.
    ASSERT_TRUE(Start(0));
    EXPECT_EQ(Counter(), "0 / 0");
    EXPECT_TRUE(Objective().IsCompleting());
    EXPECT_TRUE(Shown("LevelUp"));
    EXPECT_TRUE(SoundPlaying());
}

TEST_F(LevelManagerTest, TheCompletionCalmsTheEnemyShowsTheBannerFor2sThenThePanel) {
    ASSERT_TRUE(Start());
    Enemy().StartChaseToPlayer(true);
    ASSERT_TRUE(Enemy().isChasing);
    for (const char* name : {"Vase", "Cup", "Lamp"}) Break(name);
    // Stops on the frame where the completion begins, so that the banner is timed from there.
    // Running a fixed 30 frames would use up about 0.1 s of it and put the 1.9 s sample right on
    // the 2 s mark. The limit of 0.6 s leaves room for one check interval.
    scene.tw().FramesUntil([&] { return Objective().IsCompleting(); }, 30);
    ASSERT_TRUE(Objective().IsCompleting());
    // The enemy is calmed when the completion begins, not when the banner ends: the panel is still
    // hidden at this point.
    EXPECT_FALSE(Enemy().isChasing);
    EXPECT_EQ(Enemy().CurrentState(), Hexmora::AIState::Wander);
    EXPECT_TRUE(Shown("LevelUp"));
    EXPECT_TRUE(SoundPlaying());
    EXPECT_FALSE(Shown("SuccessPanel"));

    Seconds(1.9);
    EXPECT_TRUE(Shown("LevelUp")) << "still in the 2 s banner";
    // 2.1 s after the completion began. One step past the 2 s mark hides the banner, stops the
    // sound, shows the panel and ends the sequence.
    Seconds(0.2);
    EXPECT_FALSE(Shown("LevelUp"));
    EXPECT_FALSE(SoundPlaying());
    EXPECT_TRUE(Shown("SuccessPanel"));
    EXPECT_FALSE(Objective().IsCompleting());
}

TEST_F(LevelManagerTest, TheDescriptionIsRevealedOneWordEvery0_3s) {
    ASSERT_TRUE(Start(3, "Break the vase"));
    struct Case {
        double secondsAfterStart;
        const char* text;
        bool revealing;
    };
    // Samples away from the 0.3 s marks, so frame rounding cannot decide them.
    double now = 0;
    // The words appear at 0, 0.3 and 0.6 s. The last one is followed by a wait as well, so the
    // reveal is still running at 0.86 s with the full text shown and ends at 0.9 s.
    for (Case c : {Case{0, "Break ", true}, Case{0.26, "Break ", true}, Case{0.34, "Break the ", true},
                   Case{0.56, "Break the ", true}, Case{0.64, "Break the vase ", true},
                   Case{0.86, "Break the vase ", true}, Case{0.94, "Break the vase ", false}}) {
        SCOPED_TRACE(::testing::Message() << c.secondsAfterStart << " s");
        // The cases give times since the start, while Seconds moves on by a duration, so only the
        // difference to the previous sample is run.
        Seconds(c.secondsAfterStart - now);
        now = c.secondsAfterStart;
        EXPECT_EQ(Description(), c.text);
        EXPECT_EQ(Objective().IsRevealing(), c.revealing);
    }
}

TEST_F(LevelManagerTest, AnEmptyDescriptionLeavesASingleBlank) {
    ASSERT_TRUE(Start(3, ""));
    Seconds(1);
    // The empty text splits into one empty piece, and the reveal writes that piece with its blank.
    // The old text is gone and " " remains.
    EXPECT_EQ(Description(), " ");
    EXPECT_FALSE(Objective().IsRevealing());
}

TEST(LevelManagerSplitTest, BlanksSplitEveryPieceAndEmptyPiecesAreKept) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // A text with n blanks gives n + 1 pieces: "a  b" has two and gives three, the middle one
    // empty, and "" has none and gives one empty piece. Dropping empty pieces would change what
    // the reveal writes for an empty description.
    for (const Case& c : {Case{"one", {"one"}}, Case{"Break the vase", {"Break", "the", "vase"}},
                          Case{"a  b", {"a", "", "b"}}, Case{"", {""}}, Case{"a ", {"a", ""}}, Case{" a", {"", "a"}}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitAtBlanks(c.text), c.pieces);
    }
}

TEST(LevelManagerMissingPartsTest, AnObjectiveWithoutItsPartsStillCountsAndCompletes) {
    SceneHarness scene;
    // Two entries, one of them null, and both required. No label, panel, banner, sound or enemy
    // exists, so counting and completing must work without them.
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"id": "vase", "name": "Vase"},
        {"name": "Objective", "components": [{"type": "LevelManager", "fields": {
            "breakableItems": ["vase", null], "requiredBrokenItems": 2, "levelDescription": "a b"}}]}]})"));
    LevelManager& objective = *scene.Get<LevelManager>("Objective");
    EXPECT_TRUE(
        scene.Warned("LevelManager 'Objective' has no breakItemCounterText, successPanel, LevelUpSound, LevelUp, "
                     "levelDescriptionText"));
    EXPECT_EQ(objective.brokenItemsCount, 1) << "an empty entry counts as gone";
    // The null entry was counted at the start, so losing the vase brings the count to 2 at the
    // check at 0.5 s, within the 30 frames that follow.
    scene.world().Destroy(scene.Object("Vase"));
    scene.tw().Frames(30);
    EXPECT_EQ(objective.brokenItemsCount, 2);
    EXPECT_TRUE(objective.IsCompleting());
    // 110 frames are 2.2 s, enough for the 2 s sequence to end even if it began on the last frame
    // before.
    scene.tw().Frames(110);
    EXPECT_FALSE(objective.IsCompleting());
}

} // namespace
} // namespace zorvik::objectivestest
