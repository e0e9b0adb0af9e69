// The staged catch: its two 2 s steps, the fail panel at the end, and what deactivating the
// cutscene object restores.
#include "EnemyTestScene.h"

#include "game/enemy/CatchCutscene.h"
#include "game/gameplay/GameManager.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::testing::TestWorld;

// A full cutscene setup in its own world. The world is declared first because the references below
// are initialised from it, and members are built in the order of declaration.
struct CutsceneScene {
    TestWorld tw;
    GameObject& liveEnemy;
    GameObject& player;
    GameObject& copy;
    GameObject& deadCat;
    GameObject& failPanel;
    engine::Animator* copyAnimator;
    engine::AudioSource* hitSound;
    engine::AudioSource* deadSound;
    GameManager* manager;
    GameObject& cutsceneObject;
    CatchCutscene* cutscene;

    // The cutscene object, the copy and the dead cat start inactive, so what a test sees active
    // later was switched on by the cutscene.
    CutsceneScene()
        : liveEnemy(tw.Create("Hexmora")), player(tw.Create("Player")),
          copy(tw.Create("HexmoraCutScene", nullptr, false)), deadCat(tw.Create("DeadCat", nullptr, false)),
          failPanel(tw.Create("FailPanel")), cutsceneObject(tw.Create("CatchCutscene", nullptr, false)) {
        enemytest::UseEnemyContent(tw.world());
        copyAnimator = copy.AddComponent<engine::Animator>();
        copyAnimator->controller = "anim/Cutscene.controller.json";
        copyAnimator->keepStateOnDisable = true;
        hitSound = Sound("HexmoraHitSound");
        deadSound = Sound("CatDeadSound");
        manager = tw.Create("GameManager").AddComponent<GameManager>();
        manager->FailPanel = &failPanel;
        // Added while its object is inactive, so the references can be filled in before the first
        // activation; a test starts the sequence with SetActive(true).
        cutscene = cutsceneObject.AddComponent<CatchCutscene>();
        cutscene->DeadCat = &deadCat;
        cutscene->HexmoraCutScene = &copy;
        cutscene->animator = copyAnimator;
        cutscene->Hexmora = &liveEnemy;
        cutscene->Player = &player;
        cutscene->HexmoraHitSound = hitSound;
        cutscene->CatDeadSound = deadSound;
        tw.Frame(); // the play controller starts and hides its fail panel
    }

    // The clip loops and does not play on awake, so isPlaying() turns true only when something
    // starts it and the clip cannot simply run out before the check.
    engine::AudioSource* Sound(const char* name) {
        auto* s = tw.Create(name).AddComponent<engine::AudioSource>();
        s->clip = "sounds/loop.wav";
        s->loop = true;
        s->playOnAwake = false;
        return s;
    }
    // Rounds to the nearest frame, since a division that lands just under a whole number would
    // lose a frame if it were cut off.
    void Run(double seconds) { tw.Frames(static_cast<int>(std::lround(seconds / TestWorld::kFrameSeconds))); }
};

TEST(CatchCutsceneTest, ActivationPlaysTheStrikeThenTheDeadCatThenShowsTheFailPanel) {
    CutsceneScene s;
    ASSERT_FALSE(s.failPanel.activeSelf());
    s.cutsceneObject.SetActive(true);

    EXPECT_FALSE(s.liveEnemy.activeSelf());
    EXPECT_FALSE(s.player.activeSelf());
    EXPECT_TRUE(s.copy.activeSelf());
    EXPECT_TRUE(s.copyAnimator->GetBool("Attack"));
    // Read before any frame runs, while no transition has had a chance to use up the trigger.
    EXPECT_TRUE(s.copyAnimator->GetBool("MeleAttack")) << "the trigger is set";
    EXPECT_TRUE(s.hitSound->isPlaying());
    EXPECT_FALSE(s.deadCat.activeSelf());

    // Looks on both sides of the 2 s switch: still the strike at 1.9 s, the dead cat at 2.02 s.
    s.Run(1.9);
    EXPECT_TRUE(s.copy.activeSelf());
    EXPECT_FALSE(s.deadCat.activeSelf());
    s.Run(0.12);
    EXPECT_TRUE(s.deadCat.activeSelf());
    EXPECT_FALSE(s.copy.activeSelf());
    EXPECT_TRUE(s.deadSound->isPlaying());
    EXPECT_FALSE(s.failPanel.activeSelf());

    // The same bracket around the end of the second step: 3.92 s is before it, 4.04 s after.
    s.Run(1.9);
    EXPECT_FALSE(s.failPanel.activeSelf());
    s.Run(0.12);
    EXPECT_TRUE(s.failPanel.activeSelf());
    EXPECT_FALSE(s.deadCat.activeSelf());
    EXPECT_FALSE(s.liveEnemy.activeSelf()) << "the cutscene stays until it is deactivated";
    EXPECT_FALSE(s.player.activeSelf());
}

TEST(CatchCutsceneTest, DeactivatingMidwayStopsItAndRestoresTheEnemyAndThePlayer) {
    CutsceneScene s;
    s.cutsceneObject.SetActive(true);
    // 2.5 s is inside the second step, which runs from 2 s to 4 s, so the dead cat is the part on
    // show.
    s.Run(2.5);
    ASSERT_TRUE(s.deadCat.activeSelf());
    s.cutsceneObject.SetActive(false);
    EXPECT_TRUE(s.liveEnemy.activeSelf());
    EXPECT_TRUE(s.player.activeSelf());
    EXPECT_FALSE(s.deadCat.activeSelf());
    EXPECT_FALSE(s.copy.activeSelf());
    // Carries the clock to 5.5 s, well past the 4 s at which the panel would have come up.
    s.Run(3);
    EXPECT_FALSE(s.failPanel.activeSelf()) << "the stopped sequence never finishes";
}

TEST(CatchCutsceneTest, EveryActivationPlaysItAgain) {
    CutsceneScene s;
    s.cutsceneObject.SetActive(true);
    s.Run(4.1);
    ASSERT_TRUE(s.failPanel.activeSelf());
    s.cutsceneObject.SetActive(false);
    // Lowered by hand, so the final check can pass only if the second run raises it again.
    s.failPanel.SetActive(false);
    s.cutsceneObject.SetActive(true);
    EXPECT_FALSE(s.player.activeSelf());
    EXPECT_TRUE(s.copy.activeSelf());
    s.Run(4.1);
    EXPECT_TRUE(s.failPanel.activeSelf());
}

TEST(CatchCutsceneTest, StoppedTimeHoldsTheCutscene) {
    CutsceneScene s;
    s.cutsceneObject.SetActive(true);
    // Stopped after the activation, so the sequence is already running when game time stands
    // still.
    s.tw->time().SetTimeScale(0);
    s.Run(5);
    EXPECT_TRUE(s.copy.activeSelf());
    EXPECT_FALSE(s.deadCat.activeSelf());
    s.tw->time().SetTimeScale(1);
    // Frames went by for 5 s without counting. The first step still has its time to run, and 2.1 s
    // is enough to finish it.
    s.Run(2.1);
    EXPECT_TRUE(s.deadCat.activeSelf());
}

TEST(CatchCutsceneTest, AMissingReferenceOrPlayControllerLeavesTheSceneAsItIs) {
    {
        // One missing reference is enough to refuse the whole sequence. Nothing is hidden or shown
        // halfway, and a warning is the only trace. The braces end this scene before the next one
        // is built, as GameManager::instance is shared through the class.
        CutsceneScene s;
        s.cutscene->DeadCat = nullptr;
        s.cutsceneObject.SetActive(true);
        EXPECT_TRUE(s.liveEnemy.activeSelf());
        EXPECT_TRUE(s.player.activeSelf());
        EXPECT_FALSE(s.copy.activeSelf());
        EXPECT_FALSE(s.tw.Warnings().empty());
    }
    {
        CutsceneScene s;
        s.manager->gameObject().SetActive(false);
        s.tw->Destroy(&s.manager->gameObject());
        s.tw.Frame();
        // Makes sure the play controller is really gone; otherwise the activation below would test
        // an ordinary run.
        ASSERT_FALSE(GameManager::instance);
        s.cutsceneObject.SetActive(true);
        EXPECT_TRUE(s.player.activeSelf());
        EXPECT_FALSE(s.tw.Warnings().empty());
    }
}

} // namespace
} // namespace zorvik
