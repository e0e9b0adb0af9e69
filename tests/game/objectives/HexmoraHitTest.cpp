// The hit-the-enemy objective: hits counted and shown against the target, the completion on the
// one hit that reaches it (calming the enemy), the description reveal, and the detector on the
// enemy that turns item contacts into hits.

#include "game/objectives/HexmoraHitManager.h"

#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/enemy/Hexmora.h"
#include "game/objectives/HexmoraHitDetector.h"
#include "game/objectives/LevelManager.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik::objectivestest {
namespace {

// The harness serves its scenes from memory; the banner's sound is served beside them.
void AddClip(SceneHarness& scene, const std::string& path) {
    // ASSERT_NE returns from the function it stands in, so it needs a void helper like this one. A
    // failure is recorded here, and the caller carries on without the clip.
    const auto* assets = dynamic_cast<const MemoryAssets*>(&scene.world().assets());
    ASSERT_NE(assets, nullptr);
    // The clip has to outlast the 2 s banner. Otherwise the checks that the sound ended with the
    // banner would pass merely because the clip had run out.
    const_cast<MemoryAssets*>(assets)->files[path] = engine::audiotest::MakeWav(5.0);
}

// Matches the start of the message and ignores the number after it, so the result is the number of
// hits logged since the harness was created. A hit logged twice would show up here even though the
// counter looks right.
int HitLines(SceneHarness& scene) {
    int count = 0;
    for (const engine::LogRecord& r : scene.tw().log().Records())
        if (r.level == engine::LogLevel::Info && r.message.starts_with("Item hit Hexmora! Current hits: ")) ++count;
    return count;
}

// Labels, panel (shown in the file), banner (hidden), its sound, the enemy (a solid box with the
// detector) and the objective; `extra` adds objects.
std::string HitScene(int target = 3, const std::string& extra = "") {
    // The raw string is cut open twice, for the target number and for `extra`. The latter lands
    // right behind the closing brace of the Objective entry, still inside the array, so a
    // non-empty `extra` must begin with a comma, as the text built by Thrown does.
    return R"({"objects": [
        {"id": "counter", "name": "Counter", "components": [{"type": "Text"}]},
        {"id": "desc", "name": "Description", "active": false, "components": [{"type": "Text"}]},
        {"id": "panel", "name": "SuccessPanel"},
        {"id": "banner", "name": "LevelUp", "active": false},
        {"id": "sound", "name": "LevelUpSound", "components": [{"type": "AudioSource", "fields": {
            "clip": "sounds/levelup.wav", "playOnAwake": false}}]},
        {"name": "Enemy", "tag": "Enemy", "components": [{"type": "Hexmora"}, {"type": "BoxCollider"},
            {"type": "HexmoraHitDetector"}]},
        {"name": "Objective", "components": [{"type": "HexmoraHitManager", "fields": {
            "hexmoraHitItem": )" +
           std::to_string(target) + R"(, "levelDescriptionText": "desc",
            "HitItemCounterText": "counter", "levelDescription": "Hit him twice", "successPanel": "panel",
            "LevelUp": "banner", "LevelUpSound": "sound"}}]})" +
           extra + "]}";
}

class HexmoraHitTest : public ::testing::Test {
protected:
    // The member `scene` exists before this body runs, and the clip is in place before a test body
    // loads a scene that names it.
    HexmoraHitTest() { AddClip(scene, "sounds/levelup.wav"); }

    // These accessors dereference what the lookup returns, so they may be used only after a scene
    // with those objects has loaded. That is why the tests stop with ASSERT_TRUE when loading
    // fails.
    HexmoraHitManager& Objective() { return *scene.Get<HexmoraHitManager>("Objective"); }
    std::string Counter() { return scene.Get<engine::Text>("Counter")->text; }
    bool Shown(const char* name) { return scene.Object(name)->activeSelf(); }
    Hexmora& Enemy() { return *scene.Get<Hexmora>("Enemy"); }

    SceneHarness scene;
};

TEST_F(HexmoraHitTest, StartsAtZeroWithThePanelHiddenAndRevealsTheDescription) {
    ASSERT_TRUE(scene.LoadAndStart(HitScene()));
    EXPECT_EQ(HexmoraHitManager::instance.Get(), &Objective());
    EXPECT_FALSE(scene.Warned("HexmoraHitManager")) << "a complete objective has nothing to warn about";
    EXPECT_EQ(Counter(), "0 / 3");
    // The file has the panel shown and the description hidden, so both checks prove that the start
    // step switched them.
    EXPECT_FALSE(Shown("SuccessPanel"));
    EXPECT_TRUE(Shown("Description"));
    // The first word is there before any further frame is run, and each word is followed by a
    // blank, hence the trailing one.
    EXPECT_EQ(scene.Get<engine::Text>("Description")->text, "Hit ");
    scene.tw().Frames(16); // 0.32 s
    EXPECT_EQ(scene.Get<engine::Text>("Description")->text, "Hit him ");
    // 56 frames have now run, 1.12 s in total. That leaves room for three steps of 0.3 s, after
    // which the reveal reports that it has ended.
    scene.tw().Frames(40);
    EXPECT_EQ(scene.Get<engine::Text>("Description")->text, "Hit him twice ");
    EXPECT_FALSE(Objective().IsRevealing());
}

TEST_F(HexmoraHitTest, CompletesOnTheHitThatReachesTheTargetExactly) {
    struct Case {
        int target, hits;
        const char* counter;
        bool completes;
    };
    // With {3, 5} the completion must come at hit 3 while the counter runs on to 5. With {0, 2}
    // the count goes 1, 2 and never equals 0, so nothing completes although the target is already
    // exceeded.
    for (Case c : {Case{3, 2, "2 / 3", false}, Case{3, 3, "3 / 3", true}, Case{3, 5, "5 / 3", true},
                   Case{1, 1, "1 / 1", true}, Case{0, 2, "2 / 0", false}}) {
        SCOPED_TRACE(::testing::Message() << c.hits << " hits for " << c.target);
        // Each case gets its own harness, because the hit count, the log and the banner would
        // otherwise carry over from the case before.
        SceneHarness fresh;
        AddClip(fresh, "sounds/levelup.wav");
        ASSERT_TRUE(fresh.LoadAndStart(HitScene(c.target)));
        HexmoraHitManager& objective = *fresh.Get<HexmoraHitManager>("Objective");
        int completedAt = -1;
        for (int i = 1; i <= c.hits; ++i) {
            objective.RegisterHit();
            EXPECT_TRUE(fresh.tw().log().Contains(engine::LogLevel::Info,
                                                  "Item hit Hexmora! Current hits: " + std::to_string(i)));
            // Keeps the first hit at which the completion is seen running. For {3, 5} it is still
            // running at hits 4 and 5, and without the `completedAt < 0` test the result would be
            // 5 instead of 3.
            if (completedAt < 0 && objective.IsCompleting()) completedAt = i;
        }
        EXPECT_EQ(objective.currentHits, c.hits);
        EXPECT_EQ(HitLines(fresh), c.hits) << "one line per hit";
        EXPECT_EQ(fresh.Get<engine::Text>("Counter")->text, c.counter);
        EXPECT_EQ(completedAt, c.completes ? c.target : -1);
        // No frame has run since the hits, so the 2 s banner cannot have timed out yet and its
        // state tells directly whether the completion began.
        EXPECT_EQ(fresh.Object("LevelUp")->activeSelf(), c.completes);
    }
}

TEST_F(HexmoraHitTest, ATargetThatCanNeverBeReachedIsWarnedAbout) {
    ASSERT_TRUE(scene.LoadAndStart(HitScene(0)));
    EXPECT_TRUE(scene.Warned("it will never complete"));
}

TEST_F(HexmoraHitTest, TheCompletionCalmsTheEnemyAndLaterHitsNeverCompleteAgain) {
    ASSERT_TRUE(scene.LoadAndStart(HitScene(2)));
    // Puts the enemy into a chase first, so that the completion has something visible to undo.
    Enemy().StartChaseToPlayer(true);
    ASSERT_TRUE(Enemy().isChasing);
    Objective().RegisterHit();
    EXPECT_TRUE(Enemy().isChasing) << "one hit short";
    // The second hit reaches the target of 2. The chase, the banner and the sound are checked with
    // no frame in between, so RegisterHit itself must start the completion.
    Objective().RegisterHit();
    EXPECT_FALSE(Enemy().isChasing);
    EXPECT_EQ(Enemy().CurrentState(), Hexmora::AIState::Wander);
    EXPECT_TRUE(Shown("LevelUp"));
    EXPECT_TRUE(scene.Get<engine::AudioSource>("LevelUpSound")->isPlaying());

    // Samples on both sides of the 2 s mark: 95 frames are 1.9 s, and the 10 after them make 2.1
    // s. Neither lies so close to the mark that frame rounding could decide the result.
    scene.tw().Frames(95); // 1.9 s
    EXPECT_TRUE(Shown("LevelUp"));
    scene.tw().Frames(10);
    EXPECT_FALSE(Shown("LevelUp"));
    EXPECT_TRUE(Shown("SuccessPanel"));
    EXPECT_FALSE(scene.Get<engine::AudioSource>("LevelUpSound")->isPlaying());

    scene.Object("SuccessPanel")->SetActive(false);
    // The chase is started again so that a second completion would betray itself by ending it. The
    // third hit still counts, giving "3 / 2", but 3 is no longer equal to the target.
    Enemy().StartChaseToPlayer(true);
    Objective().RegisterHit();
    EXPECT_EQ(Counter(), "3 / 2");
    EXPECT_FALSE(Objective().IsCompleting());
    EXPECT_FALSE(Shown("LevelUp"));
    EXPECT_TRUE(Enemy().isChasing) << "only the completion calms the enemy";
}

TEST_F(HexmoraHitTest, ACompletionWithoutAnEnemyOrItsPartsStillEnds) {
    // One hit is enough here, and the scene has no enemy, labels, banner, sound or panel. The
    // completion has to run its course with all of them absent.
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"name": "Objective", "components": [
        {"type": "HexmoraHitManager", "fields": {"hexmoraHitItem": 1}}]}]})"));
    EXPECT_TRUE(
        scene.Warned("HexmoraHitManager 'Objective' has no levelDescriptionText, HitItemCounterText, successPanel"));
    Objective().RegisterHit();
    EXPECT_TRUE(Objective().IsCompleting());
    // 105 frames are 2.1 s, so the sequence keeps its timing and ends even with no banner to show.
    scene.tw().Frames(105);
    EXPECT_FALSE(Objective().IsCompleting());
}

// Something thrown at the enemy from 3 units away at 6 units/s, without gravity.
std::string Thrown(const std::string& name, const std::string& tag) {
    // Starts with a comma so that it can be passed as `extra` to HitScene or put behind another
    // object of a scene.
    return R"(, {"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [3, 0, 0], "components": [
        {"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "BoxCollider", "fields": {"size": [0.4, 0.4, 0.4]}}]})";
}

TEST_F(HexmoraHitTest, TheDetectorCountsEachItemThatHitsTheEnemy) {
    struct Case {
        const char* tag;
        int hits;
    };
    // The three throws differ in nothing but the tag, so the tag alone must decide whether a
    // contact becomes a hit.
    for (Case c : {Case{"Item", 1}, Case{"Untagged", 0}, Case{"Gem", 0}}) {
        SCOPED_TRACE(c.tag);
        SceneHarness fresh;
        AddClip(fresh, "sounds/levelup.wav");
        ASSERT_TRUE(fresh.LoadAndStart(HitScene(3, Thrown("Cup", c.tag))));
        fresh.Get<engine::Rigidbody>("Cup")->velocity = {-6, 0, 0};
        // At 6 units/s the 3 units take about 0.5 s, and 50 frames are 1 s. The cup has time to
        // arrive, and a contact counted more than once would push the result above 1.
        fresh.tw().Frames(50);
        // Without this check the cases that expect 0 hits would also pass if the cup had never
        // moved.
        EXPECT_LT(fresh.Get<engine::Rigidbody>("Cup")->transform().position().x, 3.f) << "it did fly";
        EXPECT_EQ(fresh.Get<HexmoraHitManager>("Objective")->currentHits, c.hits);
    }
}

TEST_F(HexmoraHitTest, TheDetectorFindsTheScenesBreakObjectiveWhenTheEnemyStarts) {
    // The scene does not name the LevelManager in the detector's fields, so the reference can only
    // come from the detector's own search.
    ASSERT_TRUE(scene.LoadAndStart(HitScene(3, R"(, {"name": "Breaks", "components": [{"type": "LevelManager"}]})")));
    EXPECT_EQ(scene.Get<HexmoraHitDetector>("Enemy")->levelManager.Get(), scene.Get<LevelManager>("Breaks"));
}

TEST_F(HexmoraHitTest, AHitWithoutAnObjectiveIsIgnored) {
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"name": "Enemy", "components": [{"type": "BoxCollider"},
        {"type": "HexmoraHitDetector"}]})" +
                                   Thrown("Cup", "Item") + "]}"));
    // This scene has no HexmoraHitManager, so the shared instance must be empty and the contact
    // has no objective to report to. Getting through the 50 frames below is the main point of the
    // test.
    EXPECT_FALSE(HexmoraHitManager::instance);
    scene.Get<engine::Rigidbody>("Cup")->velocity = {-6, 0, 0};
    scene.tw().Frames(50);
    EXPECT_EQ(scene.Get<HexmoraHitDetector>("Enemy")->levelManager.Get(), nullptr);
}

} // namespace
} // namespace zorvik::objectivestest
