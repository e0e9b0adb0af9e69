// Desktop play: the mouse captured while the game runs and freed while time stands still, Esc
// pausing and resuming, the keys standing in for the action buttons, the fire button driving the
// player's laser gun while held, gamepad buttons reaching the same actions, and nothing at all
// when the scene lacks the controller or the player's scanner.

#include "game/gameplay/DesktopControls.h"

#include "engine/anim/Animation.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "game/GameTypes.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/BedHideArea.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/HideSpot.h"
#include "game/interaction/Item.h"
#include "game/interaction/PlayerDetection.h"
#include "game/objectives/TaskManager.h"
#include "game/objectives/RackSequencePlacer.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::CursorLockMode;
using engine::GameObject;
using engine::KeyCode;
using engine::Rigidbody;
using engine::Vec3;
using engine::testing::TestWorld;

// A play scene built in code: a player root at the origin looking along +z from eye height 1.5
// with its scanner, a controller with the panels and the torch, and the desktop controls.
struct Rig {
    // Declared first because members initialise in declaration order and player is created through
    // it. The pointers below own nothing.
    TestWorld tw;
    GameObject& player = tw.Create("Player");
    Rigidbody* playerRb = nullptr;
    PlayerDetection* pd = nullptr;
    GameObject* eye = nullptr;
    // The manager, the three panels and the torch stay null in a rig built without a manager, and
    // pause is also null when pausePanel is false, so a case must not touch them there.
    GameManager* gm = nullptr;
    GameObject* pause = nullptr;
    GameObject* fail = nullptr;
    GameObject* complete = nullptr;
    GameObject* torch = nullptr;
    DesktopControls* controls = nullptr;

    // What a case set up, for its check.
    Rigidbody* item = nullptr;
    DoorInteractable* door = nullptr;
    RackSequencePlacer* rack = nullptr;
    HideSpot* spot = nullptr;
    BedHideArea* bed = nullptr;

    // The defaults describe a complete scene. A test names just the part it removes with a
    // designated initializer, such as .pausePanel = false.
    struct Options {
        bool manager = true;
        bool linkPlayer = true; // the controller knows the player root
        bool pausePanel = true;
    };

    // Delegates instead of giving the other constructor a default argument: common compilers
    // reject Options{} as a default argument here, because the member defaults of a nested struct
    // are not usable until the enclosing class is complete.
    Rig() : Rig(Options{}) {}
    explicit Rig(Options options) {
        // Fills the type registry that Gun and the field lookups search by name, so it has to run
        // before either is used.
        RegisterGameTypes();
        // A static flag outlives each test's world, so it is cleared here lest an earlier catch
        // leak into this scene.
        GameManager::PlayerCaught = false;
        player.SetTag("Player");
        playerRb = player.AddComponent<Rigidbody>();
        // The rig has no floor. Without gravity and with rotation frozen the body stays at the
        // origin, which keeps the view along +z lined up with the things the cases place there.
        playerRb->useGravity = false;
        playerRb->SetFreezeRotation(true);
        // Centre and radius of 0.3 make the sphere span y from 0 to 0.6, well below the eye at
        // 1.5, so the body is not in the way of the view.
        player.AddComponent<engine::SphereCollider>()->center = {0, 0.3f, 0};
        player.GetComponent<engine::SphereCollider>()->radius = 0.3f;
        eye = &tw.Create("Camera", &player);
        eye->transform().SetLocalPosition({0, 1.5f, 0});
        eye->AddComponent<engine::Camera>();
        GameObject& hand = tw.Create("Hand", eye);
        hand.transform().SetLocalPosition({0.3f, -0.3f, 0.6f});
        pd = player.AddComponent<PlayerDetection>();
        pd->cam = eye->GetComponent<engine::Camera>();
        pd->holdPosition = &hand.transform();
        player.AddComponent<PlayerRootMarker>()->playerDetection = pd;

        if (options.manager) {
            gm = tw.Create("GameManager").AddComponent<GameManager>();
            if (options.linkPlayer) gm->player = &player.transform();
            // The assignment runs right to left, so the manager's field and the rig's pointer get
            // the same object. Without the option both remain null.
            if (options.pausePanel) gm->PausePanel = pause = &tw.Create("PausePanel");
            gm->FailPanel = fail = &tw.Create("FailPanel");
            gm->CompletePanel = complete = &tw.Create("CompletePanel");
            gm->AdPopupPanel = &tw.Create("AdPopupPanel");
            gm->FlashLight = torch = &tw.Create("Torch");
            // Starts dark so that the F cases begin from a known state.
            torch->SetActive(false);
        }
        controls = tw.Create("DesktopControls").AddComponent<DesktopControls>();
        // One frame runs the first update of everything above with its references already set.
        // Tests rely on this: the cursor is expected to be locked as soon as a Rig exists.
        tw.Frame();
    }

    engine::Input& input() { return tw->input(); }
    float timeScale() { return tw->time().timeScale(); }
    CursorLockMode cursor() { return input().cursorLockMode(); }
    // A press and release between two frames, then the frame that reads it.
    void Tap(KeyCode key) {
        input().TapKey(key);
        tw.Frame();
    }

    // A small floating box in front of the eye, `z` along the view.
    Rigidbody* Pickable(float z) {
        // The box is centred at eye height with half a side of 0.25, so the view along +z meets it
        // at z - 0.25; for z = 3 that is 2.75.
        GameObject& o = tw.Create("Cup");
        o.SetTag("Item");
        o.transform().SetPosition({0, 1.5f, z});
        o.AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        o.AddComponent<engine::Outline>()->SetEnabled(false);
        auto* body = o.AddComponent<Rigidbody>();
        // Otherwise the box would drop out of the line of sight during the frames a case runs.
        body->useGravity = false;
        o.AddComponent<Item>();
        return body;
    }
    DoorInteractable* Door(float z) {
        GameObject& o = tw.Create("Door");
        o.transform().SetPosition({0, 1.5f, z});
        o.AddComponent<engine::Animation>();
        // The collider sits on a child while DoorInteractable sits on the parent, so aiming at the
        // door means getting from the panel that was hit up to its owner. At eye height 1.5 the
        // panel covers y from 0.5 to 2.5.
        tw.Create("Panel", &o).AddComponent<engine::BoxCollider>()->size = {1, 2, 0.1f};
        return o.AddComponent<DoorInteractable>();
    }
    // A fatal assertion in a helper returns from the helper only, so the caller has to ask
    // HasFatalFailure before it goes on.
    void Hold() {
        item = Pickable(3);
        // The scanner needs a frame to detect the box before PickItem has something to take.
        tw.Frame();
        pd->PickItem();
        ASSERT_EQ(pd->HeldItem(), item);
    }
    void NearRack() {
        GameObject& o = tw.Create("Rack");
        o.transform().SetPosition({-5, 0, 0});
        rack = o.AddComponent<RackSequencePlacer>();
        GameObject& slot = tw.Create("Slot", &o);
        slot.transform().SetLocalPosition({0, 1, 0});
        rack->slotPoints.emplace_back(&slot.transform());
        // The rack is handed to the scanner directly, so the case does not depend on a trigger or
        // on the rack's distance, here five units to the side.
        pd->SetNearbyRack(rack);
    }
    void NearSpot() {
        GameObject& o = tw.Create("Wardrobe");
        o.transform().SetPosition({10, 0, 10});
        GameObject& hp = tw.Create("HidePoint", &o);
        GameObject& ep = tw.Create("ExitPoint", &o);
        // Local to the wardrobe at (10, 0, 10), so the player would come out at (10, 0, 8).
        ep.transform().SetLocalPosition({0, 0, -2});
        spot = o.AddComponent<HideSpot>();
        spot->hidePoint = &hp.transform();
        spot->exitPoint = &ep.transform();
        pd->SetNearbyHideSpot(spot);
    }
    // A bed's trigger volume around the player.
    void InBed() {
        GameObject& o = tw.Create("Bed");
        o.SetTag("BedHide");
        auto* volume = o.AddComponent<engine::BoxCollider>();
        // Centred on the origin, the volume covers y from -1 to 1 and two units to each side, so
        // it encloses the player's sphere without anything having to move.
        volume->size = {4, 2, 4};
        volume->isTrigger = true;
        GameObject& hp = tw.Create("Under", &o);
        hp.transform().SetLocalPosition({0, -0.5f, 0});
        GameObject& ep = tw.Create("Side", &o);
        ep.transform().SetLocalPosition({3, 0, 0});
        bed = o.AddComponent<BedHideArea>();
        bed->hidePoint = &hp.transform();
        bed->exitPoint = &ep.transform();
        // The overlap is reported by the physics step, so the bed gets two frames to learn that
        // the player is inside before the assertion.
        tw.Frames(2);
        ASSERT_TRUE(bed->IsPlayerInside());
    }
    // The game's laser gun, made by name so these tests need no more of it than the controls do.
    engine::Component* Gun(GameObject& on) {
        // Null when no type of that name is registered; callers assert on the result before they
        // use it.
        const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find(DesktopControls::kGunType);
        if (!type) return nullptr;
        return on.AddComponent(type->create());
    }
    static bool GunFiring(const engine::Component& gun) {
        const engine::TypeInfo* type = gun.GetTypeInfo();
        // The state is read by reflection because the gun's class is not included here. A missing
        // field reads as not firing, so the tests that expect true are the ones that show the
        // field exists.
        const engine::FieldInfo* field = type ? type->FindField("isFiring") : nullptr;
        if (!field) return false;
        // The field accessor works on the concrete object, so the component pointer is converted
        // first, and the value's kind is checked before it is read as a bool.
        engine::DataValue v = field->write(type->fromComponentConst(&gun));
        return v.IsBool() && v.AsBool();
    }
};

// What the controls themselves complained about.
std::vector<std::string> OwnWarnings(Rig& r) {
    std::vector<std::string> own;
    // Other components may warn about this sparse scene. Keeping just the lines that name the
    // controls stops those from failing a case.
    for (const std::string& line : r.tw.Warnings())
        if (line.find("DesktopControls") != std::string::npos) own.push_back(line);
    return own;
}

// ---- the mouse -----------------------------------------------------------------------------

struct StopCase {
    const char* what;
    std::function<void(Rig&)> stop;
    // Undoes stop in the way that suits the case, after which one frame must be enough to capture
    // the mouse again.
    std::function<void(Rig&)> restart;
};

TEST(DesktopControlsTest, TheMouseIsCapturedWhilePlayingAndFreedWhileTimeStands) {
    const StopCase cases[] = {
        {"pause", [](Rig& r) { r.gm->Pause(); }, [](Rig& r) { r.gm->Resume(); }},
        {"fail panel",
         [](Rig& r) {
             // The panel is shown and time stopped by hand, so this case checks the reaction to
             // stopped time and not the path that leads to a failure.
             r.fail->SetActive(true);
             r.tw->time().SetTimeScale(0);
         },
         [](Rig& r) { r.gm->Resume(); }},
        {"complete panel", [](Rig& r) { r.gm->PlayerEscaped(); }, [](Rig& r) { r.tw->time().SetTimeScale(1); }},
        {"ad popup", [](Rig& r) { r.gm->adInterval = 0; },
         [](Rig& r) {
             // The interval goes back up before the popup is dismissed; left at 0, the next popup
             // would be due again in the very next frame.
             r.gm->adInterval = 60;
             r.gm->OnContinueClicked();
         }},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scene for each case, so a panel or time scale left by one cannot satisfy the next.
        Rig r;
        EXPECT_EQ(r.cursor(), CursorLockMode::Locked) << "captured from the first frame of play";
        c.stop(r);
        // Time is checked after the frame and not straight after stop, because the ad case only
        // makes the popup due and it is the frame that stops time.
        r.tw.Frame();
        EXPECT_EQ(r.timeScale(), 0);
        EXPECT_EQ(r.cursor(), CursorLockMode::None) << "freed in the frame time stopped";
        r.tw.Frame();
        EXPECT_EQ(r.cursor(), CursorLockMode::None) << "and stays free while it stands";
        c.restart(r);
        r.tw.Frame();
        EXPECT_EQ(r.cursor(), CursorLockMode::Locked) << "captured again once play goes on";
    }
}

TEST(DesktopControlsTest, TheMouseIsFreedForTheTaskPanelsNextButton) {
    Rig r;
    auto* tasks = r.tw.Create("TaskManager").AddComponent<TaskManager>();
    GameObject& panel = r.tw.Create("TaskSuccessPanel");
    // Assigned before the frame below, so that the task manager's start finds the panel and hides
    // it.
    tasks->successPanel = &panel;
    r.tw.Frame(); // the chain's start hides its panel
    EXPECT_EQ(r.cursor(), CursorLockMode::Locked);
    panel.SetActive(true); // a task done: time goes on, but Next wants clicking
    r.tw.Frame();
    EXPECT_EQ(r.timeScale(), 1);
    EXPECT_EQ(r.cursor(), CursorLockMode::None);
    panel.SetActive(false);
    r.tw.Frame();
    EXPECT_EQ(r.cursor(), CursorLockMode::Locked);
}

TEST(DesktopControlsTest, TheMouseIsFreedWhenTheControlsGoAway) {
    Rig r;
    ASSERT_EQ(r.cursor(), CursorLockMode::Locked);
    r.controls->SetEnabled(false);
    // Checked with no frame in between: disabling has to free the mouse itself, since disabled
    // controls get no later update to do it in.
    EXPECT_EQ(r.cursor(), CursorLockMode::None);
}

// ---- pause ---------------------------------------------------------------------------------

TEST(DesktopControlsTest, EscPausesAndWhilePausedResumes) {
    // Without a panel the time scale is the only sign of a pause, so resuming must not depend on a
    // panel being shown.
    for (bool withPanel : {true, false}) {
        SCOPED_TRACE(withPanel ? "with a pause panel" : "without a pause panel");
        Rig r(Rig::Options{.pausePanel = withPanel});
        r.Tap(KeyCode::Escape);
        EXPECT_EQ(r.timeScale(), 0);
        if (withPanel) {
            EXPECT_TRUE(r.pause->activeSelf());
        }
        EXPECT_EQ(r.cursor(), CursorLockMode::None);
        // No key is pressed in these frames, so a single Esc must not be read again and toggle the
        // pause back.
        r.tw.Frames(3);
        EXPECT_EQ(r.timeScale(), 0) << "paused until asked otherwise";

        r.Tap(KeyCode::Escape);
        EXPECT_EQ(r.timeScale(), 1);
        if (withPanel) {
            EXPECT_FALSE(r.pause->activeSelf());
        }
        EXPECT_EQ(r.cursor(), CursorLockMode::Locked);

        // A third press shows that the resume also cleared whatever remembers the pause.
        r.Tap(KeyCode::Escape);
        EXPECT_EQ(r.timeScale(), 0) << "and pauses again";
    }
}

TEST(DesktopControlsTest, EscLeavesAPanelThatStoppedTimeAlone) {
    Rig r;
    r.gm->PlayerEscaped();
    r.tw.Frame();
    // Time is already stopped here, but not by a pause, so Esc may neither resume play nor open
    // the pause panel.
    r.Tap(KeyCode::Escape);
    EXPECT_EQ(r.timeScale(), 0);
    EXPECT_TRUE(r.complete->activeSelf());
    EXPECT_FALSE(r.pause->activeSelf()) << "no pause over the complete panel";

    // The pause panel resumed by its button: Esc pauses afresh rather than resuming twice.
    Rig p;
    p.Tap(KeyCode::Escape);
    p.gm->Resume();
    // Gives the controls a frame of running time in which to notice that the pause ended without
    // them. If they still thought it was on, the next Esc would resume and leave the scale at 1.
    p.tw.Frame();
    p.Tap(KeyCode::Escape);
    EXPECT_EQ(p.timeScale(), 0);
    EXPECT_TRUE(p.pause->activeSelf());
}

// ---- action keys ---------------------------------------------------------------------------

struct ActionCase {
    const char* what;
    KeyCode key;
    // Prepares the scene before the key is pressed and stores what it made in the Rig, where check
    // finds it.
    std::function<void(Rig&)> setup;
    std::function<void(Rig&)> check;
};

TEST(DesktopControlsTest, EachActionKeyCallsItsOperation) {
    const ActionCase cases[] = {
        {"E picks the aimed item", KeyCode::E, [](Rig& r) { r.item = r.Pickable(3); },
         [](Rig& r) { EXPECT_EQ(r.pd->HeldItem(), r.item); }},
        {"E uses the aimed door", KeyCode::E, [](Rig& r) { r.door = r.Door(2); },
         [](Rig& r) { EXPECT_TRUE(r.door->isOpen); }},
        {"E takes the item before the door in front of it", KeyCode::E,
         [](Rig& r) {
             // The view meets the door at z = 1.95 and the item only at 3.75, so the item wins by
             // priority and not by distance.
             r.door = r.Door(2);
             r.item = r.Pickable(4);
         },
         [](Rig& r) {
             EXPECT_EQ(r.pd->HeldItem(), r.item);
             EXPECT_FALSE(r.door->isOpen);
         }},
        {"Q throws what is held", KeyCode::Q, [](Rig& r) { r.Hold(); },
         [](Rig& r) {
             EXPECT_EQ(r.pd->HeldItem(), nullptr);
             EXPECT_EQ(r.item->transform().parent(), nullptr);
             // Letting go has to undo both parts of holding: the item leaves the hand's transform
             // and physics moves it again.
             EXPECT_FALSE(r.item->isKinematic);
         }},
        {"R puts what is held on the rack", KeyCode::R,
         [](Rig& r) {
             r.Hold();
             r.NearRack();
         },
         [](Rig& r) {
             EXPECT_EQ(r.pd->HeldItem(), nullptr);
             EXPECT_EQ(r.item->transform().parent(), r.rack->slotPoints[0].Get());
         }},
        {"H hides in the nearby spot", KeyCode::H, [](Rig& r) { r.NearSpot(); },
         [](Rig& r) {
             EXPECT_TRUE(r.pd->IsHidden());
             EXPECT_EQ(r.pd->CurrentHideSpot(), r.spot);
         }},
        {"H comes out of the spot", KeyCode::H,
         [](Rig& r) {
             r.NearSpot();
             // Hides through the scanner and not through the key, so the one tap that follows
             // tests coming out on its own.
             r.pd->HideInSpot();
         },
         [](Rig& r) { EXPECT_FALSE(r.pd->IsHidden()); }},
        {"H hides under the bed", KeyCode::H, [](Rig& r) { r.InBed(); },
         [](Rig& r) {
             EXPECT_TRUE(r.bed->IsPlayerHidden());
             // The bed keeps its own hidden state. The scanner's flag stays false, so code that
             // asks whether the player is hidden has to consider both.
             EXPECT_FALSE(r.pd->IsHidden());
         }},
        {"H comes out from under the bed", KeyCode::H,
         [](Rig& r) {
             r.InBed();
             r.bed->HidePlayer();
         },
         [](Rig& r) { EXPECT_FALSE(r.bed->IsPlayerHidden()); }},
        {"F turns the torch on", KeyCode::F, [](Rig&) {}, [](Rig& r) { EXPECT_TRUE(r.torch->activeSelf()); }},
        {"F turns the torch off", KeyCode::F, [](Rig& r) { r.gm->FlashOn(); },
         [](Rig& r) { EXPECT_FALSE(r.torch->activeSelf()); }},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        c.setup(r);
        // Hold and InBed can fail fatally and return early. The flag stays set for the rest of the
        // test, so the later cases are skipped here as well.
        if (::testing::Test::HasFatalFailure()) continue;
        // Lets the scanner see what setup placed; the key acts on what was detected, not on what
        // was just created.
        r.tw.Frame();
        r.Tap(c.key);
        c.check(r);
        // Comparing with an empty list instead of testing for emptiness makes a failure print the
        // offending lines.
        EXPECT_EQ(OwnWarnings(r), std::vector<std::string>{});
    }
}

TEST(DesktopControlsTest, ActionKeysWaitWhileTimeStands) {
    Rig r;
    Rigidbody* item = r.Pickable(3);
    r.tw.Frame();
    r.gm->Pause();
    for (KeyCode key : {KeyCode::E, KeyCode::F, KeyCode::H}) r.Tap(key);
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_FALSE(r.torch->activeSelf());
    r.gm->Resume();
    // Picking the item now proves that it was in reach all along, so the null above came from the
    // stopped time and not from a missed aim.
    r.Tap(KeyCode::E);
    EXPECT_EQ(r.pd->HeldItem(), item);
}

TEST(DesktopControlsTest, APlayerTakenOutOfPlayTakesNoActionKeys) {
    // The catch cutscene hides the player while time runs.
    Rig r;
    Rigidbody* item = r.Pickable(3);
    r.tw.Frame();
    r.player.SetActive(false);
    r.Tap(KeyCode::E);
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    r.player.SetActive(true);
    // The same key succeeds once the player is back, which rules out a bad aim as the reason for
    // the null above.
    r.Tap(KeyCode::E);
    EXPECT_EQ(r.pd->HeldItem(), item);
}

TEST(DesktopControlsTest, KeysAreTheFieldsNotFixed) {
    Rig r;
    Rigidbody* item = r.Pickable(3);
    // The keys change after the controls have already run a frame, so they must be read from the
    // fields at each use and not copied at the start.
    r.controls->interactKey = KeyCode::G;
    r.controls->torchKey = KeyCode::T;
    r.tw.Frame();
    r.Tap(KeyCode::E);
    r.Tap(KeyCode::F);
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_FALSE(r.torch->activeSelf());
    r.Tap(KeyCode::G);
    r.Tap(KeyCode::T);
    EXPECT_EQ(r.pd->HeldItem(), item);
    EXPECT_TRUE(r.torch->activeSelf());

    const engine::TypeInfo* type = engine::TypeRegistry::Instance().Find("DesktopControls");
    ASSERT_NE(type, nullptr);
    // The names are what a scene file would use, so renaming a field without its registration
    // fails here.
    for (const char* field : {"pauseKey", "interactKey", "throwKey", "putKey", "hideKey", "torchKey", "fireKey"})
        EXPECT_NE(type->FindField(field), nullptr) << field;
}

// ---- fire ----------------------------------------------------------------------------------

TEST(DesktopControlsTest, TheLeftButtonFiresThePlayersGunWhileHeld) {
    Rig r;
    // On the camera object, a child of the player root, so the gun has to be searched for below
    // the root.
    engine::Component* gun = r.Gun(*r.eye);
    ASSERT_NE(gun, nullptr) << "the game registers a LaserGun";
    r.tw.Frame();

    // Unlike Tap, a held key stays down over the following frames until it is set to false.
    r.input().SetKeyHeld(KeyCode::Mouse0, true);
    r.tw.Frame();
    EXPECT_TRUE(Rig::GunFiring(*gun));
    EXPECT_TRUE(r.controls->IsFiring());
    r.tw.Frames(3);
    EXPECT_TRUE(Rig::GunFiring(*gun)) << "held, it keeps firing";

    r.input().SetKeyHeld(KeyCode::Mouse0, false);
    r.tw.Frame();
    EXPECT_FALSE(Rig::GunFiring(*gun));
    EXPECT_FALSE(r.controls->IsFiring());

    // Held into a pause: released at the pause, not fired again by the resume.
    r.input().SetKeyHeld(KeyCode::Mouse0, true);
    r.tw.Frame();
    ASSERT_TRUE(Rig::GunFiring(*gun));
    // The button is still down here, so it is the pause that ends the shot. It also stays down
    // through the second Esc, so firing again takes a new press.
    r.Tap(KeyCode::Escape);
    EXPECT_FALSE(Rig::GunFiring(*gun));
    r.Tap(KeyCode::Escape);
    EXPECT_FALSE(Rig::GunFiring(*gun));
}

TEST(DesktopControlsTest, NoGunInHandNoShot) {
    // A gun lying in the house, and one on the player that is still put away.
    Rig r;
    engine::Component* loose = r.Gun(r.tw.Create("Table"));
    GameObject& holster = r.tw.Create("Holster", r.eye);
    engine::Component* stowed = r.Gun(holster);
    ASSERT_NE(loose, nullptr);
    // The holster is below the player but inactive, so this gun differs from the table's: being on
    // the player is not enough, the gun has to be active too.
    holster.SetActive(false);
    r.tw.Frame();
    r.input().SetKeyHeld(KeyCode::Mouse0, true);
    r.tw.Frame();
    EXPECT_FALSE(Rig::GunFiring(*loose));
    EXPECT_FALSE(Rig::GunFiring(*stowed));
    // IsFiring tells whether a gun is being driven, not whether the button is down, which it is
    // here.
    EXPECT_FALSE(r.controls->IsFiring());
}

// ---- gamepad -------------------------------------------------------------------------------

SDL_Event PadButton(SDL_GameControllerButton button, bool down) {
    // Value initialisation zeroes the fields not set below, so the handler reads no leftover
    // bytes.
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = 0;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event PadTrigger(Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    // The same pad index as in PadButton, so both kinds of event come from one device.
    e.caxis.which = 0;
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    e.caxis.value = value;
    return e;
}

TEST(DesktopControlsTest, GamepadButtonsReachTheSameActions) {
    Rig r;
    engine::InputDevices& devices = engine::InputDevices::Of(r.tw.world());
    Rigidbody* item = r.Pickable(3);
    engine::Component* gun = r.Gun(*r.eye);
    ASSERT_NE(gun, nullptr);
    r.tw.Frame();

    // Press and release both arrive between two frames, so the press has to be remembered until
    // the next frame reads it.
    devices.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_X, true));
    devices.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_X, false));
    r.tw.Frame();
    EXPECT_EQ(r.pd->HeldItem(), item) << "X picks";

    // The top of the signed 16-bit axis range is a trigger pulled all the way and 0 is one at
    // rest, so the axis acts like a button held and let go.
    devices.HandleEvent(PadTrigger(32767));
    r.tw.Frame();
    EXPECT_TRUE(Rig::GunFiring(*gun)) << "the right trigger fires";
    devices.HandleEvent(PadTrigger(0));
    r.tw.Frame();
    EXPECT_FALSE(Rig::GunFiring(*gun));

    devices.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_START, true));
    devices.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_START, false));
    r.tw.Frame();
    EXPECT_EQ(r.timeScale(), 0) << "Start pauses";
    devices.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_START, true));
    devices.HandleEvent(PadButton(SDL_CONTROLLER_BUTTON_START, false));
    r.tw.Frame();
    EXPECT_EQ(r.timeScale(), 1) << "and resumes";
}

// ---- missing references --------------------------------------------------------------------

TEST(DesktopControlsTest, WithoutAControllerNothingHappens) {
    // gm, the panels and the torch are null in this rig, so the checks keep to the scanner, the
    // cursor, the gun and the time scale.
    Rig r(Rig::Options{.manager = false});
    Rigidbody* item = r.Pickable(3);
    engine::Component* gun = r.Gun(*r.eye);
    ASSERT_NE(gun, nullptr);
    r.tw.Frame();
    EXPECT_EQ(r.cursor(), CursorLockMode::None) << "the mouse is left alone";
    for (KeyCode key : {KeyCode::Escape, KeyCode::E, KeyCode::H, KeyCode::F}) r.Tap(key);
    r.input().SetKeyHeld(KeyCode::Mouse0, true);
    r.tw.Frame();
    EXPECT_EQ(r.timeScale(), 1);
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_EQ(r.pd->CanPick(), true) << "the scanner still sees the item; only the keys are off";
    EXPECT_EQ(r.pd->DetectedItem(), item);
    EXPECT_FALSE(Rig::GunFiring(*gun));
    EXPECT_EQ(r.cursor(), CursorLockMode::None);
    EXPECT_EQ(OwnWarnings(r), std::vector<std::string>{});
}

TEST(DesktopControlsTest, WithoutAPlayerScannerTheActionKeysDoNothing) {
    // The controller knows no player, so no scanner is reachable.
    Rig r(Rig::Options{.linkPlayer = false});
    r.Pickable(3);
    r.NearSpot();
    r.tw.Frame();
    // Q and R are pressed with empty hands as well, which must be as harmless as the two keys that
    // have a target in reach.
    for (KeyCode key : {KeyCode::E, KeyCode::Q, KeyCode::R, KeyCode::H}) r.Tap(key);
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_FALSE(r.pd->IsHidden());
    EXPECT_EQ(r.cursor(), CursorLockMode::Locked) << "play still captures the mouse";

    // A scanner named outright is used; one destroyed under the controls is let go.
    r.controls->playerDetection = r.pd;
    r.Tap(KeyCode::E);
    EXPECT_NE(r.pd->HeldItem(), nullptr);
    // Only the scanner component goes, not the player. r.pd dangles after the next frame, so
    // nothing below may use it; the taps check that the controls do not follow their own reference
    // either.
    r.tw->Destroy(r.pd);
    r.tw.Frame();
    for (KeyCode key : {KeyCode::E, KeyCode::Q, KeyCode::R, KeyCode::H}) r.Tap(key);
    EXPECT_EQ(OwnWarnings(r), std::vector<std::string>{});
}

} // namespace
} // namespace zorvik
