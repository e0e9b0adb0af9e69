// The play controller: texts, panels, the day transition and its timing, the day limit, the
// in-play ad popup, respawn, quests, sounds and leaving or reloading the scene.

#include "game/gameplay/GameManager.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/enemy/Hexmora.h"
#include "game/enemy/RegisterEnemyTypes.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/RegisterGameplayTypes.h"
#include "game/interaction/PlayerDetection.h"
#include "game/interaction/RegisterInteractionTypes.h"
#include "game/monetization/Ads_Manager.h"
#include "game/monetization/RegisterMonetizationTypes.h"
#include "game/monetization/VKT_AdIDs.h"
#include "support/MemoryAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Text;
using engine::Vec3;
using engine::testing::MemoryAssets;
using engine::testing::TestWorld;

// The sound cases use this path both as the clip they hand over and as the value they expect to
// find on the voice that plays.
constexpr const char* kClip = "sounds/ui/click.wav";
// These two texts are looked up in the log to tell which network was asked first. The ad cases
// compare them by pointer, so a table row must name one of these constants and not repeat its text
// as a literal.
constexpr const char* kPrimaryFirst = "Interstitial requested, primary network first";
constexpr const char* kSecondFirst = "Interstitial requested, second network first";

// A play scene built in code: a controller with every panel and text set, started by one frame.
class PlayScene {
public:
    // With startNow false the first frame is left to the test, which can then change fields or add
    // objects that must be in place before the controller starts.
    explicit PlayScene(bool startNow = true) {
        RegisterGameplayTypes();
        // The caught flag and the ad switches are statics that outlive a world, so they are put
        // back here. Otherwise a value left by one test would decide the outcome of the next.
        GameManager::PlayerCaught = false;
        VKT_AdIDs::Reset();
        // The object is created inactive and activated only after its panels and texts are set, so
        // the controller never wakes with half of its references.
        GameObject& object = tw.Create("GameManager", nullptr, false);
        gm = object.AddComponent<GameManager>();
        gm->FailPanel = Panel("Fail");
        gm->PausePanel = Panel("Pause");
        // This panel is created hidden because the first frame does not hide it. The others given
        // as shown are hidden by the start of play, except where a test checks otherwise.
        gm->HitPanel = Panel("Hit", false);
        gm->CompletePanel = Panel("Complete");
        gm->BlackBlinkPanel = Panel("BlackBlink");
        gm->AdPopupPanel = Panel("AdPopup");
        gm->LevelUp = Panel("LevelUp", false);
        gm->CoinsCounter = Label("Coins");
        gm->KeysCounter = Label("Keys");
        gm->LevelTxt = Label("Day");
        gm->MissionStatement = Label("Mission");
        gm->TargetsTxt = Label("Targets");
        gm->SurvivalTxt = Label("Survival");
        object.SetActive(true);
        if (startNow) tw.Frame();
    }

    GameObject* Panel(const std::string& name, bool active = true) { return &tw.Create(name, nullptr, active); }
    Text* Label(const std::string& name) { return tw.Create(name).AddComponent<Text>(); }

    // The reference is followed without a check, so this may only be asked about a panel that is
    // set.
    bool Shown(const engine::Ref<GameObject>& panel) const { return panel->activeSelf(); }
    float TimeScale() { return tw->time().timeScale(); }
    double Now() { return tw->time().time(); }
    // Frames of `step` real seconds until `seconds` of game time have passed.
    void RunFor(double seconds, double step = 0.01) {
        // The end is fixed in game time, not as a number of frames, so a run of 0.15 at the
        // default step takes about 15 frames at normal speed. A zero or negative length runs no
        // frame at all.
        const double end = Now() + seconds;
        // The tiny allowance keeps rounding in the summed steps from adding one frame too many.
        // The cap ends the loop when game time stops before the end is reached, as happens when
        // the ad popup opens in the middle of a run.
        for (int i = 0; i < 100000 && Now() + 1e-9 < end; ++i) tw.Frame(step);
    }
    // Returns at once when no transition is running, so it can also follow a hit that was refused.
    // The cap of 1000 frames stops the loop if frozen time keeps a transition from ending; a
    // normal one lasts about 1.63 seconds, or some 33 frames of 0.05.
    void FinishTransition() {
        for (int i = 0; i < 1000 && gm->DayTransitionRunning(); ++i) tw.Frame(0.05);
    }

    TestWorld tw;
    // Points at a component inside the world above and is valid only as long as that world keeps
    // it.
    GameManager* gm = nullptr;
};

// ---- scene start, texts and panels ----

TEST(GameManagerStartTest, FirstFrameHidesThePlayPanelsResetsTimeAndWritesTheTexts) {
    // The first frame is held back so that the counters, a time scale of zero and a visible hit
    // panel are all in place before the controller starts and writes its texts.
    PlayScene s(false);
    s.gm->coins = 4;
    s.gm->Keys = 2;
    s.gm->currentDay = 3;
    // Time begins frozen so that the later check for a scale of 1 proves that the start of play
    // resets it.
    s.tw->time().SetTimeScale(0);
    s.gm->HitPanel->SetActive(true);
    s.tw.Frame();
    EXPECT_EQ(GameManager::instance.Get(), s.gm);
    for (auto* panel :
         {&s.gm->AdPopupPanel, &s.gm->FailPanel, &s.gm->PausePanel, &s.gm->CompletePanel, &s.gm->BlackBlinkPanel})
        EXPECT_FALSE(s.Shown(*panel)) << (*panel)->name();
    EXPECT_TRUE(s.Shown(s.gm->HitPanel)) << "the hit panel keeps its scene state";
    EXPECT_EQ(s.TimeScale(), 1);
    EXPECT_EQ(s.gm->CoinsCounter->text, "Gems: 4");
    EXPECT_EQ(s.gm->KeysCounter->text, "Keys: 2");
    EXPECT_EQ(s.gm->LevelTxt->text, "Day 3 of 5");
}

TEST(GameManagerTextTest, TextsFollowTheirFormats) {
    struct Case {
        const char* what;
        std::function<void(GameManager&)> act;
        // A pointer to member selects the label to read, so each row can check a different text of
        // whichever controller it is run on.
        engine::Ref<Text> GameManager::*text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"AddCoins",
         [](GameManager& g) {
             g.AddCoins(3);
             g.AddCoins(4);
         },
         &GameManager::CoinsCounter, "Gems: 7"},
        {"AddKeys", [](GameManager& g) { g.AddKeys(2); }, &GameManager::KeysCounter, "Keys: 2"},
        {"CollectKey",
         [](GameManager& g) {
             g.CollectKey();
             g.CollectKey();
         },
         &GameManager::KeysCounter, "Keys: 2"},
        {"UpdateKeys",
         [](GameManager& g) {
             g.Keys = 9;
             g.UpdateKeys();
         },
         &GameManager::KeysCounter, "Keys: 9"},
        {"SetQuest", [](GameManager& g) { g.SetQuest(4); }, &GameManager::MissionStatement, "New Quest: 4"},
        {"AddQuestTarget",
         [](GameManager& g) {
             g.SetQuest(4);
             g.AddQuestTarget();
         },
         &GameManager::TargetsTxt, "Targets: 1/4"},
        {"fractional target",
         [](GameManager& g) {
             g.SetQuest(4);
             // One more target on top of 1.5 gives 2.5, and the text keeps the fraction. The row
             // before shows that a whole number is printed without one, as 1 and not 1.0.
             g.TargetAchived = 1.5f;
             g.AddQuestTarget();
         },
         &GameManager::TargetsTxt, "Targets: 2.5/4"},
    };
    for (const Case& c : cases) {
        // Each row gets its own scene, so counters such as the keys start afresh and rows can be
        // added or reordered freely.
        PlayScene s;
        c.act(*s.gm);
        EXPECT_EQ(((*s.gm).*c.text)->text, c.expected) << c.what;
    }
}

TEST(GameManagerTextTest, SurvivalTimeCountsWholeSecondsWhileItRuns) {
    PlayScene s;
    s.gm->StartCalCulateSurvival();
    EXPECT_TRUE(s.gm->survival);
    s.RunFor(2.55, 0.05);
    // The tolerance is a little more than one frame of 0.05, because the timer may take in one
    // frame more or less than the run.
    EXPECT_NEAR(s.gm->SurvivalTime, 2.55f, 0.06f);
    // At about 2.55 seconds rounding would give 3; the expected 2 shows that the fraction is cut
    // off.
    EXPECT_EQ(s.gm->SurvivalTxt->text, "Survival Time: 2");
    s.gm->SuccessSurvival();
    EXPECT_FALSE(s.gm->survival);
    EXPECT_TRUE(s.tw.log().Contains("Survival Completed!"));
    // The value is kept before running on, so the exact comparison afterwards shows that the timer
    // no longer gains even one frame.
    const float stopped = s.gm->SurvivalTime;
    s.RunFor(1);
    EXPECT_EQ(s.gm->SurvivalTime, stopped);
}

TEST(GameManagerTextTest, CollectingAKeyOrTheRemoteSetsTheFlags) {
    PlayScene s;
    s.gm->CollectRemote();
    EXPECT_TRUE(s.gm->hasRemote);
    EXPECT_FALSE(s.gm->hasKey);
    s.gm->CollectKey();
    EXPECT_TRUE(s.gm->hasKey);
    // Only the key raises the count. The remote picked up before it set its own flag and left the
    // counter alone.
    EXPECT_EQ(s.gm->Keys, 1);
}

TEST(GameManagerPanelTest, PauseResumeEscapeAndTheTorch) {
    PlayScene s;
    // The start of play has hidden this panel, so it is shown again to prove that pausing hides
    // it.
    s.gm->FailPanel->SetActive(true);
    s.gm->Pause();
    EXPECT_TRUE(s.Shown(s.gm->PausePanel));
    EXPECT_FALSE(s.Shown(s.gm->FailPanel));
    EXPECT_EQ(s.TimeScale(), 0);
    s.gm->Resume();
    EXPECT_FALSE(s.Shown(s.gm->PausePanel));
    EXPECT_EQ(s.TimeScale(), 1);

    s.gm->PlayerEscaped();
    EXPECT_TRUE(s.Shown(s.gm->CompletePanel));
    EXPECT_EQ(s.TimeScale(), 0);

    // The torch and its buttons are set after the start, so these calls have to read the
    // references at the time they run. The two buttons swap: exactly one of them is visible after
    // each call.
    s.gm->FlashLight = s.Panel("Torch", false);
    s.gm->FlashOnButton = s.Panel("TorchOn", true);
    s.gm->FlashOffButton = s.Panel("TorchOff", false);
    s.gm->FlashOn();
    EXPECT_TRUE(s.Shown(s.gm->FlashLight));
    EXPECT_TRUE(s.Shown(s.gm->FlashOffButton));
    EXPECT_FALSE(s.Shown(s.gm->FlashOnButton));
    s.gm->FlashOff();
    EXPECT_FALSE(s.Shown(s.gm->FlashLight));
    EXPECT_FALSE(s.Shown(s.gm->FlashOffButton));
    EXPECT_TRUE(s.Shown(s.gm->FlashOnButton));
}

TEST(GameManagerPanelTest, MissingReferencesAreSkipped) {
    TestWorld tw;
    // This controller is built without the PlayScene helper, so every panel, text, sound source
    // and player reference is empty. Each call below must skip what it lacks, log no warning and
    // still do the remainder of its work, such as counting coins and keys.
    GameManager* gm = tw.Create("GameManager").AddComponent<GameManager>();
    tw.Frame();
    gm->Pause();
    EXPECT_EQ(tw->time().timeScale(), 0) << "the rest of the operation still runs";
    gm->Resume();
    gm->FlashOn();
    gm->FlashOff();
    gm->AddCoins(2);
    gm->CollectKey();
    gm->SetQuest(1);
    // One target of one completes the quest here. No frame runs afterwards, so the level load that
    // follows a completed quest after a delay is not reached in this test.
    gm->AddQuestTarget();
    gm->RespawnPlayer();
    gm->OnContinueClicked();
    gm->PlayerEscaped();
    EXPECT_EQ(gm->coins, 2);
    EXPECT_EQ(gm->Keys, 1);
    EXPECT_TRUE(tw.Warnings().empty());
}

TEST(GameManagerPanelTest, EnableLevelActivatesOnlyAnIndexInRange) {
    PlayScene s;
    s.gm->Levels = {s.Panel("Level0", false), s.Panel("Level1", false)};
    s.gm->EnableLevel(1);
    EXPECT_FALSE(s.gm->Levels[0]->activeSelf());
    EXPECT_TRUE(s.gm->Levels[1]->activeSelf());
    // With two levels the valid indexes are 0 and 1, so 2 is the first one past the end. Each
    // refused index must add exactly one warning, which gives the three counted below.
    for (int outside : {-1, 2, 100}) {
        s.gm->EnableLevel(outside);
        EXPECT_FALSE(s.gm->Levels[0]->activeSelf()) << outside;
    }
    EXPECT_EQ(s.tw.Warnings().size(), 3u);
}

// ---- the day transition ----

TEST(GameManagerDayTest, TheTransitionRunsHitPanelFourBlinkWaitsThenTheNextDay) {
    PlayScene s;
    // Sample times are measured from this moment, just before the hit, and not from the start of
    // the scene, which has already run one frame.
    const double t0 = s.Now();
    s.gm->OnPlayerHitByHexmora();
    EXPECT_TRUE(s.gm->DayTransitionRunning());
    // Sampled half-way through each wait: 0.4 hit, 4 x 0.22 blink, 0.35 restart delay.
    struct Sample {
        double at;
        bool hit, blink;
        int day;
        bool running;
    };
    // The hit panel shows until 0.4, the blink panel is on until 0.62, off until 0.84, on until
    // 1.06 and off until 1.28. The day is counted at that point, before the restart delay, which
    // ends at about 1.63. So 1.45 sees day 2 with the transition still running, and 1.75 sees it
    // finished.
    const Sample samples[] = {
        {0.20, true, false, 1, true},   {0.51, false, true, 1, true},  {0.73, false, false, 1, true},
        {0.95, false, true, 1, true},   {1.17, false, false, 1, true}, {1.45, false, false, 2, true},
        {1.75, false, false, 2, false},
    };
    for (const Sample& sample : samples) {
        // The length is worked out again from the starting moment for each sample, so overshoot
        // from earlier runs does not add up. Samples lie at least 0.1 from a change, which leaves
        // room for waits that end on a frame boundary.
        s.RunFor(t0 + sample.at - s.Now());
        EXPECT_EQ(s.Shown(s.gm->HitPanel), sample.hit) << "at " << sample.at;
        EXPECT_EQ(s.Shown(s.gm->BlackBlinkPanel), sample.blink) << "at " << sample.at;
        EXPECT_EQ(s.gm->currentDay, sample.day) << "at " << sample.at;
        EXPECT_EQ(s.gm->DayTransitionRunning(), sample.running) << "at " << sample.at;
    }
    EXPECT_EQ(s.gm->LevelTxt->text, "Day 2 of 5");
}

TEST(GameManagerDayTest, WithoutABlinkPanelTheDayFollowsTheHitPanel) {
    PlayScene s;
    s.gm->BlackBlinkPanel.Reset();
    const double t0 = s.Now();
    s.gm->OnPlayerHitByHexmora();
    // Without the panel the four blink waits are left out as well, so the day is counted right
    // after the 0.4 of the hit panel. With them it would still be day 1 at 0.45.
    s.RunFor(t0 + 0.45 - s.Now());
    EXPECT_EQ(s.gm->currentDay, 2);
}

TEST(GameManagerDayTest, TheTransitionStandsStillWhileTimeIsFrozen) {
    PlayScene s;
    s.gm->OnPlayerHitByHexmora();
    s.tw->time().SetTimeScale(0);
    // Ten real seconds pass here, several times the length of a transition. The hit panel staying
    // up shows that the waits are counted in game time.
    s.tw.Frames(200, 0.05);
    EXPECT_TRUE(s.Shown(s.gm->HitPanel));
    EXPECT_EQ(s.gm->currentDay, 1);
    s.tw->time().SetTimeScale(1);
    s.FinishTransition();
    EXPECT_EQ(s.gm->currentDay, 2);
}

TEST(GameManagerDayTest, AHitOnAnInactiveControllerIsRefusedAndLaterHitsStillWork) {
    PlayScene s;
    s.gm->gameObject().SetActive(false);
    s.gm->OnPlayerHitByHexmora();
    EXPECT_FALSE(s.gm->DayTransitionRunning());
    // The refusal is reported once and must not leave the transition marked as running, or the hit
    // after reactivation would be ignored.
    EXPECT_EQ(s.tw.Warnings().size(), 1u);
    s.gm->gameObject().SetActive(true);
    s.gm->OnPlayerHitByHexmora();
    EXPECT_TRUE(s.gm->DayTransitionRunning());
    s.FinishTransition();
    EXPECT_EQ(s.gm->currentDay, 2);
}

TEST(GameManagerDayTest, ACaughtFlagDuringATransitionIsConsumedAndIgnored) {
    PlayScene s;
    // The flag is the other way in besides a direct call: the controller reads it during a frame,
    // clears it and starts the transition.
    GameManager::PlayerCaught = true;
    s.tw.Frame();
    EXPECT_FALSE(GameManager::PlayerCaught);
    EXPECT_TRUE(s.gm->DayTransitionRunning());
    // At 0.6 the transition is in its first blink, so the second catch falls in the middle of it.
    // Clearing the flag there matters, because one left set would start another transition as soon
    // as this one ended.
    s.RunFor(0.6);
    GameManager::PlayerCaught = true;
    s.tw.Frame();
    EXPECT_FALSE(GameManager::PlayerCaught) << "consumed";
    s.gm->OnPlayerHitByHexmora(); // a direct call is ignored the same way
    s.FinishTransition();
    EXPECT_EQ(s.gm->currentDay, 2) << "one transition only";
    s.RunFor(1);
    EXPECT_EQ(s.gm->currentDay, 2);
}

TEST(GameManagerDayTest, TheFifthTransitionFailsWithoutRespawnOrEnemyReset) {
    // The first frame waits until the enemy, the player and the start point exist.
    PlayScene s(false);
    RegisterEnemyTypes();
    Hexmora* enemy = s.tw.Create("Hexmora").AddComponent<Hexmora>();
    GameObject& playerObject = s.tw.Create("Player");
    GameObject& start = s.tw.Create("Start");
    start.transform().SetPosition({1, 0, 2});
    s.gm->player = &playerObject.transform();
    s.gm->playerStartPoint = &start.transform();
    s.tw.Frame();
    ASSERT_EQ(s.gm->maxDays, 5);
    ASSERT_EQ(s.gm->currentDay, 1);

    // Play begins on day 1, so four hits lead to days 2 to 5 and each brings a full reset. The
    // fifth hit finds the last day already reached and ends play instead.
    for (int day = 2; day <= 5; ++day) {
        // The player is moved away and the enemy marked dead before every hit, so the checks see
        // the reset made for this day and not what remains from the day before.
        playerObject.transform().SetPosition({9, 0, 9});
        enemy->isAlive = false;
        s.gm->OnPlayerHitByHexmora();
        s.FinishTransition();
        EXPECT_EQ(s.gm->currentDay, day);
        EXPECT_EQ(s.gm->LevelTxt->text, "Day " + std::to_string(day) + " of 5");
        EXPECT_EQ(playerObject.transform().position(), Vec3(1, 0, 2)) << "respawned for day " << day;
        EXPECT_TRUE(enemy->isAlive) << "the enemy is reset for day " << day;
        EXPECT_FALSE(s.Shown(s.gm->FailPanel));
        EXPECT_EQ(s.TimeScale(), 1);
    }

    // The same disturbance as before, but now both changes must survive, which shows that the
    // failing hit skips the respawn and the enemy reset.
    playerObject.transform().SetPosition({9, 0, 9});
    enemy->isAlive = false;
    s.gm->OnPlayerHitByHexmora();
    s.FinishTransition();
    EXPECT_TRUE(s.Shown(s.gm->FailPanel)) << "without an out-of-days panel the fail panel ends play";
    EXPECT_EQ(s.TimeScale(), 0);
    EXPECT_EQ(s.gm->currentDay, 5) << "nothing counts past maxDays";
    EXPECT_TRUE(s.gm->OutOfDays());
    EXPECT_EQ(s.gm->LevelTxt->text, "Day 5 of 5");
    EXPECT_EQ(playerObject.transform().position(), Vec3(9, 0, 9)) << "no respawn on the failing day";
    EXPECT_FALSE(enemy->isAlive) << "no enemy reset on the failing day";
    EXPECT_FALSE(s.gm->DayTransitionRunning());

    // The fail panel's "Next day" (time on again, another hit) starts nothing more.
    s.gm->Resume();
    // Time is running again after the resume, so this refusal comes from the used-up days and not
    // from a frozen clock.
    s.gm->OnPlayerHitByHexmora();
    EXPECT_FALSE(s.gm->DayTransitionRunning());
    s.FinishTransition();
    EXPECT_EQ(s.gm->currentDay, 5);
    EXPECT_FALSE(enemy->isAlive);
}

TEST(GameManagerDayTest, RunningOutOfDaysShowsItsOwnPanelWithTheDaysSurvived) {
    PlayScene s;
    GameObject& panel = s.tw.Create("Out Of Days");
    GameObject& textObject = s.tw.Create("Days Survived", &panel);
    s.gm->OutOfDaysPanel = &panel;
    s.gm->DaysSurvivedTxt = textObject.AddComponent<engine::Text>();
    // The panel is assigned after the start of play, so the test hides it itself.
    panel.SetActive(false);
    // With two days the first hit leads to day 2 and the second one ends play. The text then reads
    // 2 of 2, because the failing hit does not raise the day.
    s.gm->maxDays = 2;
    s.gm->OnPlayerHitByHexmora();
    s.FinishTransition();
    ASSERT_EQ(s.gm->currentDay, 2);
    EXPECT_FALSE(panel.activeSelf());
    s.gm->OnPlayerHitByHexmora();
    s.FinishTransition();
    EXPECT_TRUE(panel.activeSelf());
    // The dedicated panel takes the place of the fail panel; the two must not show together.
    EXPECT_FALSE(s.Shown(s.gm->FailPanel));
    EXPECT_EQ(s.gm->DaysSurvivedTxt->text, "Days survived: 2 of 2");
    EXPECT_EQ(s.TimeScale(), 0);
    EXPECT_EQ(s.gm->currentDay, 2);
}

TEST(GameManagerDayTest, DeactivatingTheControllerMidTransitionDoesNotBlockTheNext) {
    PlayScene s;
    s.gm->OnPlayerHitByHexmora();
    // Deactivating the object ends the transition under way before its day is counted. The running
    // mark has to go with it, checked here without a frame in between, and only the second hit
    // counts, so the day ends at 2 and not 3.
    s.gm->gameObject().SetActive(false);
    s.gm->gameObject().SetActive(true);
    EXPECT_FALSE(s.gm->DayTransitionRunning());
    s.gm->OnPlayerHitByHexmora();
    s.FinishTransition();
    EXPECT_EQ(s.gm->currentDay, 2);
}

// ---- respawn ----

struct RespawnRig {
    explicit RespawnRig(PlayScene& s)
        : playerObject(s.tw.Create("Player", nullptr, false)), start(s.tw.Create("Start")) {
        body = playerObject.AddComponent<engine::Rigidbody>();
        controller = playerObject.AddComponent<FirstPersonController>();
        body->velocity = {3, -2, 1};
        body->angularVelocity = {0, 4, 0};
        controller->playerCanMove = false;
        controller->cameraCanMove = false;
        start.transform().SetPositionAndRotation({3, 0, 4}, engine::Quat::Euler({0, 90, 0}));
        s.gm->player = &playerObject.transform();
        s.gm->playerStartPoint = &start.transform();
    }
    // Both objects belong to the world of the scene passed in, so the rig must not be used after
    // that scene is gone.
    GameObject& playerObject;
    GameObject& start;
    engine::Rigidbody* body = nullptr;
    FirstPersonController* controller = nullptr;
};

TEST(GameManagerRespawnTest, ThePlayerIsReactivatedStilledAndPutAtTheStartPoint) {
    PlayScene s;
    RespawnRig rig(s);
    s.gm->RespawnPlayer();
    EXPECT_TRUE(rig.playerObject.activeSelf());
    EXPECT_EQ(rig.body->velocity, Vec3(0, 0, 0));
    EXPECT_EQ(rig.body->angularVelocity, Vec3(0, 0, 0));
    EXPECT_TRUE(rig.controller->playerCanMove);
    EXPECT_TRUE(rig.controller->cameraCanMove);
    EXPECT_EQ(rig.playerObject.transform().position(), Vec3(3, 0, 4));
    // The facing is compared as a direction with a small tolerance, since the rotation may carry
    // rounding errors.
    const Vec3 forward = rig.playerObject.transform().forward();
    const Vec3 expected = rig.start.transform().forward();
    EXPECT_NEAR(forward.x, expected.x, 1e-5f);
    EXPECT_NEAR(forward.z, expected.z, 1e-5f);
}

TEST(GameManagerRespawnTest, TheNewDayStartsWithALevelView) {
    PlayScene s;
    RespawnRig rig(s);
    GameObject& cameraObject = s.tw.Create("Camera", &rig.playerObject);
    rig.controller->playerCamera = cameraObject.AddComponent<engine::Camera>();
    // The rig leaves this off, but here the view must be free to tilt before the respawn.
    rig.controller->cameraCanMove = true;
    rig.playerObject.SetActive(true);
    // One frame lets the controller start before the mouse movement is fed in, and the next frame
    // turns that movement into pitch.
    s.tw.Frame();
    s.tw->input().AddAxisDelta("Mouse Y", 20); // caught looking at the floor
    s.tw.Frame();
    // Without a real tilt at this point the level view checked below would prove nothing, so the
    // test stops here if the mouse had no effect.
    ASSERT_LT(rig.controller->Pitch(), -10);
    s.gm->RespawnPlayer();
    EXPECT_FLOAT_EQ(rig.controller->Pitch(), 0);
    EXPECT_NEAR(cameraObject.transform().localEulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(rig.controller->Yaw(), 90, 1e-3f) << "facing where the start point faces";
}

TEST(GameManagerRespawnTest, TheInteractionStateIsResetOnThePlayersScanner) {
    PlayScene s;
    RespawnRig rig(s);
    RegisterInteractionTypes();
    // The controller is never given this component. The respawn has to find it through the player
    // object.
    auto* detection = rig.playerObject.AddComponent<PlayerDetection>();
    detection->pickButton = s.Panel("PickButton", true);
    detection->throwButton = s.Panel("ThrowButton", true);
    s.gm->RespawnPlayer();
    EXPECT_FALSE(detection->pickButton->activeSelf()) << "the action buttons are hidden";
    EXPECT_FALSE(detection->throwButton->activeSelf());
    EXPECT_FALSE(detection->IsHidden());
}

TEST(GameManagerRespawnTest, MissingPlayerOrStartPointDoesNothing) {
    // One run lacks the player and the other the start point. Both must be checked before anything
    // is changed: activating or stopping the player first and then giving up would leave it half
    // reset.
    for (bool dropPlayer : {true, false}) {
        PlayScene s;
        RespawnRig rig(s);
        rig.playerObject.transform().SetPosition({7, 0, 7});
        if (dropPlayer) s.gm->player.Reset();
        else s.gm->playerStartPoint.Reset();
        s.gm->RespawnPlayer();
        EXPECT_FALSE(rig.playerObject.activeSelf()) << dropPlayer;
        EXPECT_EQ(rig.playerObject.transform().position(), Vec3(7, 0, 7)) << dropPlayer;
        EXPECT_EQ(rig.body->velocity, Vec3(3, -2, 1)) << dropPlayer;
        EXPECT_FALSE(rig.controller->playerCanMove) << dropPlayer;
    }
}

TEST(GameManagerRespawnTest, TheDayStillAdvancesWithoutAPlayer) {
    // This scene sets neither a player nor a start point, so the respawn step has nothing to move,
    // and the day must be counted all the same.
    PlayScene s;
    s.gm->OnPlayerHitByHexmora();
    s.FinishTransition();
    EXPECT_EQ(s.gm->currentDay, 2);
}

// ---- the in-play ad popup ----

TEST(GameManagerAdTest, ThePopupOpensOnceWhenTheIntervalIsReachedAndTimeFreezes) {
    PlayScene s;
    s.gm->adInterval = 1;
    s.RunFor(0.9);
    EXPECT_FALSE(s.Shown(s.gm->AdPopupPanel));
    // The popup opens about 0.1 into this run and freezes time, so the run ends by its frame cap
    // and not by reaching its length.
    s.RunFor(0.15);
    EXPECT_TRUE(s.Shown(s.gm->AdPopupPanel));
    EXPECT_EQ(s.TimeScale(), 0);
    const float standing = s.gm->AdTimer();
    // The frame that crosses the interval may carry the timer slightly past it, so the exact value
    // is kept from here and compared later.
    EXPECT_GE(standing, 1.0f);
    s.tw.Frames(100, 0.05);
    EXPECT_EQ(s.gm->AdTimer(), standing) << "the timer stands still while the popup shows";
    EXPECT_TRUE(s.Shown(s.gm->AdPopupPanel));

    s.gm->OnContinueClicked();
    EXPECT_FALSE(s.Shown(s.gm->AdPopupPanel));
    EXPECT_EQ(s.TimeScale(), 1);
    EXPECT_EQ(s.gm->AdTimer(), 0);
    // The timer restarted from zero, so 0.5 is too early, and the further 0.6 takes it past the
    // interval of 1.
    s.RunFor(0.5);
    EXPECT_FALSE(s.Shown(s.gm->AdPopupPanel)) << "a full interval again before the next popup";
    s.RunFor(0.6);
    EXPECT_TRUE(s.Shown(s.gm->AdPopupPanel));
}

TEST(GameManagerAdTest, WithoutAPopupPanelPlayGoesOn) {
    PlayScene s;
    // With no panel there is no continue button to bring time back, so the controller must not
    // freeze it even though the interval passes twice in this run.
    s.gm->AdPopupPanel.Reset();
    s.gm->adInterval = 0.5f;
    s.RunFor(1);
    EXPECT_EQ(s.TimeScale(), 1);
}

TEST(GameManagerAdTest, TheAdTimerDoesNotAdvanceDuringADayTransition) {
    PlayScene s;
    // An interval this long keeps the popup, and the frozen time it brings, out of the
    // measurement.
    s.gm->adInterval = 100;
    s.RunFor(0.5);
    const float before = s.gm->AdTimer();
    EXPECT_NEAR(before, 0.5f, 0.03f);
    s.gm->OnPlayerHitByHexmora();
    // This stays short of the 1.63 a transition takes, so the timer is compared while one is still
    // running.
    s.RunFor(1.5);
    EXPECT_TRUE(s.gm->DayTransitionRunning());
    EXPECT_EQ(s.gm->AdTimer(), before);
    s.FinishTransition();
    s.RunFor(0.5);
    EXPECT_NEAR(s.gm->AdTimer(), before + 0.5f, 0.06f) << "resumes where it stood";
}

TEST(GameManagerAdTest, ResetAdTimeStartsTheIntervalAgain) {
    PlayScene s;
    s.gm->adInterval = 1;
    s.RunFor(0.8);
    s.gm->Reset_Ad_Time();
    EXPECT_EQ(s.gm->AdTimer(), 0);
    // The two runs make 1.6 together, which is past the interval of 1. The popup stays hidden only
    // because the timer went back to zero between them.
    s.RunFor(0.8);
    EXPECT_FALSE(s.Shown(s.gm->AdPopupPanel));
}

TEST(GameManagerAdTest, ContinueAsksForTheGameplayInterstitialByTheSwitches) {
    struct Case {
        bool adsManager, gpShow, secondMax;
        const char* expected; // null: no request
    };
    // A request needs both the ads component and the show switch; the last switch only picks the
    // order. With show on, max on asks the primary network first and max off the second one. With
    // show off, neither value of max leads to a request.
    const Case cases[] = {
        {true, true, true, kPrimaryFirst}, {true, true, false, kSecondFirst}, {true, false, true, nullptr},
        {true, false, false, nullptr},     {false, true, true, nullptr},
    };
    for (const Case& c : cases) {
        for (bool viaPopup : {true, false}) {
            PlayScene s;
            if (c.adsManager) s.tw.Create("Ads").AddComponent<Ads_Manager>();
            // The switches are set after the scene is built, because its constructor resets them.
            VKT_AdIDs::isGPIntersitialShow = c.gpShow;
            VKT_AdIDs::isSecondIntersitialMax = c.secondMax;
            // The state of an open popup is set up by hand, so the checks can tell the two calls
            // apart. Continuing closes the popup and restores time, while the plain request leaves
            // both as they are.
            s.gm->AdPopupPanel->SetActive(true);
            s.tw->time().SetTimeScale(0);
            if (viaPopup) s.gm->OnContinueClicked();
            else s.gm->ShowInter();
            const std::string where = std::string(viaPopup ? "continue" : "ShowInter") +
                                      " ads=" + std::to_string(c.adsManager) + " show=" + std::to_string(c.gpShow) +
                                      " max=" + std::to_string(c.secondMax);
            // A row that expects no request holds null, which equals neither constant, so both
            // texts must be absent from the log.
            EXPECT_EQ(s.tw.log().Contains(kPrimaryFirst), c.expected == kPrimaryFirst) << where;
            EXPECT_EQ(s.tw.log().Contains(kSecondFirst), c.expected == kSecondFirst) << where;
            EXPECT_EQ(s.Shown(s.gm->AdPopupPanel), !viaPopup) << where;
            EXPECT_EQ(s.TimeScale(), viaPopup ? 1 : 0) << where;
        }
    }
    // The last row leaves switches changed, and they are shared by all tests in the process.
    VKT_AdIDs::Reset();
}

// ---- quests and levels ----

TEST(GameManagerQuestTest, TargetsCompleteTheQuestAndLoadTheNextLevelAfterTwoSeconds) {
    PlayScene s;
    s.gm->SetQuest(2);
    EXPECT_EQ(s.gm->TotalTargets, 2);
    EXPECT_EQ(s.gm->TargetAchived, 0);
    s.gm->AddQuestTarget();
    EXPECT_FALSE(s.Shown(s.gm->LevelUp));
    s.gm->AddQuestTarget();
    EXPECT_TRUE(s.Shown(s.gm->LevelUp));
    // The load is due two seconds after completion: nothing is counted at 1.9, and the further
    // 0.15 carries the run past the mark.
    s.RunFor(1.9);
    EXPECT_EQ(s.gm->levelCounter, 0);
    s.RunFor(0.15);
    EXPECT_EQ(s.gm->levelCounter, 1);
}

TEST(GameManagerQuestTest, NoTargetsCompleteAtOnceAndEachFurtherTargetCompletesAgain) {
    PlayScene s;
    // No quest is set, so the total is 0 and the first target already exceeds it. Completion
    // therefore means reaching or passing the total, not only matching it.
    s.gm->AddQuestTarget();
    EXPECT_TRUE(s.Shown(s.gm->LevelUp));
    EXPECT_EQ(s.gm->TargetsTxt->text, "Targets: 1/0");
    s.gm->AddQuestTarget();
    s.RunFor(2.05);
    // The second target makes 2 of 0 and completes again. Each completion starts its own delayed
    // load, and neither replaces the other.
    EXPECT_EQ(s.gm->levelCounter, 2) << "two delayed loads";
}

// ---- scenes, settings, links ----

class GameManagerSceneTest : public ::testing::Test {
protected:
    // Builds the scenes as JSON in memory. The reference fields of the controller name objects by
    // id, and its level list reuses two of the panels instead of adding objects of its own. The
    // files must be filled in before the assets are handed to the world, which owns them from then
    // on.
    void SetUp() override {
        RegisterGameplayTypes();
        GameManager::PlayerCaught = false;
        auto assets = std::make_unique<MemoryAssets>();
        assets->files["scenes/Play.json"] = R"({"objects": [
            {"id": "gm", "name": "GameManager", "components": [
                {"type": "GameManager", "fields": {"FailPanel": "fail", "CompletePanel": "complete", "PausePanel": "pause",
                                                   "adInterval": 30, "Levels": ["fail", "pause"]}}]},
            {"id": "fail", "name": "FailPanel"},
            {"id": "complete", "name": "CompletePanel"},
            {"id": "pause", "name": "PausePanel"}]})";
        assets->files["scenes/MainMenu.json"] = R"({"objects": [{"name": "Menu"}]})";
        assets->files["scenes/Level2.json"] = R"({"objects": [{"name": "Level2Root"}]})";
        tw->SetAssetSource(std::move(assets));
    }
    void StartIn(std::vector<engine::BuildListEntry> build) {
        // The build list comes first, because scenes are found through it by name. A test can pass
        // a shorter list to make a scene unavailable.
        tw->scenes().SetBuildList(std::move(build));
        ASSERT_TRUE(tw->scenes().LoadSceneImmediate("Play"));
        tw.Frame();
        ASSERT_TRUE(GameManager::instance);
        gm = GameManager::instance.Get();
    }
    // The order matters as well as the names, since a level is loaded by its position: Play is 0,
    // MainMenu 1 and Level2 2.
    static std::vector<engine::BuildListEntry> FullBuild() {
        return {{"Play", "scenes/Play.json"}, {"MainMenu", "scenes/MainMenu.json"}, {"Level2", "scenes/Level2.json"}};
    }
    std::string ActiveScene() { return tw->scenes().GetActiveScene().name; }

    TestWorld tw;
    GameManager* gm = nullptr;
};

TEST_F(GameManagerSceneTest, SceneFilesSetTheFieldsAndButtonsReachTheOperations) {
    StartIn(FullBuild());
    EXPECT_EQ(gm->adInterval, 30);
    ASSERT_EQ(gm->Levels.size(), 2u);
    ASSERT_TRUE(gm->FailPanel);
    EXPECT_FALSE(gm->FailPanel->activeSelf());

    // Operations and fields are looked up by name, as scene files refer to them. Renaming one in
    // the controller without changing its registration, or dropping it there, breaks the link with
    // no compile error, which is what these lists guard against.
    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find("GameManager");
    ASSERT_NE(info, nullptr);
    for (const char* op : {"PlayItemGrabSound",
                           "ItemDropSound",
                           "PlayerEscaped",
                           "Reset_Ad_Time",
                           "UpdateKeys",
                           "CollectKey",
                           "CollectRemote",
                           "OnPlayerHitByHexmora",
                           "RespawnPlayer",
                           "Pause",
                           "Resume",
                           "Home",
                           "RestartGame",
                           "MenuPlay",
                           "OpenURL",
                           "FlashOn",
                           "FlashOff",
                           "OnContinueClicked",
                           "ShowInter",
                           "AddCoins",
                           "AddKeys",
                           "EnableLevel",
                           "SetQuest",
                           "AddQuestTarget",
                           "QuestComplete",
                           "LoadNextLevel",
                           "StartCalCulateSurvival",
                           "SuccessSurvival",
                           "PlayBtnSound",
                           "KelvoJumpSound",
                           "FootStepsSound",
                           "ShakeCamera",
                           "SelectSkin",
                           "ChangeSkin",
                           "AngryFemaleSound",
                           "CatVocalSound",
                           "CatPunchSound",
                           "KelvoDieSound",
                           "PlayGame",
                           "HandleObjectDestruction"})
        EXPECT_NE(info->FindOperation(op), nullptr) << op;
    for (const char* field : {"maxDays", "currentDay", "blackBlinkDuration", "dayRestartDelay", "levelCounter",
                              "player", "playerStartPoint", "SurvivalTxt", "BlackBlinkPanel", "AdPopupPanel",
                              "FlashLight", "BtnAudioSource", "ItemGrab", "KelvoJump", "FootSteps", "ItemDrop"})
        EXPECT_NE(info->FindField(field), nullptr) << field;

    std::string error;
    engine::DataValue five(5);
    // The argument is passed as a data value, and an operation without a parameter gets null. The
    // error text is printed only if the call fails.
    ASSERT_TRUE(info->FindOperation("AddCoins")->call(gm, &five, error)) << error;
    EXPECT_EQ(gm->coins, 5);
    ASSERT_TRUE(info->FindOperation("Pause")->call(gm, nullptr, error)) << error;
    EXPECT_EQ(tw->time().timeScale(), 0);
    gm->ShakeCamera();
    EXPECT_TRUE(tw.log().Contains("Camera Shake triggered"));
}

TEST_F(GameManagerSceneTest, HomeAfterPauseLoadsTheMenuAndLeavesTimeFrozen) {
    StartIn(FullBuild());
    RegisterEnemyTypes();
    Hexmora* enemy = tw.Create("Hexmora").AddComponent<Hexmora>();
    tw.Frame(); // the enemy starts (and sets time running) before the pause
    // The flag is cleared so that the check after leaving can see it being set again.
    enemy->BloodPanelCheck = false;
    gm->Pause();
    gm->Home();
    EXPECT_TRUE(enemy->BloodPanelCheck) << "damage re-armed";
    // The panel is hidden during the call itself, while the scene changes only in the next frame.
    EXPECT_FALSE(gm->PausePanel->activeSelf());
    tw.Frame();
    EXPECT_EQ(ActiveScene(), "MainMenu");
    EXPECT_EQ(tw->time().timeScale(), 0) << "the menu scene restores it";
    EXPECT_FALSE(GameManager::instance);
}

// Counterpart of the case above: the pause panel may be hidden only once the menu is known to be
// loadable. If it were hidden first, the player would be left with frozen time and no button to
// press.
TEST_F(GameManagerSceneTest, HomeWithoutAMenuInTheBuildKeepsPlaying) {
    StartIn({{"Play", "scenes/Play.json"}});
    gm->Pause();
    gm->Home();
    tw.Frame();
    EXPECT_EQ(ActiveScene(), "Play");
    EXPECT_TRUE(gm->PausePanel->activeSelf()) << "the pause panel stays, so resume can still be pressed";
    EXPECT_EQ(GameManager::instance.Get(), gm);
    EXPECT_GE(tw.log().Count(engine::LogLevel::Error), 1);
}

TEST_F(GameManagerSceneTest, RestartFromTheCompletePanelRestoresTimeAndReloadsTheScene) {
    StartIn(FullBuild());
    gm->PlayerEscaped();
    ASSERT_EQ(tw->time().timeScale(), 0);
    gm->RestartGame();
    EXPECT_EQ(tw->time().timeScale(), 1);
    // This is read before the next frame, while the old scene and its controller still exist.
    // After the reload the old pointer is only compared, never followed.
    EXPECT_FALSE(gm->CompletePanel->activeSelf());
    tw.Frame();
    EXPECT_EQ(ActiveScene(), "Play");
    ASSERT_TRUE(GameManager::instance);
    EXPECT_NE(GameManager::instance.Get(), gm) << "a fresh controller from the reloaded scene";
    tw.Frame();
    EXPECT_EQ(tw->time().timeScale(), 1);
}

TEST_F(GameManagerSceneTest, LoadNextLevelStoresTheLevelAndLoadsItsBuildIndex) {
    StartIn(FullBuild());
    // The counter goes from 1 to 2, and that number is both stored and used as the build index,
    // which is Level2 in the full list.
    gm->levelCounter = 1;
    gm->LoadNextLevel();
    // The setting is written during the call, before the scene changes. The fallback of -1 would
    // show that nothing had been stored.
    EXPECT_EQ(tw->settings().GetInt("Level", -1), 2);
    tw.Frame();
    EXPECT_EQ(ActiveScene(), "Level2");
}

TEST_F(GameManagerSceneTest, MenuPlayAsksForThePlayScene) {
    StartIn(FullBuild());
    gm->MenuPlay();
    tw.Frame();
    EXPECT_EQ(ActiveScene(), "Play") << "not in this build: the scene stays";
    EXPECT_TRUE(tw.log().Contains("Cat Main GamePlay1"));
}

TEST_F(GameManagerSceneTest, OpenURLGoesThroughTheApplication) {
    StartIn(FullBuild());
    std::vector<std::vector<std::string>> launched;
    // The launcher is replaced so that nothing is really opened and the test can see what would
    // have been started. It writes to the local list by reference, so the list has to outlive the
    // calls.
    tw->application().SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    gm->OpenURL("https://example.com/privacy");
    gm->OpenURL("file:///etc/passwd");
    // Only the web address gets as far as the launcher; the file address is dropped before it.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].back(), "https://example.com/privacy");
}

// ---- sounds ----

TEST(GameManagerSoundTest, EachSoundPlaysOnItsSourceOnlyWithSourceAndClip) {
    struct Case {
        const char* what;
        std::string GameManager::*clip; // null: the clip is an argument
        engine::Ref<engine::AudioSource> GameManager::*source;
        std::function<void(GameManager&, const std::string&)> play;
    };
    const std::vector<Case> cases = {
        {"grab", &GameManager::ItemGrab, &GameManager::MusicAudioSource,
         [](GameManager& g, const std::string&) { g.PlayItemGrabSound(); }},
        {"drop", &GameManager::ItemDrop, &GameManager::MusicAudioSource,
         [](GameManager& g, const std::string&) { g.ItemDropSound(); }},
        {"jump", &GameManager::KelvoJump, &GameManager::MusicAudioSource,
         [](GameManager& g, const std::string&) { g.KelvoJumpSound(); }},
        {"steps", &GameManager::FootSteps, &GameManager::FootStepsAudioSource,
         [](GameManager& g, const std::string&) { g.FootStepsSound(); }},
        {"key", &GameManager::ItemGrab, &GameManager::MusicAudioSource,
         [](GameManager& g, const std::string&) { g.CollectKey(); }},
        {"remote", &GameManager::ItemGrab, &GameManager::MusicAudioSource,
         [](GameManager& g, const std::string&) { g.CollectRemote(); }},
        {"button", nullptr, &GameManager::BtnAudioSource,
         [](GameManager& g, const std::string& c) { g.PlayBtnSound(c); }},
    };
    // Each sound is played three times: complete, without its source and without its clip. The
    // last two must stay silent and must not fail.
    enum class Missing { Nothing, Source, Clip };
    for (const Case& c : cases) {
        for (Missing missing : {Missing::Nothing, Missing::Source, Missing::Clip}) {
            PlayScene s;
            engine::AudioSystem& audio = engine::AudioSystem::Of(s.tw.world());
            auto makeSource = [&](const char* name) {
                auto* src = s.tw.Create(name).AddComponent<engine::AudioSource>();
                // A source that started by itself would add a voice that did not come from the
                // call under test.
                src->playOnAwake = false;
                return src;
            };
            s.gm->MusicAudioSource = makeSource("Music");
            s.gm->FootStepsAudioSource = makeSource("Steps");
            s.gm->BtnAudioSource = makeSource("Buttons");
            // The source is remembered before it may be cleared on the next line.
            engine::AudioSource* expectedSource = ((*s.gm).*c.source).Get();
            if (missing == Missing::Source) ((*s.gm).*c.source).Reset();
            const std::string clip = missing == Missing::Clip ? "" : kClip;
            // The button row has no clip field, because its clip goes in as an argument.
            if (c.clip) (*s.gm).*c.clip = clip;
            c.play(*s.gm, clip);
            const auto voices = audio.Voices();
            const std::string where = std::string(c.what) + " missing=" + std::to_string(static_cast<int>(missing));
            if (missing == Missing::Nothing) {
                // The checks below read the first voice, so the test has to stop here when there
                // is none. Exactly one is expected, which also shows that picking up a key or the
                // remote plays the grab sound once.
                ASSERT_EQ(voices.size(), 1u) << where;
                EXPECT_EQ(voices[0].source, expectedSource) << where;
                EXPECT_EQ(voices[0].clip, kClip) << where;
                EXPECT_TRUE(voices[0].oneShot) << where;
            } else {
                EXPECT_TRUE(voices.empty()) << where;
            }
        }
    }
}

} // namespace
} // namespace zorvik
