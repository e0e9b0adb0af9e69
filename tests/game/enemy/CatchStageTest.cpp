// The enemy's catch ending in the staged cutscene: time let run for it and stopped again at the
// fail panel, the cutscene placed where the cat was caught, and the day reset putting play back.
#include "EnemyTestScene.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Canvas.h"
#include "game/enemy/CatchCutscene.h"
#include "game/enemy/CatchStage.h"
#include "game/gameplay/GameManager.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using enemytest::EnemyScene;
using engine::GameObject;
using engine::Vec3;

// The enemy scene with the catch cutscene and its stage as the enemy's fail reference.
struct StagedCatch {
    // Built first, with the two starting positions. The pointers below lead to objects created in
    // its world, so they are good only as long as this member lives.
    EnemyScene s;
    GameObject* cutsceneObject = nullptr;
    CatchCutscene* cutscene = nullptr;
    GameObject* copy = nullptr;
    GameObject* deadCat = nullptr;
    GameObject* stageObject = nullptr;
    CatchStage* stage = nullptr;
    engine::Transform* camera = nullptr;
    GameObject* failPanel = nullptr;
    GameManager* manager = nullptr;

    // The failure runs through a chain set up here: the enemy shows the stage object, the stage
    // plays the cutscene, and the cutscene ends by raising the fail panel held by GameManager. All
    // of it is wired before Begin(), and the cutscene and the stage start inactive so that the
    // catch brings them up.
    StagedCatch(Vec3 enemyAt, Vec3 playerAt) : s(enemyAt, playerAt) {
        failPanel = &s.tw.Create("GameFailPanel");
        manager = s.tw.Create("GameManager").AddComponent<GameManager>();
        manager->FailPanel = failPanel;

        // Parent of the copy, the dead cat and the camera, so placing it moves them along and
        // switching it off hides them all.
        cutsceneObject = &s.tw.Create("CatchCutscene", nullptr, false);
        copy = &s.tw.Create("HexmoraCutScene", cutsceneObject, false);
        auto* copyAnimator = copy->AddComponent<engine::Animator>();
        copyAnimator->controller = "anim/Cutscene.controller.json";
        deadCat = &s.tw.Create("DeadCat", cutsceneObject, false);
        // Created active, unlike the copy and the cat; it still counts as inactive in the
        // hierarchy until its parent is switched on.
        camera = &s.tw.Create("CatchCamera", cutsceneObject).transform();
        cutscene = cutsceneObject->AddComponent<CatchCutscene>();
        cutscene->DeadCat = deadCat;
        cutscene->HexmoraCutScene = copy;
        cutscene->animator = copyAnimator;
        cutscene->Hexmora = s.enemyObject;
        cutscene->Player = s.playerObject;
        cutscene->HexmoraHitSound = s.Sound("CutsceneHit");
        cutscene->CatDeadSound = s.Sound("CutsceneCat");

        stageObject = &s.tw.Create("CatchStage", nullptr, false);
        stage = stageObject->AddComponent<CatchStage>();
        stage->cutscene = cutscene;
        stage->stageCamera = camera;
        // The enemy gets the stage in place of a real panel, so what it shows after a catch is the
        // stage, not the panel itself.
        s.enemy->failPanel = stageObject;
        // Without detection or wandering, the chase comes from Catch() and starts at the positions
        // the test chose.
        s.enemy->detectionRadius = 0;
        s.NoWander();
        s.Begin();
    }

    float TimeScale() { return s.tw->time().timeScale(); }
    // The catch from a chase: the chase step starts it, and 1 s later it shows the stage.
    void Catch() {
        s.enemy->StartChaseToPlayer(true);
        s.tw.Frame();
        // A fatal assertion returns from the current function, which is why Catch() has to return
        // void; the calling test carries on after it.
        ASSERT_EQ(s.enemy->CurrentState(), Hexmora::AIState::Attack);
        ASSERT_GT(s.tw.FramesUntil([this] { return stageObject->activeSelf(); }, 100), 0);
    }
};

TEST(CatchStageTest, TheCatchPlaysTheCutsceneInRunningTimeThenStopsTimeAtTheFailPanel) {
    // The two stand 1.4 apart along x, with the cat on the higher side. Most tests here use these
    // places.
    StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
    c.Catch();
    // At this point the stage is shown but has not begun: time is still stopped and the cutscene
    // waits for the next frame.
    EXPECT_FLOAT_EQ(c.TimeScale(), 0) << "the catch itself stops time";
    EXPECT_FALSE(c.cutsceneObject->activeSelf());

    // The stage needs a frame of its own to start. It sets time running again because the cutscene
    // counts in game time and would hang on its first step at scale 0.
    c.s.tw.Frame();
    EXPECT_FLOAT_EQ(c.TimeScale(), 1);
    EXPECT_TRUE(c.stage->IsPlaying());
    EXPECT_TRUE(c.cutsceneObject->activeSelf());
    EXPECT_TRUE(c.copy->activeSelf());
    EXPECT_FALSE(c.s.enemyObject->activeSelf());
    EXPECT_FALSE(c.s.playerObject->activeSelf());

    c.s.Run(2.1);
    EXPECT_TRUE(c.deadCat->activeSelf()) << "the first stage ran out in game time";
    EXPECT_FALSE(c.failPanel->activeSelf());
    // 4.2 s in all, past the two steps of 2 s. The end of the cutscene is also where the stage
    // stops time again.
    c.s.Run(2.1);
    EXPECT_TRUE(c.failPanel->activeSelf());
    EXPECT_FALSE(c.stage->IsPlaying());
    EXPECT_FLOAT_EQ(c.TimeScale(), 0) << "play ends stopped, as after any catch";
    // Another second of frames shows that the stopped state lasts and nothing switches play back
    // on.
    c.s.Run(1);
    EXPECT_FLOAT_EQ(c.TimeScale(), 0);
    EXPECT_TRUE(c.failPanel->activeSelf());
    EXPECT_FALSE(c.s.playerObject->activeSelf());
}

TEST(CatchStageTest, TheCutsceneStandsWhereTheCatWasCaught) {
    StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
    c.Catch();
    // Both places are noted before the frame that starts the cutscene and hides the enemy and the
    // cat.
    Vec3 enemyAt = c.s.EnemyAt();
    Vec3 catAt = c.s.PlayerAt();
    c.s.tw.Frame();

    Vec3 dead = c.deadCat->transform().position();
    EXPECT_NEAR(dead.x, catAt.x, 0.05f);
    EXPECT_NEAR(dead.z, catAt.z, 0.05f);
    EXPECT_NEAR(dead.y, 0, 0.25f) << "on the floor";
    Vec3 copyAt = c.copy->transform().position();
    EXPECT_NEAR(engine::Distance(copyAt, enemyAt), 0, 1e-3f);
    // The height is left out, so only the heading is compared. A dot product above 0.999 between
    // unit vectors means an angle under about 2.6 degrees.
    Vec3 toCat = Vec3{catAt.x - copyAt.x, 0, catAt.z - copyAt.z}.Normalized();
    EXPECT_GT(engine::Dot(c.copy->transform().forward(), toCat), 0.999f) << "the copy faces the cat";

    Vec3 cameraAt = c.camera->position();
    EXPECT_NEAR(cameraAt.y, dead.y + c.stage->cameraHeight, 1e-3f);
    // The enemy stands at the lower x, so away from it is +x and the distance back is added.
    EXPECT_NEAR(cameraAt.x, catAt.x + c.stage->cameraBack, 0.05f) << "behind the cat, away from the enemy";
    // The camera aims at a point lookHeight above where the enemy stood, not at its feet.
    Vec3 toChest = (enemyAt + Vec3::Up() * c.stage->lookHeight - cameraAt).Normalized();
    EXPECT_GT(engine::Dot(c.camera->forward(), toChest), 0.999f);
}

TEST(CatchStageTest, AWallBehindTheCatPullsTheCameraIn) {
    // The scene's wall spans x -0.5..0.5: the cat stands with its back to it.
    StagedCatch c({-2.3f, 0, 0}, {-0.9f, 0, 0});
    // No further frame is run before the camera is read, so this also requires the stage to have
    // placed it by the time it is shown.
    c.Catch();
    float x = c.camera->position().x;
    // The wall's near face is at x -0.5. The camera has to stop kWallMargin short of it, with 0.01
    // allowed for rounding.
    EXPECT_LT(x, -0.5f - CatchStage::kWallMargin + 0.01f) << "in front of the wall";
    EXPECT_GT(x, -0.9f) << "still behind the cat";
}

TEST(CatchStageTest, TheDayResetEndsTheCutsceneAndTakesItsFailPanelDown) {
    StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
    GameObject& controls = c.s.tw.Create("OnScreenControls");
    GameObject& hiddenBefore = c.s.tw.Create("HiddenBefore", nullptr, false);
    // One object that is active and one that is already hidden: the second shows whether the stage
    // remembers what it switched off itself or just shows the whole list again.
    c.stage->hideWhilePlaying = {&controls, &hiddenBefore};
    c.Catch();
    c.s.tw.Frame();
    EXPECT_FALSE(controls.activeSelf()) << "no controls over the cutscene";
    c.s.Run(4.3);
    ASSERT_TRUE(c.failPanel->activeSelf());

    c.s.tw->time().SetTimeScale(1); // the next-day button resumes first
    // A single call to the enemy has to undo everything: stage, cutscene, hidden objects and fail
    // panel. The checks follow with no frame in between, so the undoing must happen within the
    // call.
    c.s.enemy->ResetForDay(1);
    EXPECT_FALSE(c.stageObject->activeSelf());
    EXPECT_FALSE(c.cutsceneObject->activeSelf());
    EXPECT_TRUE(c.s.enemyObject->activeSelf());
    EXPECT_TRUE(c.s.playerObject->activeSelf());
    EXPECT_FALSE(c.failPanel->activeSelf());
    EXPECT_TRUE(controls.activeSelf());
    EXPECT_FALSE(hiddenBefore.activeSelf()) << "only what the stage hid is shown again";
    // A leftover sequence would show up here by stopping time again.
    c.s.Run(1);
    EXPECT_FLOAT_EQ(c.TimeScale(), 1) << "nothing left to stop time";
    EXPECT_EQ(c.s.enemy->CurrentState(), Hexmora::AIState::Wander);
}

TEST(CatchStageTest, ThePlayInterfaceGivesWayToTheCutsceneAndItsPanelsStay) {
    // hideWhilePlaying is not set in this test, so the counters and the goal have to be found
    // through the canvas.
    StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
    // The play interface: a canvas holding the counters, the pause panel and the fail panel.
    GameObject& hud = c.s.tw.Create("Play HUD");
    hud.AddComponent<engine::Canvas>();
    GameObject& counters = c.s.tw.Create("Keys Text", &hud);
    GameObject& goal = c.s.tw.Create("Goal Text", &hud);
    GameObject& hiddenBefore = c.s.tw.Create("Toast Text", &hud, false);
    // Holds both panels known to GameManager. If the stage hid this object, the fail panel could
    // be switched on and still not be seen.
    GameObject& panels = c.s.tw.Create("Panels", &hud);
    GameObject& pausePanel = c.s.tw.Create("Pause Panel", &panels, false);
    c.failPanel->transform().SetParent(&panels.transform());
    c.manager->PausePanel = &pausePanel;
    c.failPanel->SetActive(false);
    c.Catch();
    c.s.tw.Frame();
    EXPECT_FALSE(counters.activeSelf()) << "no counters, goal or indicators over the cutscene";
    EXPECT_FALSE(goal.activeSelf());
    EXPECT_TRUE(panels.activeSelf()) << "what holds the play panels stays, so the fail panel can come up";
    c.s.Run(4.3);
    // activeSelf() would be true even under a hidden parent, so this asks for the whole chain up
    // to the canvas.
    EXPECT_TRUE(c.failPanel->activeInHierarchy());
    EXPECT_FALSE(counters.activeSelf()) << "the fail panel comes up over the cutscene's last frame, still clean";

    c.s.tw->time().SetTimeScale(1);
    c.s.enemy->ResetForDay(1);
    EXPECT_TRUE(counters.activeSelf()) << "the next day has its interface back";
    EXPECT_TRUE(goal.activeSelf());
    EXPECT_FALSE(hiddenBefore.activeSelf()) << "only what the stage hid is shown again";
}

TEST(CatchStageTest, HiddenMidwayItRestoresPlayWithoutStoppingTime) {
    StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
    c.Catch();
    // Halfway through the first 2 s step, long before the sequence would finish by itself.
    c.s.Run(1);
    ASSERT_TRUE(c.stage->IsPlaying());
    c.stageObject->SetActive(false);
    EXPECT_TRUE(c.s.playerObject->activeSelf());
    EXPECT_FALSE(c.cutsceneObject->activeSelf());
    // Long enough for the whole cutscene to have ended, had it gone on. The panel stays down and
    // time keeps running, so hiding the stage cancels the ending too.
    c.s.Run(5);
    EXPECT_FALSE(c.failPanel->activeSelf());
    EXPECT_FLOAT_EQ(c.TimeScale(), 1);
}

TEST(CatchStageTest, WithoutAPlayableCutsceneTheCatchStillEndsOnTheFailPanel) {
    {
        SCOPED_TRACE("no cutscene");
        StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
        // With nothing to play, the stage has to go straight to the fail panel; otherwise the
        // player would be left in stopped time with no way on.
        c.stage->cutscene = nullptr;
        c.Catch();
        c.s.Run(1);
        EXPECT_TRUE(c.failPanel->activeSelf());
        EXPECT_FLOAT_EQ(c.TimeScale(), 0);
        EXPECT_FALSE(c.s.tw.Warnings().empty());
    }
    {
        SCOPED_TRACE("the cutscene misses a part");
        StagedCatch c({-7, 0, 5}, {-5.6f, 0, 5});
        // The stage has a cutscene here, but the cutscene refuses to start with one part missing.
        // The player is therefore never hidden, unlike after a normal catch, while the panel and
        // the stopped time are the same.
        c.cutscene->CatDeadSound = nullptr;
        c.Catch();
        c.s.Run(1);
        EXPECT_TRUE(c.s.playerObject->activeSelf());
        EXPECT_TRUE(c.failPanel->activeSelf());
        EXPECT_FLOAT_EQ(c.TimeScale(), 0);
        EXPECT_FALSE(c.s.tw.Warnings().empty());
    }
}

} // namespace
} // namespace zorvik
