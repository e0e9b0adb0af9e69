// What the play interface tells a new player: the goal as it follows what is held, what the key
// and the remote open, why a locked door refuses, and the first night's hints, once per profile.
#include "game/gameplay/PlayGuide.h"

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/DoorInteractable.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zorvik {
namespace {

using engine::testing::TestWorld;

// A house in miniature: a play controller, a bedroom door behind the key, a lift room door behind
// the remote, an escape door either opens, and the guide with its four texts.
struct GuideScene {
    TestWorld tw;
    GameManager* gm = nullptr;
    DoorInteractable* bedroom = nullptr;
    DoorInteractable* liftRoom = nullptr;
    DoorInteractable* exit = nullptr;
    PlayGuide* guide = nullptr;
    engine::Text* goal = nullptr;
    engine::Text* items = nullptr;
    engine::Text* toast = nullptr;
    engine::Text* hint = nullptr;

    // `stored` runs before the guide exists, so a test can fill the settings store as an earlier
    // night would have left it. The default is an empty function, which tests false and is
    // skipped.
    explicit GuideScene(const std::function<void(engine::SettingsStore&)>& stored = {}) {
        if (stored) stored(tw->settings());
        gm = tw.Create("Game Manager").AddComponent<GameManager>();
        bedroom = Door("Bedroom Two Door", "the second bedroom", true, false);
        liftRoom = Door("Lift Room Door", "the lift room", false, true);
        exit = Door("Escape Door", "the front door", true, true);
        exit->isEscapeDoor = true;
        // The HUD starts inactive and is switched on only after the guide has all four texts, so
        // the guide never becomes active half wired.
        engine::GameObject& hud = tw.Create("Play HUD", nullptr, false);
        goal = Label(hud, "Goal");
        items = Label(hud, "Items");
        toast = Label(hud, "Toast");
        hint = Label(hud, "Hint");
        guide = hud.AddComponent<PlayGuide>();
        guide->goalText = goal;
        guide->itemsText = items;
        guide->toastText = toast;
        guide->hintText = hint;
        hud.SetActive(true);
        // One frame lets the guide settle before a test looks at it, which is why tests can check
        // the starting state straight after construction.
        tw.Frame();
    }

    // Builds a locked door. With both `key` and `remote` true, as for the escape door, either item
    // is enough; with one true, only that item opens it. The object stays inactive until its flags
    // are set.
    DoorInteractable* Door(const char* name, const char* shownAs, bool key, bool remote) {
        engine::GameObject& o = tw.Create(name, nullptr, false);
        o.AddComponent<engine::Animation>();
        auto* door = o.AddComponent<DoorInteractable>();
        door->displayName = shownAs;
        door->isLocked = true;
        door->requiresKey = key;
        door->requiresRemote = remote;
        door->openOnlyDoor = true;
        o.SetActive(true);
        return door;
    }
    engine::Text* Label(engine::GameObject& parent, const char* name) {
        return tw.Create(name, &parent).AddComponent<engine::Text>();
    }
    // Reads the label's own active flag, not its text. A hidden label may still hold an old
    // string, so tests check the text and the visibility separately.
    bool Shown(const engine::Text* text) const { return text->gameObject().activeSelf(); }
    // The cast drops any part frame and the added one makes up for it, so the run outlasts
    // `seconds`: a span of 2.5 frames becomes 2, then 3.
    void Run(double seconds) { tw.Frames(static_cast<int>(seconds / TestWorld::kFrameSeconds) + 1); }
};

TEST(PlayGuideTest, TheGoalAndTheItemsLineFollowWhatIsHeld) {
    struct Case {
        const char* what;
        bool key, remote;
        std::string goal, items;
    };
    const Case cases[] = {
        {"empty-handed", false, false, "Goal: Find the key or the remote, then open the front door", ""},
        {"the key", true, false, "Goal: Open the front door and get out",
         "Key: opens the second bedroom and the front door"},
        {"the remote", false, true, "Goal: Open the front door and get out",
         "Remote: opens the lift room and the front door"},
        {"both", true, true, "Goal: Open the front door and get out",
         "Key: opens the second bedroom and the front door   Remote: opens the lift room and the front door"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case keeps items held in one from leaking into the next.
        GuideScene s;
        // The flags are set directly, without `CollectKey`, so the guide has to pick them up from
        // the manager's state on the next frame.
        s.gm->hasKey = c.key;
        s.gm->hasRemote = c.remote;
        s.tw.Frame();
        EXPECT_EQ(s.goal->text, c.goal);
        EXPECT_TRUE(s.Shown(s.goal)) << "the goal is always there";
        EXPECT_EQ(s.items->text, c.items);
        // An empty items string must also hide its label, as in the empty-handed case.
        EXPECT_EQ(s.Shown(s.items), !c.items.empty());
    }
}

TEST(PlayGuideTest, TheGoalNamesWhatTheExitStillNeedsAndForgetsOpenedDoors) {
    GuideScene s;
    // The door's needs change while the scene runs, so a goal worked out once at the start would
    // fail here.
    s.exit->requiresRemote = false;
    s.tw.Frame();
    EXPECT_EQ(s.goal->text, "Goal: Find the key, then open the front door");
    s.exit->requiresKey = false;
    s.exit->requiresRemote = true;
    s.tw.Frame();
    EXPECT_EQ(s.goal->text, "Goal: Find the remote, then open the front door");

    s.gm->hasKey = true;
    // The exit stopped asking for the key above and the lift room never did, so opening the
    // bedroom leaves the key nothing to open.
    s.bedroom->Interact(nullptr); // opened: the key's line no longer lists it
    s.tw.Frame();
    EXPECT_EQ(s.items->text, "Key: opens no locked door here");
}

TEST(PlayGuideTest, ALockedDoorSaysWhyForAWhile) {
    GuideScene s;
    EXPECT_FALSE(s.Shown(s.toast)) << "no toast before there is news";
    // No frame runs between the try and the check: the toast has to appear within `Interact`
    // itself.
    s.bedroom->Interact(nullptr);
    EXPECT_EQ(s.toast->text, "Locked: needs the key");
    EXPECT_TRUE(s.Shown(s.toast));
    s.liftRoom->Interact(nullptr);
    EXPECT_EQ(s.toast->text, "Needs the remote") << "a new toast replaces the one shown";
    s.exit->Interact(nullptr);
    EXPECT_EQ(s.toast->text, "Locked: needs the key or the remote");
    // All three toasts came without a frame between them, so this one run covers the full time of
    // the last.
    s.Run(s.guide->toastSeconds);
    EXPECT_FALSE(s.Shown(s.toast)) << "gone after its time";

    s.gm->hasKey = true;
    s.bedroom->Interact(nullptr);
    EXPECT_TRUE(s.bedroom->isOpen);
    EXPECT_FALSE(s.Shown(s.toast)) << "a door that opens needs no explaining";
}

TEST(PlayGuideTest, TakingTheKeyToastsWhatItOpensAndHintsAtTheWayOut) {
    GuideScene s;
    s.gm->CollectKey();
    s.tw.Frame();
    EXPECT_EQ(s.toast->text, "Got the key: it opens the second bedroom and the front door");
    EXPECT_EQ(s.hint->text, s.guide->exitsHint);
    // The setting's name is `FirstNightHint_` followed by the hint's id, here `Exits`.
    EXPECT_EQ(s.tw->settings().GetInt("FirstNightHint_Exits"), 1);
}

TEST(PlayGuideTest, EachHintShowsOncePerProfileAndNeverCutsAnotherShort) {
    GuideScene s;
    EXPECT_TRUE(s.guide->ShowHintOnce("Hide", "hide!"));
    // True means the hint was accepted, not that it is on screen: this one is queued behind the
    // first.
    EXPECT_TRUE(s.guide->ShowHintOnce("Noise", "noise!"));
    // Refused while the first showing is still up, so a repeat neither queues again nor restarts
    // it.
    EXPECT_FALSE(s.guide->ShowHintOnce("Hide", "hide!")) << "seen already";
    EXPECT_EQ(s.hint->text, "hide!");
    s.Run(s.guide->hintSeconds);
    EXPECT_EQ(s.hint->text, "noise!") << "the second waited for the first";
    s.Run(s.guide->hintSeconds);
    EXPECT_FALSE(s.Shown(s.hint));
    EXPECT_EQ(s.tw->settings().GetInt("FirstNightHint_Hide"), 1);
    EXPECT_EQ(s.tw->settings().GetInt("FirstNightHint_Noise"), 1);

    // The next night of the same profile (same store) shows neither again.
    GuideScene next([](engine::SettingsStore& store) {
        // The values are written by hand, under the same names the first scene was just seen to
        // save.
        store.SetInt("FirstNightHint_Hide", 1);
        store.SetInt("FirstNightHint_Noise", 1);
    });
    EXPECT_FALSE(next.guide->ShowHintOnce("Hide", "hide!"));
    EXPECT_FALSE(next.guide->ShowHintOnce("Noise", "noise!"));
    EXPECT_FALSE(next.Shown(next.hint));
}

TEST(PlayGuideTest, AHintWaitsWhilePlayIsHeldAndCountsAsSeenOnlyOnceShown) {
    GuideScene s;
    s.tw->time().SetTimeScale(0); // the pause panel
    // Accepted although time stands still; the hint is kept until play resumes.
    EXPECT_TRUE(s.guide->ShowHintOnce("Noise", "noise!"));
    s.tw.Frame();
    EXPECT_FALSE(s.Shown(s.hint)) << "nothing over a panel";
    // Were it marked when queued, a player who quit from the pause would never get to see it.
    EXPECT_EQ(s.tw->settings().GetInt("FirstNightHint_Noise"), 0) << "not seen yet";
    s.tw->time().SetTimeScale(1);
    s.tw.Frame();
    EXPECT_EQ(s.hint->text, "noise!");
    EXPECT_EQ(s.tw->settings().GetInt("FirstNightHint_Noise"), 1);
}

TEST(PlayGuideTest, WithoutAnEscapeDoorTheGoalIsToSurvive) {
    // `GuideScene` always builds an escape door, so this test sets up its own world, with no door
    // or play controller and only the goal text assigned.
    TestWorld tw;
    engine::GameObject& hud = tw.Create("Play HUD", nullptr, false);
    auto* goal = tw.Create("Goal", &hud).AddComponent<engine::Text>();
    auto* guide = hud.AddComponent<PlayGuide>();
    guide->goalText = goal;
    hud.SetActive(true);
    tw.Frame();
    EXPECT_EQ(goal->text, "Goal: " + guide->fallbackGoal);
}

} // namespace
} // namespace zorvik
