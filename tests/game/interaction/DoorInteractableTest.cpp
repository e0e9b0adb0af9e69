// Doors: clips and their timing, the blocking switch, locks, open-only and escape doors, the
// enemy's use, and doors missing some of their parts.
#include "game/interaction/DoorInteractable.h"

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/RegisterInteractionTypes.h"
#include "support/TestPaths.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

namespace zorvik {
namespace {

using engine::testing::TestWorld;

// The door takes these names as sound fields and the audio system is asked about the same strings,
// so a test compares like with like. A door from MakeBareDoor has none of them set, which is what
// the silent cases rely on.
constexpr const char* kOpenSound = "DoorCreak.wav";
constexpr const char* kCloseSound = "DoorShut.wav";
constexpr const char* kLockedSound = "DoorRattle.wav";

// Clip files such as "DoorOpen.json" are named relative to this directory, so a world made without
// these options would have no clips to time.
engine::WorldOptions DoorContent() {
    engine::WorldOptions options;
    options.contentDirectory = engine::testing::TestsDirectory() / "game/interaction/content";
    return options;
}

// A door with every part on its own object: clip player (open 0.6 s, close 0.5 s, locked 0.3 s,
// snap-open 0.1 s), audio source, solid collider and navigation obstacle.
struct DoorRig {
    // Plain pointers into the world that created the door. The rig frees nothing, so it must not
    // be used after its TestWorld is gone.
    engine::GameObject* object = nullptr;
    engine::Animation* clips = nullptr;
    engine::AudioSource* audio = nullptr;
    engine::BoxCollider* solid = nullptr;
    engine::NavMeshObstacle* obstacle = nullptr;
    DoorInteractable* door = nullptr;
};

// A door with its parts (clip player with every clip, audio source, solid collider, navigation
// obstacle) and nothing else set but what `configure` sets.
DoorRig MakeBareDoor(TestWorld& w, const std::function<void(DoorInteractable&)>& configure = {}) {
    DoorRig rig;
    // Created inactive because an active object starts a component as soon as it is added. The
    // door would then look for its parts and read its fields before the lines below have set them.
    rig.object = &w.Create("door", nullptr, /*active=*/false);
    rig.clips = rig.object->AddComponent<engine::Animation>();
    // The files carry an extension, but the door and the player ask for a clip without it:
    // "DoorOpen.json" is played as "DoorOpen".
    rig.clips->clips = {"DoorOpen.json", "DoorClose.json", "DoorLocked.json", "DoorSnapOpen.json"};
    // Nothing may play unasked, since the tests read IsPlaying as proof of what the door itself
    // started.
    rig.clips->playAutomatically = false;
    rig.audio = rig.object->AddComponent<engine::AudioSource>();
    rig.audio->playOnAwake = false;
    rig.solid = rig.object->AddComponent<engine::BoxCollider>();
    rig.obstacle = rig.object->AddComponent<engine::NavMeshObstacle>();
    rig.door = rig.object->AddComponent<DoorInteractable>();
    // An empty std::function throws when called, hence the check. The fields are set while the
    // object is still inactive, so activation sees their final values.
    if (configure) configure(*rig.door);
    rig.object->SetActive(true);
    // One frame passes before the rig is handed out, so the frame counts in the tests begin at the
    // first use and not at the door's creation.
    w.Frame();
    return rig;
}

// The door as the house sets it up: its clip and sound names, then whatever `configure` sets,
// before it is created, as a scene file would.
DoorRig MakeDoor(TestWorld& w, const std::function<void(DoorInteractable&)>& configure = {}) {
    // Capturing by reference is fine here because MakeBareDoor calls the lambda before it returns
    // and does not keep it. The caller's `configure` comes last so that it can override the
    // house's values, as the test that clears the locked clip does. The open clip is left at the
    // door's default, "DoorOpen".
    return MakeBareDoor(w, [&](DoorInteractable& d) {
        d.closeClipName = "DoorClose";
        d.lockedClipName = "DoorLocked";
        d.openSound = kOpenSound;
        d.closeSound = kCloseSound;
        d.lockedSound = kLockedSound;
        if (configure) configure(d);
    });
}

// The controller is not handed to the door; being in the same world is enough for a locked door to
// consult it. The flags are written after the frame so that the start step cannot come after them.
GameManager& MakeGameManager(TestWorld& w, bool hasKey, bool hasRemote) {
    GameManager* gm = w.Create("GameManager").AddComponent<GameManager>();
    w.Frame(); // its start step resets the panels and the time scale
    gm->hasKey = hasKey;
    gm->hasRemote = hasRemote;
    return *gm;
}

// Checks the two parts as a pair, so it also fails when one has switched and the other has not. A
// test that wants them to differ has to look at each part itself.
void ExpectBlocking(const DoorRig& rig, bool blocking) {
    EXPECT_EQ(rig.solid->enabled(), blocking) << "solid collider";
    EXPECT_EQ(rig.obstacle->enabled(), blocking) << "navigation obstacle";
}

// Asks about the whole world and not one door, so cases that must not hear each other use separate
// worlds. The tests run a frame between the use and this question.
bool SoundPlaying(TestWorld& w, const char* path) { return engine::AudioSystem::Of(w.world()).IsClipPlaying(path); }

TEST(DoorInteractableTest, FindsItsPartsOnTheDoorOrItsChildrenIncludingInactiveOnes) {
    TestWorld w(DoorContent());
    engine::GameObject& root = w.Create("door", nullptr, /*active=*/false);
    engine::GameObject& leaf = w.Create("Leaf", &root);
    // The leaf stays inactive even after the root is activated, so a search that skipped inactive
    // children would miss the clip player, audio source, collider and obstacle at once.
    leaf.SetActive(false);
    engine::GameObject& frame = w.Create("Frame", &root);
    auto* animation = leaf.AddComponent<engine::Animation>();
    animation->playAutomatically = false;
    auto* audio = leaf.AddComponent<engine::AudioSource>();
    auto* trigger = frame.AddComponent<engine::BoxCollider>();
    trigger->isTrigger = true;
    auto* solid = leaf.AddComponent<engine::BoxCollider>();
    auto* obstacle = leaf.AddComponent<engine::NavMeshObstacle>();
    auto* door = root.AddComponent<DoorInteractable>();
    // Activation alone triggers the search: the checks below run without a frame in between.
    root.SetActive(true);

    EXPECT_EQ(door->doorAnimation.Get(), animation);
    EXPECT_EQ(door->audioSource.Get(), audio);
    EXPECT_EQ(door->navMeshObstacle.Get(), obstacle);
    EXPECT_EQ(door->solidDoorCollider.Get(), solid) << "a trigger is never the solid collider";
    EXPECT_TRUE(solid->enabled());
    EXPECT_TRUE(obstacle->enabled());
    EXPECT_TRUE(trigger->enabled());
}

TEST(DoorInteractableTest, KeepsTheSceneReferencesAndStartsInTheBlockingOfItsState) {
    TestWorld w(DoorContent());
    engine::GameObject& root = w.Create("door", nullptr, /*active=*/false);
    // A decoy. It sits on the door itself, where a search would find it, so the check on `chosen`
    // fails if the search replaces a reference the scene has already set.
    root.AddComponent<engine::BoxCollider>();
    engine::GameObject& other = w.Create("Panel", &root);
    auto* chosen = other.AddComponent<engine::BoxCollider>();
    auto* obstacle = root.AddComponent<engine::NavMeshObstacle>();
    auto* door = root.AddComponent<DoorInteractable>();
    door->solidDoorCollider = chosen;
    // Set before activation, so the door has to apply the open state on starting. No clip is
    // played and no frame runs before the blocking is checked.
    door->isOpen = true;
    root.SetActive(true);

    EXPECT_EQ(door->solidDoorCollider.Get(), chosen);
    EXPECT_FALSE(chosen->enabled()) << "an open door does not block";
    EXPECT_FALSE(obstacle->enabled());
}

// Left at its defaults: a closed door that blocks and opens on use, even with no play controller
// to ask for a key, with the "DoorOpen" clip and no sound; once open it stops blocking; without a
// close clip of its own it stays open, and given one it closes (silently) like any two-way door.
TEST(DoorInteractableTest, ADoorLeftAtItsDefaultsIsAPlainClosedDoorThatOpensSilently) {
    TestWorld w(DoorContent());
    DoorRig rig = MakeBareDoor(w);
    DoorInteractable& door = *rig.door;
    const engine::AudioSystem& audio = engine::AudioSystem::Of(w.world());

    EXPECT_FALSE(door.isOpen);
    EXPECT_FALSE(door.IsAnimating());
    ExpectBlocking(rig, true);

    door.Interact(nullptr);
    EXPECT_TRUE(door.isOpen) << "not locked: no play controller is needed";
    EXPECT_TRUE(rig.clips->IsPlaying("DoorOpen"));
    w.Frame();
    EXPECT_TRUE(audio.Voices().empty()) << "it makes no sound";
    // The limit of 100 frames, 2 s at 0.02 s each, keeps a door that stays busy from hanging the
    // test. The wait ends quietly at the limit, so the next line checks the state again.
    w.FramesUntil([&] { return !door.IsAnimating(); }, 100);
    EXPECT_FALSE(door.IsAnimating());
    ExpectBlocking(rig, false);

    door.Interact(nullptr);
    // 40 frames are 0.8 s, longer than the longest clip (0.6 s), so a close that had wrongly begun
    // would have finished by now.
    w.Frames(40);
    EXPECT_TRUE(door.isOpen) << "no close clip: it stays open";
    EXPECT_FALSE(rig.clips->IsPlaying("DoorClose"));
    ExpectBlocking(rig, false);

    // Changed on a live door: the name is read at each use, not copied when the door starts.
    door.closeClipName = "DoorClose";
    door.Interact(nullptr);
    EXPECT_FALSE(door.isOpen) << "not an open-only door";
    EXPECT_TRUE(rig.clips->IsPlaying("DoorClose"));
    ExpectBlocking(rig, true);
    w.Frame();
    EXPECT_TRUE(audio.Voices().empty()) << "it closes without a sound";
    EXPECT_TRUE(w.Warnings().empty());
}

// Locked and nothing more: it asks for neither key nor remote, so it opens for the player, and it
// is no escape door; asked for a key the player lacks, it refuses with no clip and no sound.
TEST(DoorInteractableTest, ALockedDoorAtItsDefaultsNeedsNothingAndRefusesSilently) {
    TestWorld w(DoorContent());
    GameManager& gm = MakeGameManager(w, /*hasKey=*/false, /*hasRemote=*/false);
    // Assigned after the controller's start step, so nothing hides the panel for us and it has to
    // be created inactive.
    gm.CompletePanel = &w.Create("Complete Panel", nullptr, /*active=*/false);
    // A controller must exist for this door to open. The same lock without one refuses, as
    // ALockedDoorRefusesWithoutAPlayController shows.
    DoorRig locked = MakeBareDoor(w, [](DoorInteractable& d) { d.isLocked = true; });
    locked.door->Interact(nullptr);
    EXPECT_TRUE(locked.door->isOpen) << "neither a key nor a remote is asked for";
    EXPECT_FALSE(locked.door->isLocked);
    EXPECT_FALSE(gm.CompletePanel->activeSelf()) << "not an escape door";

    DoorRig keyed = MakeBareDoor(w, [](DoorInteractable& d) {
        d.isLocked = true;
        d.requiresKey = true;
    });
    keyed.door->Interact(nullptr);
    w.Frame();
    EXPECT_FALSE(keyed.door->isOpen);
    EXPECT_TRUE(keyed.door->isLocked);
    EXPECT_FALSE(keyed.clips->IsPlaying("DoorLocked")) << "no refusal clip unless one is named";
    EXPECT_TRUE(engine::AudioSystem::Of(w.world()).Voices().empty()) << "no refusal sound unless one is given";
    ExpectBlocking(keyed, true);
}

TEST(DoorInteractableTest, OpensAndClosesWithItsClipsIgnoringUseWhileAClipRuns) {
    TestWorld w(DoorContent());
    DoorRig rig = MakeDoor(w);
    ExpectBlocking(rig, true);

    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->isOpen);
    EXPECT_TRUE(rig.door->IsAnimating());
    EXPECT_TRUE(rig.clips->IsPlaying("DoorOpen"));
    w.Frame();
    EXPECT_TRUE(SoundPlaying(w, kOpenSound));

    // The door already counts as open, so if this use were not ignored it would start closing.
    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->isOpen) << "use during the opening clip is ignored";
    EXPECT_TRUE(rig.clips->IsPlaying("DoorOpen"));

    w.Frames(27); // 0.56 s into the 0.6 s clip
    EXPECT_TRUE(rig.door->IsAnimating());
    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->isOpen);
    // One frame, then 27, then 3 make 31 frames of 0.02 s, just past the 0.6 s clip. The previous
    // check at frame 28 and this one bracket the moment the door becomes idle.
    w.Frames(3); // 0.62 s
    EXPECT_FALSE(rig.door->IsAnimating()) << "idle once the clip's length has passed";
    ExpectBlocking(rig, false);

    rig.door->Interact(nullptr);
    EXPECT_FALSE(rig.door->isOpen);
    ExpectBlocking(rig, true); // a closing door blocks from its first moment
    EXPECT_TRUE(rig.clips->IsPlaying("DoorClose"));
    w.Frame();
    EXPECT_TRUE(SoundPlaying(w, kCloseSound));
    w.Frames(22); // 0.46 s into the 0.5 s clip
    rig.door->Interact(nullptr);
    EXPECT_FALSE(rig.door->isOpen) << "use during the closing clip is ignored";
    // 1 + 22 + 3 = 26 frames, or 0.52 s, just past the 0.5 s closing clip.
    w.Frames(3);
    EXPECT_FALSE(rig.door->IsAnimating());
    ExpectBlocking(rig, true);

    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->isOpen) << "and opens again";
    EXPECT_TRUE(w.Warnings().empty());
}

TEST(DoorInteractableTest, StopsBlockingPartWayIntoTheOpening) {
    // The switch comes 0.15 s in, or at the clip's end if that is sooner; a missing clip counts
    // as 0.2 s long, so it switches at 0.15 s and gives no running state.
    struct Case {
        // The frame numbers count from the use at 0.02 s each. For "DoorOpen" frame 7 is 0.14 s
        // and frame 8 is 0.16 s, either side of 0.15 s. For the 0.1 s snap clip frame 4 is 0.08 s
        // and frame 6 is 0.12 s; frame 5 falls exactly on the clip's end, where rounding could
        // decide, so it is not checked.
        const char* openClip;
        int lastBlockedFrame;
        int firstClearFrame;
        bool animates;
    };
    for (Case c : {Case{"DoorOpen", 7, 8, true}, Case{"DoorSnapOpen", 4, 6, true}, Case{"DoorMissing", 7, 8, false}}) {
        SCOPED_TRACE(c.openClip);
        TestWorld w(DoorContent());
        DoorRig rig = MakeDoor(w, [&](DoorInteractable& d) { d.openClipName = c.openClip; });
        rig.door->Interact(nullptr);
        EXPECT_TRUE(rig.door->isOpen);
        EXPECT_EQ(rig.door->IsAnimating(), c.animates);
        w.Frame();
        EXPECT_TRUE(SoundPlaying(w, kOpenSound)) << "the sound plays with or without the clip";
        // One frame has already run for the sound check, hence the minus one.
        w.Frames(c.lastBlockedFrame - 1);
        ExpectBlocking(rig, true);
        w.Frames(c.firstClearFrame - c.lastBlockedFrame);
        ExpectBlocking(rig, false);
    }
}

TEST(DoorInteractableTest, TimesMissingClipsAtTheFallbackLength) {
    TestWorld w(DoorContent());
    DoorRig rig = MakeDoor(w);
    EXPECT_FLOAT_EQ(rig.door->GetClipLengthSafe("DoorOpen"), 0.6f);
    EXPECT_FLOAT_EQ(rig.door->GetClipLengthSafe("DoorMissing"), DoorInteractable::kFallbackClipLength);
    // An empty name is timed like a missing clip. The number is spelled out here, so changing
    // kFallbackClipLength fails this line even though the one above still passes.
    EXPECT_FLOAT_EQ(rig.door->GetClipLengthSafe(""), 0.2f);
    EXPECT_TRUE(rig.door->HasClip("DoorClose"));
    EXPECT_FALSE(rig.door->HasClip("DoorMissing"));
    EXPECT_TRUE(w.Warnings().empty()) << "asking about a missing clip is silent";

    // A clip that does not exist leaves the door idle. The fallback length is for timing the
    // blocking switch and does not hold off the next use.
    rig.door->StartClip("DoorMissing");
    EXPECT_FALSE(rig.door->IsAnimating());
}

TEST(DoorInteractableTest, AClosingRightAfterAnOpeningWithoutAClipStaysBlocked) {
    // Without an open clip nothing holds off the next use; the opening's pending switch must not
    // clear the door that has closed again in the meantime.
    for (const char* closeClip : {"DoorClose", "DoorMissing"}) {
        SCOPED_TRACE(closeClip);
        TestWorld w(DoorContent());
        DoorRig rig = MakeDoor(w, [&](DoorInteractable& d) {
            d.openClipName = "DoorMissing";
            d.closeClipName = closeClip;
        });
        rig.door->Interact(nullptr);
        w.Frames(2);
        rig.door->Interact(nullptr);
        EXPECT_FALSE(rig.door->isOpen);
        // 2 + 8 = 10 frames put this at 0.20 s after the opening and 0.16 s after the closing, so
        // a switch left pending from the opening would have fired by now.
        w.Frames(8); // past the opening's 0.15 s switch, inside the closing clip
        ExpectBlocking(rig, true);
        w.Frames(40);
        ExpectBlocking(rig, true);
    }
}

TEST(DoorInteractableTest, LockedDoorsOpenOnlyWithWhatTheyRequire) {
    struct Case {
        bool requiresKey, requiresRemote, hasKey, hasRemote, opens;
    };
    // When both are required, either one is enough: {true, true, true, false, true} opens with the
    // key alone. When one is required the other does not stand in for it, so a key door refuses a
    // player who has just the remote.
    const Case cases[] = {
        {true, false, false, false, false}, {true, false, true, false, true}, {true, false, false, true, false},
        {false, true, false, false, false}, {false, true, false, true, true}, {false, true, true, false, false},
        {true, true, false, false, false},  {true, true, true, false, true},  {true, true, false, true, true},
        {false, false, false, false, true}, // neither required: the first use unlocks and opens
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.requiresKey << " remote " << c.requiresRemote << " has "
                                          << c.hasKey << c.hasRemote);
        // A fresh world for each row, so that no clip, sound or controller from the previous row
        // can answer for this one.
        TestWorld w(DoorContent());
        GameManager& gm = MakeGameManager(w, c.hasKey, c.hasRemote);
        DoorRig rig = MakeDoor(w, [&](DoorInteractable& d) {
            d.isLocked = true;
            d.requiresKey = c.requiresKey;
            d.requiresRemote = c.requiresRemote;
        });
        rig.door->Interact(nullptr);
        EXPECT_EQ(rig.door->isOpen, c.opens);
        EXPECT_EQ(rig.door->isLocked, !c.opens);
        EXPECT_EQ(rig.clips->IsPlaying("DoorLocked"), !c.opens);
        EXPECT_EQ(rig.clips->IsPlaying("DoorOpen"), c.opens);
        w.Frame();
        EXPECT_EQ(SoundPlaying(w, kLockedSound), !c.opens);
        EXPECT_EQ(gm.hasKey, c.hasKey) << "the key is not used up";
        EXPECT_EQ(gm.hasRemote, c.hasRemote);
    }
}

TEST(DoorInteractableTest, ALockedDoorRefusesWithoutAPlayController) {
    TestWorld w(DoorContent());
    // Neither a key nor a remote is required, so the refusal can come only from there being no
    // controller to ask.
    DoorRig rig = MakeDoor(w, [](DoorInteractable& d) { d.isLocked = true; });
    rig.door->Interact(nullptr);
    EXPECT_FALSE(rig.door->isOpen);
    EXPECT_TRUE(rig.door->isLocked);
    EXPECT_TRUE(rig.clips->IsPlaying("DoorLocked"));
    ExpectBlocking(rig, true);
}

TEST(DoorInteractableTest, ALockedRefusalRunsItsClipAndThenTheDoorOpensOnceUnlocked) {
    TestWorld w(DoorContent());
    GameManager& gm = MakeGameManager(w, false, false);
    DoorRig rig = MakeDoor(w, [](DoorInteractable& d) {
        d.isLocked = true;
        d.requiresKey = true;
    });
    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->IsAnimating()) << "the 0.3 s locked clip runs";
    // The key arrives while the refusal is still playing, so the next use is turned away by the
    // running clip and not by the lock.
    gm.hasKey = true;
    rig.door->Interact(nullptr);
    EXPECT_FALSE(rig.door->isOpen) << "ignored while the locked clip runs";
    // 16 frames are 0.32 s, just past the 0.3 s locked clip. The use that follows both unlocks and
    // opens the door.
    w.Frames(16);
    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->isOpen);
    EXPECT_FALSE(rig.door->isLocked);
}

TEST(DoorInteractableTest, ALockedDoorWithoutALockedClipStillPlaysItsSound) {
    TestWorld w(DoorContent());
    DoorRig rig = MakeDoor(w, [](DoorInteractable& d) {
        d.isLocked = true;
        d.lockedClipName.clear();
    });
    rig.door->Interact(nullptr);
    EXPECT_FALSE(rig.door->IsAnimating());
    w.Frame();
    EXPECT_TRUE(SoundPlaying(w, kLockedSound));
}

TEST(DoorInteractableTest, OpenOnlyDoorsAndDoorsWithoutACloseClipStayOpen) {
    struct Case {
        const char* label;
        bool openOnly;
        const char* closeClip;
    };
    // The first row has a usable close clip, so only the open-only flag can hold it open. The
    // second row is a two-way door whose close clip name is empty.
    for (Case c : {Case{"open-only door", true, "DoorClose"}, Case{"no close clip", false, ""}}) {
        SCOPED_TRACE(c.label);
        TestWorld w(DoorContent());
        DoorRig rig = MakeDoor(w, [&](DoorInteractable& d) {
            d.openOnlyDoor = c.openOnly;
            d.closeClipName = c.closeClip;
        });
        rig.door->Interact(nullptr);
        w.Frames(40);
        rig.door->Interact(nullptr);
        EXPECT_TRUE(rig.door->isOpen);
        EXPECT_FALSE(rig.door->IsAnimating());
        EXPECT_FALSE(rig.clips->isPlaying());
        ExpectBlocking(rig, false);
    }
}

TEST(DoorInteractableTest, AnEscapeDoorEndsTheLevelWhileItsClipStillPlays) {
    struct Case {
        const char* label;
        bool byEnemy;
    };
    for (Case c : {Case{"player", false}, Case{"enemy", true}}) {
        SCOPED_TRACE(c.label);
        TestWorld w(DoorContent());
        engine::GameObject& panel = w.Create("CompletePanel");
        GameManager* gm = w.Create("GameManager").AddComponent<GameManager>();
        // Assigned before the frame, so the controller's start step hides the panel. The assertion
        // below makes sure of that; otherwise a panel that was visible all along would pass for
        // one the door had shown.
        gm->CompletePanel = &panel;
        w.Frame();
        ASSERT_FALSE(panel.activeSelf());
        DoorRig rig = MakeDoor(w, [](DoorInteractable& d) { d.isEscapeDoor = true; });

        if (c.byEnemy) rig.door->OpenByHexmora();
        else rig.door->Interact(nullptr);
        EXPECT_TRUE(rig.door->isOpen);
        EXPECT_TRUE(panel.activeSelf()) << "complete panel shown";
        EXPECT_EQ(w->time().timeScale(), 0.0f);
        // At normal speed 60 frames would be 1.2 s, twice the length of the opening clip. The clip
        // is still running because the time scale is 0.
        w.Frames(60);
        EXPECT_TRUE(rig.door->IsAnimating()) << "stopped time holds the opening clip";
        EXPECT_TRUE(rig.clips->IsPlaying("DoorOpen"));
    }
}

TEST(DoorInteractableTest, AnEscapeDoorWithoutAPlayControllerJustOpens) {
    TestWorld w(DoorContent());
    DoorRig rig = MakeDoor(w, [](DoorInteractable& d) { d.isEscapeDoor = true; });
    rig.door->Interact(nullptr);
    EXPECT_TRUE(rig.door->isOpen);
    EXPECT_EQ(w->time().timeScale(), 1.0f);
}

TEST(DoorInteractableTest, TheEnemyOpensOnlyClosedUnlockedIdleDoors) {
    struct Case {
        const char* label;
        std::function<void(DoorRig&)> prepare;
        bool opens;
    };
    // The locked row asks for neither key nor remote. A player with a controller present could
    // open such a door, but the enemy's use does not unlock anything.
    const Case cases[] = {
        {"closed and idle", [](DoorRig&) {}, true},
        {"locked", [](DoorRig& r) { r.door->isLocked = true; }, false},
        {"running a clip", [](DoorRig& r) { r.door->StartClip("DoorLocked"); }, false},
        {"already open", [](DoorRig& r) { r.door->isOpen = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestWorld w(DoorContent());
        DoorRig rig = MakeDoor(w);
        c.prepare(rig);
        // Taken before the call because the last row starts out open: it must stay open, yet play
        // no opening clip.
        const bool wasOpen = rig.door->isOpen;
        rig.door->OpenByHexmora();
        EXPECT_EQ(rig.clips->IsPlaying("DoorOpen"), c.opens);
        EXPECT_EQ(rig.door->isOpen, c.opens || wasOpen);
    }
}

TEST(DoorInteractableTest, LeavesTheBlockingAloneWhenNotAskedToControlIt) {
    TestWorld w(DoorContent());
    DoorRig rig = MakeDoor(w, [](DoorInteractable& d) { d.autoControlBlocking = false; });
    // The collider is now off and the obstacle on, so interference shows in either direction: an
    // opening that touched them would clear the obstacle, and a closing would switch the collider
    // back on.
    rig.solid->SetEnabled(false);
    rig.door->Interact(nullptr);
    w.Frames(40);
    EXPECT_FALSE(rig.solid->enabled());
    EXPECT_TRUE(rig.obstacle->enabled());
    rig.door->Interact(nullptr);
    w.Frames(40);
    EXPECT_FALSE(rig.solid->enabled());
    EXPECT_TRUE(rig.obstacle->enabled());
}

TEST(DoorInteractableTest, ADoorWithoutAClipPlayerIsInert) {
    TestWorld w(DoorContent());
    // Created active, so the door starts while it is being added, and the warning is there to
    // check before any frame has run.
    engine::GameObject& root = w.Create("bare door");
    auto* solid = root.AddComponent<engine::BoxCollider>();
    auto* door = root.AddComponent<DoorInteractable>();
    EXPECT_FALSE(w.Warnings().empty()) << "the missing clip player is reported";
    door->closeClipName = "DoorClose";
    door->Interact(nullptr);
    door->OpenByHexmora();
    door->OpenDoor();
    EXPECT_FALSE(door->isOpen);
    // Forced open by hand, since without a clip player the door cannot be opened. CloseDoor then
    // has something to close and must still leave it alone.
    door->isOpen = true;
    door->CloseDoor();
    EXPECT_TRUE(door->isOpen);
    door->PlayLockedFeedback();
    door->StartClip("DoorOpen");
    EXPECT_FALSE(door->IsAnimating());
    // 0.4 s, well past the 0.15 s after which an opening would have cleared the collider.
    w.Frames(20);
    EXPECT_TRUE(solid->enabled());
}

TEST(DoorInteractableTest, ADoorWithOnlyAClipPlayerOpensAndClosesWithoutSoundOrBlocking) {
    TestWorld w(DoorContent());
    engine::GameObject& root = w.Create("plain door", nullptr, /*active=*/false);
    auto* animation = root.AddComponent<engine::Animation>();
    animation->clips = {"DoorOpen.json", "DoorClose.json"};
    animation->playAutomatically = false;
    auto* door = root.AddComponent<DoorInteractable>();
    door->closeClipName = "DoorClose";
    // The sound is named but there is no audio source to play it. Both this opening and the direct
    // PlayClip call below must pass without a warning.
    door->openSound = kOpenSound;
    root.SetActive(true);
    w.Frame();
    door->Interact(nullptr);
    w.Frames(40);
    EXPECT_TRUE(door->isOpen);
    door->Interact(nullptr);
    w.Frames(40);
    EXPECT_FALSE(door->isOpen);
    door->PlayClip(kOpenSound);
    EXPECT_TRUE(w.Warnings().empty());
}

engine::GameObject& AddBox(TestWorld& w, const char* name, engine::Vec3 position, engine::Vec3 size) {
    engine::GameObject& o = w.Create(name);
    o.transform().SetPosition(position);
    o.AddComponent<engine::BoxCollider>()->size = size;
    return o;
}

TEST(DoorInteractableTest, AClosedDoorCutsThePathThroughItsDoorwayAndAnOpenOneDoesNot) {
    TestWorld w(DoorContent());
    // A floor split by a wall along x = 0 with a 2 m doorway at z = 0, the door standing in it.
    AddBox(w, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    // Centred at z = -5.5 and 9 long, this wall runs from -10 to -1, and its twin from 1 to 10,
    // which leaves the 2 m gap between them.
    AddBox(w, "WallSouth", {0, 1.5f, -5.5f}, {1, 3, 9});
    AddBox(w, "WallNorth", {0, 1.5f, 5.5f}, {1, 3, 9});
    DoorRig rig = MakeDoor(w);
    // MakeDoor builds the door at its default place and size, so it is fitted into the gap
    // afterwards. Half of its 2.2 m height is 1.1, which stands it on the floor's top at y = 0,
    // and its 2 m along z fill the doorway.
    rig.object->transform().SetPosition({0, 1.1f, 0});
    rig.solid->size = {0.2f, 2.2f, 2};
    rig.obstacle->size = {0.2f, 2.2f, 2};
    w.Frames(2);
    engine::NavigationWorld& nav = engine::NavigationWorld::Of(w.world());
    ASSERT_TRUE(nav.hasMesh());
    auto across = [&] { return nav.CalculatePath({-5, 0, 0}, {5, 0, 0}); };
    EXPECT_EQ(across().status, engine::NavMeshPathStatus::Partial) << "closed: no way through";

    rig.door->Interact(nullptr);
    w.Frames(40);
    engine::NavMeshPath open = across();
    ASSERT_EQ(open.status, engine::NavMeshPathStatus::Complete);
    // The gap spans z from -1 to 1, so a corner outside that range would mean the path had found
    // another way round.
    for (engine::Vec3 c : open.corners) EXPECT_LT(std::abs(c.z), 1.0f) << "through the doorway";

    rig.door->Interact(nullptr);
    // Two frames are 0.04 s, early in the 0.5 s closing clip: the path is cut while the door is
    // still moving.
    w.Frames(2);
    EXPECT_EQ(across().status, engine::NavMeshPathStatus::Partial) << "closing blocks again at once";
}

TEST(DoorInteractableTest, SceneFilesAndButtonsReachItsFieldsAndOperations) {
    RegisterInteractionTypes();
    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find("DoorInteractable");
    ASSERT_NE(info, nullptr);
    // Scene files find these by their text, so renaming a member without keeping its registered
    // name breaks them with no compile error. The same holds for the operations below, which are
    // looked up by name.
    for (const char* field :
         {"doorAnimation", "openClipName", "closeClipName", "lockedClipName", "openOnlyDoor", "isOpen", "isLocked",
          "requiresKey", "requiresRemote", "isEscapeDoor", "solidDoorCollider", "navMeshObstacle",
          "autoControlBlocking", "audioSource", "openSound", "closeSound", "lockedSound"})
        EXPECT_NE(info->FindField(field), nullptr) << field;
    for (const char* operation :
         {"Interact", "OpenByHexmora", "OpenDoor", "CloseDoor", "PlayLockedFeedback", "DisableBlockingForOpen",
          "EnableBlockingForClose", "ApplyBlockingStateInstant", "StartClip", "PlayClip"})
        EXPECT_NE(info->FindOperation(operation), nullptr) << operation;

    TestWorld w(DoorContent());
    DoorRig rig = MakeDoor(w);
    std::string error;
    // Runs the operation through the registry, not as a direct call, to show that the registered
    // entry reaches the real method. A failure puts its reason in `error`.
    ASSERT_TRUE(info->FindOperation("Interact")->call(info->fromComponent(rig.door), nullptr, error)) << error;
    EXPECT_TRUE(rig.door->isOpen) << "a button's Interact opens the door";
}

} // namespace
} // namespace zorvik
