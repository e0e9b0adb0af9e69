// The player's interaction scanner: what the screen-centre scan finds (through walls, nearest
// first, doors through parents), the buttons and crosshair it drives, and the pick, throw, put,
// door, hide and respawn actions.

#include "game/interaction/PlayerDetection.h"

#include "engine/anim/Animation.h"
#include "engine/app/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Outline.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiImage.h"
#include "game/GameTypes.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/HideSpot.h"
#include "game/interaction/Item.h"
#include "game/objectives/RackSequencePlacer.h"
#include "game/objectives/TaskManager.h"
#include "game/weapons/Bomb.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;
using engine::testing::TestWorld;

// Each axis is checked on its own, so the points may lie slightly further apart than the
// tolerance: 0.001 on all three axes is a distance of about 0.0017.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A quaternion and its negation describe the same rotation, hence the absolute value of the dot
// product. For unit quaternions that value is the cosine of half the angle between them, so a
// limit of 1e-4 lets through a difference of about 1.6 degrees.
bool SameRotation(Quat a, Quat b) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::abs(std::abs(dot) - 1) < 1e-4f;
}

// A player root at the origin looking along +z from eye height 1.5: camera, hand point, all six
// buttons and the crosshair, as a play scene wires them.
struct Rig {
    // Must stay the first member: the object references below are initialised by calling Create on
    // it, and members are constructed in the order they are declared.
    TestWorld tw;
    GameObject& player = tw.Create("Player");
    Rigidbody* playerRb = nullptr;
    FirstPersonController* controller = nullptr;
    PlayerDetection* pd = nullptr;
    engine::Camera* cam = nullptr;
    engine::Transform* hand = nullptr;
    GameObject& pick = tw.Create("PickButton");
    GameObject& throwButton = tw.Create("ThrowButton");
    GameObject& put = tw.Create("PutButton");
    GameObject& door = tw.Create("DoorButton");
    GameObject& hide = tw.Create("HideButton");
    GameObject& unhide = tw.Create("UnhideButton");
    engine::UiImage* crosshair = nullptr;

    Rig() {
        player.SetTag("Player");
        playerRb = player.AddComponent<Rigidbody>();
        playerRb->useGravity = false;
        playerRb->SetFreezeRotation(true);
        // At the feet, out of the scan's way.
        player.AddComponent<engine::SphereCollider>()->center = {0, 0.3f, 0};
        // Centre and radius of 0.3 make the sphere reach from y 0 to 0.6, well below the view line
        // at 1.5.
        player.GetComponent<engine::SphereCollider>()->radius = 0.3f;
        controller = player.AddComponent<FirstPersonController>();
        GameObject& eye = tw.Create("Camera", &player);
        eye.transform().SetLocalPosition({0, 1.5f, 0});
        cam = eye.AddComponent<engine::Camera>();
        GameObject& handObject = tw.Create("Hand", &eye);
        // As a child of the eye the hand follows both the turn of the player and the tilt of the
        // camera. With the player at rest it is at (0.3, 1.2, 0.6) in the world.
        handObject.transform().SetLocalPosition({0.3f, -0.3f, 0.6f});
        hand = &handObject.transform();
        crosshair = tw.Create("Crosshair").AddComponent<engine::UiImage>();
        // Red is neither the idle white nor the green of a found item, so a test can tell that the
        // component has set the colour itself.
        crosshair->color = Color::Red();

        // The references are filled in after the component is added but before any frame runs, so
        // the first frame already finds the buttons and crosshair it has to reset.
        pd = player.AddComponent<PlayerDetection>();
        pd->cam = cam;
        pd->holdPosition = hand;
        pd->pickButton = &pick;
        pd->throwButton = &throwButton;
        pd->putButton = &put;
        pd->doorButton = &door;
        pd->hideButton = &hide;
        pd->unhideButton = &unhide;
        pd->crosshair = crosshair;
        player.AddComponent<PlayerRootMarker>()->playerDetection = pd;
    }

    // A small floating box in front of the eye, at distance `z` along the view.
    Rigidbody* Pickable(const std::string& name, const std::string& tag, float z, bool withBody = true) {
        GameObject& o = tw.Create(name);
        o.SetTag(tag);
        o.transform().SetPosition({0, 1.5f, z});
        // The box is centred on the view line, and its front face is 0.25 nearer than z.
        o.AddComponent<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
        // The outline starts switched off, so one that is lit later was lit by the scan.
        o.AddComponent<engine::Outline>()->SetEnabled(false);
        // Without a body the object also gets no Item part, and the caller receives null, so there
        // is nothing to compare a detection with.
        if (!withBody) return nullptr;
        auto* body = o.AddComponent<Rigidbody>();
        body->useGravity = false;
        o.AddComponent<Item>();
        return body;
    }
    GameObject& Wall(float z) {
        GameObject& o = tw.Create("Wall");
        o.transform().SetPosition({0, 1.5f, z});
        // At 0.2 thick the wall's faces lie 0.1 on either side of z, and at 4 by 4 it covers the
        // view line with plenty to spare.
        o.AddComponent<engine::BoxCollider>()->size = {4, 4, 0.2f};
        return o;
    }
    // A door whose panel (a child) carries the collider, so it is found through its parent.
    DoorInteractable* Door(float z) {
        GameObject& o = tw.Create("Door");
        o.transform().SetPosition({0, 1.5f, z});
        o.AddComponent<engine::Animation>();
        GameObject& panel = tw.Create("Panel", &o);
        panel.AddComponent<engine::BoxCollider>()->size = {1, 2, 0.1f};
        return o.AddComponent<DoorInteractable>();
    }
    // Both points are given in world coordinates although they become children of the wardrobe at
    // (10, 0, 10). A hideAt of (10, 0, 11) is therefore one unit from the wardrobe, not eleven.
    HideSpot* Spot(Vec3 hideAt, Vec3 exitAt, float hideYaw = 0) {
        GameObject& o = tw.Create("Wardrobe");
        o.transform().SetPosition({10, 0, 10});
        GameObject& hp = tw.Create("HidePoint", &o);
        hp.transform().SetPosition(hideAt);
        hp.transform().SetRotation(Quat::Euler(0, hideYaw, 0));
        GameObject& ep = tw.Create("ExitPoint", &o);
        ep.transform().SetPosition(exitAt);
        auto* spot = o.AddComponent<HideSpot>();
        spot->hidePoint = &hp.transform();
        spot->exitPoint = &ep.transform();
        return spot;
    }
    // Slots are placed relative to the rack, one unit apart: slot 1 of a rack at (-5, 0, 0) is at
    // (-4, 1, 0). Zero slots gives a rack that can never take anything. Tests that place items run
    // a frame after creating the rack.
    RackSequencePlacer* Rack(int slots) {
        GameObject& o = tw.Create("Rack");
        o.transform().SetPosition({-5, 0, 0});
        auto* rack = o.AddComponent<RackSequencePlacer>();
        for (int i = 0; i < slots; ++i) {
            GameObject& point = tw.Create("Slot" + std::to_string(i), &o);
            point.transform().SetLocalPosition({static_cast<float>(i), 1, 0});
            rack->slotPoints.emplace_back(&point.transform());
        }
        return rack;
    }
    // Aims at `z` and picks what is there.
    Rigidbody* Hold(const std::string& tag = "Item", float z = 3) {
        Rigidbody* item = Pickable("Held", tag, z);
        tw.Frame();
        pd->PickItem();
        return item;
    }
    void Frame() { tw.Frame(); }
};

// ---- scan ----------------------------------------------------------------------------------

TEST(PlayerDetectionScanTest, StartHidesEveryButtonAndWhitensTheCrosshair) {
    Rig r;
    r.Frame();
    for (GameObject* b : {&r.pick, &r.throwButton, &r.put, &r.door, &r.hide, &r.unhide})
        EXPECT_FALSE(b->activeSelf()) << b->name();
    EXPECT_EQ(r.crosshair->color, PlayerDetection::kCrosshairIdle);
}

TEST(PlayerDetectionScanTest, CrosshairPickButtonAndOutlineFollowWhatIsAimedAt) {
    Rig r;
    Rigidbody* item = r.Pickable("Cup", "Item", 3);
    r.Frame();
    EXPECT_TRUE(r.pd->CanPick());
    EXPECT_EQ(r.pd->DetectedItem(), item);
    EXPECT_EQ(r.crosshair->color, (Color{0, 1, 0, 1}));
    EXPECT_TRUE(r.pick.activeSelf());
    EXPECT_TRUE(item->GetComponent<engine::Outline>()->enabled());

    // Half a turn puts the cup behind the player without touching the cup, so the next scan alone
    // has to undo the crosshair, the button and the outline it set before.
    r.player.transform().SetRotation(Quat::Euler(0, 180, 0));
    r.Frame();
    EXPECT_FALSE(r.pd->CanPick());
    EXPECT_EQ(r.pd->DetectedItem(), nullptr);
    EXPECT_EQ(r.crosshair->color, (Color{1, 1, 1, 1}));
    EXPECT_FALSE(r.pick.activeSelf());
    EXPECT_FALSE(item->GetComponent<engine::Outline>()->enabled()) << "the highlight goes off when looking away";
}

struct ScanCase {
    const char* what;
    const char* tag;
    float z;
    bool withBody;
    bool detected;
};

TEST(PlayerDetectionScanTest, WhatCountsAsPickable) {
    // The ray starts at the camera's near plane (0.3 ahead); a box's front face is 0.25 before its centre.
    const ScanCase cases[] = {
        {"plain item", "Item", 3, true, true},
        {"bomb", "Bomb", 3, true, true},
        {"key", "Key", 3, true, true},
        {"remote", "remotecontrol", 3, true, true},
        {"untagged object", "Untagged", 3, true, false},
        {"player-tagged object", "Player", 3, true, false},
        {"item without its own body", "Item", 3, false, false},
        {"item just inside the range", "Item", 5.4f, true, true},
        {"item beyond the range", "Item", 5.8f, true, false},
    };
    // The last two rows bracket the default range. A centre at 5.4 has its front face at 5.15,
    // which is 4.85 from the ray's start and is found; a centre at 5.8 gives 5.25 and is not.
    // Changing the near plane or the box size moves both figures.
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.Pickable("Thing", c.tag, c.z, c.withBody);
        r.Frame();
        EXPECT_EQ(r.pd->CanPick(), c.detected);
        EXPECT_EQ(r.pick.activeSelf(), c.detected);
    }
}

TEST(PlayerDetectionScanTest, APickableBehindAWallIsDetectedAndCanBePicked) {
    Rig r;
    // The wall fills z 1.9 to 2.1 and the cup's front face is at 3.75, so the scan has to look
    // past its first hit to reach the cup.
    r.Wall(2);
    Rigidbody* item = r.Pickable("Cup", "Item", 4);
    r.Frame();
    ASSERT_EQ(r.pd->DetectedItem(), item);
    r.pd->PickItem();
    EXPECT_EQ(r.pd->HeldItem(), item);
}

TEST(PlayerDetectionScanTest, TheNearestPickableWins) {
    Rig r;
    // The nearest item is created second of three, so neither taking the first one created nor
    // taking the last one would pass.
    r.Pickable("Far", "Item", 4.5f);
    Rigidbody* nearItem = r.Pickable("Near", "Item", 2);
    r.Pickable("Middle", "Key", 3);
    r.Frame();
    EXPECT_EQ(r.pd->DetectedItem(), nearItem);
}

TEST(PlayerDetectionScanTest, DoorsAreFoundThroughTheirParentsAndDoNotStopTheScan) {
    Rig r;
    // The door's panel is nearer than the cup and on the same line. One scan has to report both,
    // each in its own slot, with the door not counting as the nearest pickable.
    DoorInteractable* door = r.Door(2);
    Rigidbody* item = r.Pickable("Cup", "Item", 4);
    r.Frame();
    EXPECT_EQ(r.pd->DetectedDoor(), door);
    EXPECT_TRUE(r.door.activeSelf());
    EXPECT_EQ(r.pd->DetectedItem(), item) << "a door in front does not hide the item behind it";

    // Like picking, this acts on the door the last scan remembered, so it needs the frame above.
    r.pd->InteractDoor();
    EXPECT_TRUE(door->isOpen);
}

TEST(PlayerDetectionScanTest, WhileHoldingNoOtherPickableIsDetectedButDoorsStillAre) {
    Rig r;
    Rigidbody* held = r.Hold();
    // Added only after the first item is in hand, so the pick inside Hold had nothing else to
    // choose from. The other item at 3.5 would be a valid target for an empty-handed player.
    r.Pickable("Other", "Item", 3.5f);
    DoorInteractable* door = r.Door(4.5f);
    r.Frame();
    EXPECT_EQ(r.pd->HeldItem(), held);
    EXPECT_FALSE(r.pd->CanPick());
    EXPECT_EQ(r.pd->DetectedItem(), nullptr);
    EXPECT_FALSE(r.pick.activeSelf());
    EXPECT_EQ(r.crosshair->color, PlayerDetection::kCrosshairIdle);
    EXPECT_EQ(r.pd->DetectedDoor(), door);
    EXPECT_TRUE(r.door.activeSelf());
}

TEST(PlayerDetectionScanTest, WithoutACameraNothingIsDetectedAndItSaysSo) {
    Rig r;
    // Cleared before the first frame, so the component never had a camera. It must keep running,
    // find nothing and log a warning.
    r.pd->cam = nullptr;
    r.Pickable("Cup", "Item", 3);
    r.Frame();
    EXPECT_FALSE(r.pd->CanPick());
    EXPECT_FALSE(r.tw.Warnings().empty());
}

// ---- pick and throw --------------------------------------------------------------------------

TEST(PlayerDetectionPickTest, APlainItemIsHeldAtTheHand) {
    Rig r;
    Rigidbody* item = r.Hold();
    ASSERT_EQ(r.pd->HeldItem(), item);
    // Being held is several changes at once: parented to the hand with no offset, kinematic,
    // collider off and marked as held. Letting go has to undo each of them, as the throw and
    // respawn tests check.
    EXPECT_EQ(item->transform().parent(), r.hand);
    ExpectNear(item->transform().localPosition(), {0, 0, 0}, "local position");
    EXPECT_TRUE(SameRotation(item->transform().localRotation(), Quat::Identity()));
    EXPECT_TRUE(item->isKinematic);
    EXPECT_FALSE(item->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(item->GetComponent<Item>()->isHeld);
    EXPECT_FALSE(item->GetComponent<engine::Outline>()->enabled());
    EXPECT_FALSE(r.pick.activeSelf());
    EXPECT_TRUE(r.throwButton.activeSelf());
    EXPECT_FALSE(r.pd->CanPick());

    // The player is moved and not the item, so the item can keep up only through its parent. Five
    // frames also show that physics does not pull a kinematic body away from the hand.
    r.player.transform().SetPosition({2, 0, 1});
    r.tw.Frames(5);
    ExpectNear(item->transform().position(), r.hand->position(), "carried along");
}

TEST(PlayerDetectionPickTest, PickingWithNothingFoundDoesNothing) {
    Rig r;
    // The cup is in plain view, and it is only the missing frame that makes the pick do nothing.
    Rigidbody* item = r.Pickable("Cup", "Item", 3);
    r.pd->PickItem(); // before any scan
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_EQ(item->transform().parent(), nullptr);
}

struct CollectCase {
    const char* tag;
    bool withController;
};

TEST(PlayerDetectionPickTest, KeysAndTheRemoteAreCollectedAndRemovedNeverHeld) {
    const CollectCase cases[] = {{"Key", true}, {"remotecontrol", true}, {"Key", false}, {"remotecontrol", false}};
    for (const CollectCase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.withController ? " with a controller" : " without a controller"));
        Rig r;
        // Without a manager there is nobody to record the pickup, yet the object must still be
        // removed and must not end up in the hand instead.
        GameManager* manager = c.withController ? r.tw.Create("GameManager").AddComponent<GameManager>() : nullptr;
        Rigidbody* item = r.Pickable("Pickup", c.tag, 3);
        r.Frame();
        r.pd->PickItem();
        EXPECT_EQ(r.pd->HeldItem(), nullptr);
        EXPECT_FALSE(item->gameObject().activeSelf());
        EXPECT_FALSE(r.pd->CanPick());
        EXPECT_FALSE(r.pick.activeSelf());
        EXPECT_FALSE(r.throwButton.activeSelf());
        if (manager) {
            // Each tag may change only its own record: a key gives hasKey and a count of 1 with
            // hasRemote still false, and a remote gives the reverse with the count at 0.
            bool isKey = std::string(c.tag) == "Key";
            EXPECT_EQ(manager->hasKey, isKey);
            EXPECT_EQ(manager->Keys, isKey ? 1 : 0);
            EXPECT_EQ(manager->hasRemote, !isKey);
        }
        // The checks above show that PickItem itself clears the detection. This frame scans again
        // and shows that the inactive object is not found a second time.
        r.Frame();
        EXPECT_FALSE(r.pd->CanPick()) << "a collected object is gone from the scan";
    }
}

TEST(PlayerDetectionPickTest, ABombIsHeldAndThrownThroughItsOwnPart) {
    Rig r;
    Rigidbody* bomb = r.Pickable("Bomb", "Bomb", 3);
    // This part, and not the tag, is what sets the case apart from the next test, where an object
    // tagged Bomb without it is held like a plain item.
    bomb->gameObject().AddComponent<Bomb>();
    r.Frame();
    r.pd->PickItem();
    EXPECT_EQ(r.pd->HeldItem(), bomb);
    EXPECT_FALSE(bomb->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_TRUE(r.throwButton.activeSelf());

    r.pd->ThrowItem();
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_TRUE(bomb->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(r.throwButton.activeSelf());
}

TEST(PlayerDetectionPickTest, ABombTaggedObjectWithoutABombPartIsHeldLikeAnyOther) {
    Rig r;
    Rigidbody* bomb = r.Hold("Bomb");
    EXPECT_EQ(bomb->transform().parent(), r.hand);
    EXPECT_TRUE(bomb->isKinematic);
}

struct ThrowCase {
    const char* what;
    Vec3 playerEuler;
    Vec3 cameraEuler;
};

TEST(PlayerDetectionThrowTest, AThrowIsAnImpulseOf20AlongTheView) {
    const ThrowCase cases[] = {
        {"straight ahead", {0, 0, 0}, {0, 0, 0}},
        {"turned right", {0, 90, 0}, {0, 0, 0}},
        {"looking up and left", {0, -45, 0}, {-30, 0, 0}},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        Rigidbody* item = r.Hold();
        // A mass other than 1 tells an impulse from a plain change of speed: 20 divided by 2 gives
        // a speed of 10, while setting the speed directly would give 20.
        item->mass = 2;
        r.player.transform().SetRotation(Quat::Euler(c.playerEuler));
        r.cam->transform().SetLocalRotation(Quat::Euler(c.cameraEuler));
        // No frame runs between turning and throwing, so the throw must use the view as it is now
        // and not a direction kept from the last scan.
        Vec3 forward = r.cam->transform().forward();
        Vec3 from = r.hand->position();

        r.pd->ThrowItem();
        EXPECT_EQ(r.pd->HeldItem(), nullptr);
        EXPECT_EQ(item->transform().parent(), nullptr);
        EXPECT_FALSE(item->isKinematic);
        EXPECT_TRUE(item->GetComponent<engine::BoxCollider>()->enabled());
        EXPECT_FALSE(item->GetComponent<Item>()->isHeld);
        EXPECT_FALSE(r.throwButton.activeSelf());
        ExpectNear(item->transform().position(), from, "leaves from the hand");
        ExpectNear(item->velocity, forward * (20.0f / 2.0f), "impulse 20 on a body of mass 2");
    }
}

TEST(PlayerDetectionThrowTest, PressedAgainstAWallTheThrowLeavesOnThePlayersSide) {
    Rig r;
    Rigidbody* item = r.Hold();
    // The hand (0.6 ahead of the eye) is beyond a wall 0.4 ahead: a throw from there would go through it.
    r.Wall(0.4f);
    r.Frame();
    Vec3 eye = r.cam->transform().position();
    // Makes sure the setup is the awkward one: the hand is at z 0.6 while the wall fills 0.3 to
    // 0.5, so the hand is already out on the far side.
    ASSERT_GT(r.hand->position().z, 0.4f);
    r.pd->ThrowItem();
    // The limit works out at 0.3, the face of the wall nearest the player.
    EXPECT_LT(item->transform().position().z, 0.4f - 0.1f) << "let go short of the wall's face";
    EXPECT_GE(item->transform().position().z, eye.z) << "not behind the eye either";
    // The release point may slide back towards the eye but not sideways. The hand is (0.3, -0.3,
    // 0.6) from the eye, a direction whose x is about 0.41, and the item's direction must have the
    // same x.
    Vec3 toItem = item->transform().position() - eye;
    Vec3 toHand = r.hand->position() - eye;
    EXPECT_NEAR(toItem.Normalized().x, toHand.Normalized().x, 1e-4f) << "on the line from the eye to the hand";
}

TEST(PlayerDetectionThrowTest, ThrowingWithNothingHeldDoesNothing) {
    Rig r;
    // Switched on by hand, so a throw that hid the button before noticing the empty hand would be
    // caught.
    r.throwButton.SetActive(true);
    r.pd->ThrowItem();
    EXPECT_TRUE(r.throwButton.activeSelf());
}

// ---- racks -------------------------------------------------------------------------------------

struct PutButtonCase {
    const char* what;
    const char* heldTag; // the held object's tag once in hand; null holds nothing
    int rackSlots;       // -1: no rack near
    int slotsFilledFirst;
    bool shown;
};

TEST(PlayerDetectionPutTest, PutButtonRule) {
    const PutButtonCase cases[] = {
        {"item, rack with a free slot", "Item", 2, 0, true},
        {"item, rack full", "Item", 1, 1, false},
        {"item, no rack near", "Item", -1, 0, false},
        {"bomb", "Bomb", 2, 0, false},
        {"key", "Key", 2, 0, false},
        {"remote", "remotecontrol", 2, 0, false},
        {"nothing held, rack near", nullptr, 2, 0, false},
    };
    for (const PutButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        r.Frame();
        // Start-up has already hidden the button. Switching it on again means that the rows
        // expecting it hidden pass only if the component turns it off.
        r.put.SetActive(true);
        if (c.rackSlots >= 0) {
            RackSequencePlacer* rack = r.Rack(c.rackSlots);
            r.Frame();
            for (int i = 0; i < c.slotsFilledFirst; ++i) {
                // At distance 20 the filler is out of the scan's reach, so Hold cannot pick it up
                // by mistake. One filler in a rack of one slot leaves no free slot.
                Rigidbody* filler = r.Pickable("Filler", "Item", 20);
                ASSERT_TRUE(rack->PlaceNext(filler));
            }
            r.pd->SetNearbyRack(rack);
        }
        if (c.heldTag) {
            Rigidbody* held = r.Hold();
            // Keys and remotes never reach the hand by picking; a retag stands in for one that did.
            held->gameObject().SetTag(c.heldTag);
        }
        // The button is updated by the frame, so the new tag and the remembered rack show their
        // effect only after this one.
        r.Frame();
        EXPECT_EQ(r.put.activeSelf(), c.shown);
    }
}

TEST(PlayerDetectionPutTest, WithNothingHeldAndNoRackThePutButtonKeepsItsState) {
    Rig r;
    r.Frame();
    // Compare the last row of the table above: there a remembered rack makes the frame hide the
    // button. With neither an item nor a rack the frame leaves it alone, so whatever ends that
    // state has to hide the button itself.
    r.put.SetActive(true);
    r.Frame();
    EXPECT_TRUE(r.put.activeSelf());
}

TEST(PlayerDetectionPutTest, PuttingPlacesTheItemAndTellsTheTaskChain) {
    Rig r;
    GameObject& chain = r.tw.Create("Tasks");
    auto* tasks = chain.AddComponent<TaskManager>();
    tasks->tasks = {TaskData{TaskType::PutItemsInRack, 3, "Put items away"}};
    RackSequencePlacer* rack = r.Rack(2);
    r.Frame();
    r.pd->SetNearbyRack(rack);
    Rigidbody* item = r.Hold();
    r.Frame();
    // Seeing the button on here gives the later check its meaning: no frame runs after the put, so
    // PutItem must hide the button itself.
    ASSERT_TRUE(r.put.activeSelf());

    r.pd->PutItem();
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_TRUE(rack->IsOccupied(0));
    EXPECT_EQ(item->transform().parent(), rack->slotPoints[0].Get());
    EXPECT_FALSE(item->GetComponent<Item>()->isHeld);
    EXPECT_FALSE(r.throwButton.activeSelf());
    EXPECT_FALSE(r.put.activeSelf());
    // Nothing in the test links the player to the task manager, so the put has to reach it through
    // the world.
    EXPECT_EQ(tasks->CurrentProgress(), 1);
}

TEST(PlayerDetectionPutTest, APutTheRackRefusesOrCannotTakeKeepsTheItemInHand) {
    Rig r;
    // A rack with no slots stands for a full one without needing any fillers.
    RackSequencePlacer* full = r.Rack(0);
    r.Frame();
    Rigidbody* item = r.Hold();
    r.pd->PutItem(); // no rack near
    EXPECT_EQ(r.pd->HeldItem(), item);

    r.pd->SetNearbyRack(full);
    r.pd->PutItem(); // no slot
    EXPECT_EQ(r.pd->HeldItem(), item);
    EXPECT_EQ(item->transform().parent(), r.hand);

    RackSequencePlacer* rack = r.Rack(1);
    r.Frame();
    r.pd->SetNearbyRack(rack);
    // This rack has a free slot and the item is already in hand, so only the tag can be the reason
    // for the refusal. The tag is therefore looked at when putting, not just when picking.
    item->gameObject().SetTag("Bomb");
    r.pd->PutItem(); // bombs never go on a rack
    EXPECT_EQ(r.pd->HeldItem(), item);
    EXPECT_FALSE(rack->IsOccupied(0));
}

TEST(PlayerDetectionPutTest, LeavingAnotherRacksTriggerKeepsTheRememberedOne) {
    Rig r;
    RackSequencePlacer* a = r.Rack(1);
    RackSequencePlacer* b = r.Rack(1);
    // This is the order of calls when two triggers overlap and the player enters one before
    // leaving the other. Clearing must compare racks first; otherwise leaving b would make the
    // player forget a while still standing at it.
    r.pd->SetNearbyRack(a);
    r.pd->ClearNearbyRack(b);
    EXPECT_EQ(r.pd->NearbyRack(), a);
    r.pd->ClearNearbyRack(a);
    EXPECT_EQ(r.pd->NearbyRack(), nullptr);
}

// ---- hiding ----------------------------------------------------------------------------------

TEST(PlayerDetectionHideTest, HidingMovesThePlayerInAndLocksMovementAndLook) {
    Rig r;
    HideSpot* spot = r.Spot({10, 0, 11}, {10, 0, 8}, 90);
    r.Frame();
    r.pd->SetNearbyHideSpot(spot);
    r.Frame();
    EXPECT_TRUE(r.hide.activeSelf());

    // A moving player and a visible door button give the hide something to undo. No frame runs
    // before the checks, so HideInSpot must do all of it on its own.
    r.playerRb->velocity = {3, 0, 1};
    r.door.SetActive(true);
    r.pd->HideInSpot();
    EXPECT_TRUE(r.pd->IsHidden());
    EXPECT_EQ(r.pd->CurrentHideSpot(), spot);
    ExpectNear(r.player.transform().position(), {10, 0, 11}, "at the hide point");
    EXPECT_TRUE(SameRotation(r.player.transform().rotation(), Quat::Euler(0, 90, 0)));
    ExpectNear(r.playerRb->velocity, {0, 0, 0}, "stopped");
    EXPECT_FALSE(r.controller->playerCanMove);
    EXPECT_FALSE(r.controller->cameraCanMove);
    EXPECT_FALSE(r.hide.activeSelf());
    EXPECT_TRUE(r.unhide.activeSelf());
    EXPECT_FALSE(r.door.activeSelf());
}

TEST(PlayerDetectionHideTest, WhileHiddenOnlyTheUnhideButtonShowsAndNothingIsDetected) {
    Rig r;
    // The hide point is the player's own starting place, facing the same way, so the cup stays in
    // view. Only being hidden can explain why it is no longer detected.
    HideSpot* spot = r.Spot({0, 0, 0}, {0, 0, -1});
    Rigidbody* item = r.Pickable("Cup", "Item", 3);
    r.Frame();
    ASSERT_TRUE(r.pd->CanPick());
    r.pd->SetNearbyHideSpot(spot);
    r.pd->HideInSpot();
    // Switched on after hiding, so that the next frame, and not the call to HideInSpot, has to
    // turn them off again.
    for (GameObject* b : {&r.pick, &r.throwButton, &r.put, &r.door, &r.hide}) b->SetActive(true);
    r.Frame();
    for (GameObject* b : {&r.pick, &r.throwButton, &r.put, &r.door, &r.hide})
        EXPECT_FALSE(b->activeSelf()) << b->name();
    EXPECT_TRUE(r.unhide.activeSelf());
    EXPECT_EQ(r.crosshair->color, PlayerDetection::kCrosshairIdle);
    // The outline was lit by the scan before hiding, so hiding must also clear the highlight and
    // not merely stop scanning.
    EXPECT_FALSE(item->GetComponent<engine::Outline>()->enabled());
}

TEST(PlayerDetectionHideTest, ASpotWithoutPointsUsesItsOwnPlacement) {
    Rig r;
    GameObject& box = r.tw.Create("Box");
    box.transform().SetPosition({4, 0, -2});
    auto* spot = box.AddComponent<HideSpot>();
    r.pd->SetNearbyHideSpot(spot);
    r.pd->HideInSpot();
    ExpectNear(r.player.transform().position(), {4, 0, -2}, "hidden at the spot");
    // Moved off first, because the player already stands at the spot and an exit that did nothing
    // would otherwise pass.
    r.player.transform().SetPosition({9, 9, 9});
    r.pd->UnhideFromSpot();
    ExpectNear(r.player.transform().position(), {4, 0, -2}, "left at the spot");
}

TEST(PlayerDetectionHideTest, HidingWhileHoldingThrowsTheObjectForwardFromTheHandFirst) {
    Rig r;
    HideSpot* spot = r.Spot({10, 0, 11}, {10, 0, 8});
    Rigidbody* item = r.Hold();
    // The player now looks sideways, while the hide point faces along +z. A throw made after the
    // move would therefore leave in the wrong direction as well as from the wrong place.
    r.player.transform().SetRotation(Quat::Euler(0, 90, 0));
    // Taken before hiding, since the hand travels with the player to the spot.
    Vec3 handAt = r.hand->position();
    Vec3 forward = r.cam->transform().forward();
    r.pd->SetNearbyHideSpot(spot);
    r.pd->HideInSpot();
    EXPECT_TRUE(r.pd->IsHidden());
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_EQ(item->transform().parent(), nullptr);
    ExpectNear(item->transform().position(), handAt, "thrown from where the hand was, not from the spot");
    // The mass keeps its default here, unlike in the throw test, so the impulse of 20 shows up as
    // a speed of 20.
    ExpectNear(item->velocity, forward * 20.0f, "thrown along the view before the move");
    EXPECT_FALSE(r.throwButton.activeSelf());
}

TEST(PlayerDetectionHideTest, LeavingASpotPutsThePlayerAtItsExitAndFreesTheControls) {
    // Both ways out must leave the player in the same state, so they share one set of checks.
    for (bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "ForceExitHide" : "UnhideFromSpot");
        Rig r;
        HideSpot* spot = r.Spot({10, 0, 11}, {10, 0, 8});
        r.pd->SetNearbyHideSpot(spot);
        r.pd->HideInSpot();
        r.Frame();
        if (forced) r.pd->ForceExitHide();
        else r.pd->UnhideFromSpot();
        EXPECT_FALSE(r.pd->IsHidden());
        EXPECT_EQ(r.pd->CurrentHideSpot(), nullptr);
        ExpectNear(r.player.transform().position(), {10, 0, 8}, "at the exit point");
        EXPECT_TRUE(r.controller->playerCanMove);
        EXPECT_TRUE(r.controller->cameraCanMove);
        EXPECT_FALSE(r.unhide.activeSelf());
    }
}

TEST(PlayerDetectionHideTest, HideAndUnhideInTheWrongStateDoNothing) {
    Rig r;
    r.player.transform().SetPosition({1, 0, 1});
    r.pd->HideInSpot(); // no spot near
    EXPECT_FALSE(r.pd->IsHidden());
    // Leaving without being hidden must neither move the player nor touch the controls, for either
    // way out.
    r.pd->UnhideFromSpot();
    r.pd->ForceExitHide();
    ExpectNear(r.player.transform().position(), {1, 0, 1}, "not moved");
    EXPECT_TRUE(r.controller->playerCanMove);

    HideSpot* first = r.Spot({10, 0, 11}, {10, 0, 8});
    HideSpot* second = r.Spot({-10, 0, 11}, {-10, 0, 8});
    r.pd->SetNearbyHideSpot(first);
    r.pd->HideInSpot();
    // A second spot is reported while the player sits in the first. Hiding again must be refused,
    // or the player would jump to the other spot.
    r.pd->SetNearbyHideSpot(second);
    r.pd->HideInSpot(); // already hidden
    EXPECT_EQ(r.pd->CurrentHideSpot(), first);
    ExpectNear(r.player.transform().position(), {10, 0, 11}, "still in the first spot");
}

TEST(PlayerDetectionHideTest, LeavingAnotherSpotsTriggerKeepsTheRememberedOne) {
    Rig r;
    HideSpot* a = r.Spot({0, 0, 0}, {0, 0, 1});
    HideSpot* b = r.Spot({0, 0, 0}, {0, 0, 1});
    r.pd->SetNearbyHideSpot(a);
    r.pd->ClearNearbyHideSpot(b);
    EXPECT_EQ(r.pd->NearbyHideSpot(), a);
    // The hide button follows the remembered spot from frame to frame: on while a is kept, off in
    // the frame after it is cleared.
    r.Frame();
    EXPECT_TRUE(r.hide.activeSelf());
    r.pd->ClearNearbyHideSpot(a);
    EXPECT_EQ(r.pd->NearbyHideSpot(), nullptr);
    r.Frame();
    EXPECT_FALSE(r.hide.activeSelf());
}

// ---- respawn ---------------------------------------------------------------------------------

TEST(PlayerDetectionRespawnTest, TheResetDropsTheHeldObjectWithoutThrowingIt) {
    Rig r;
    Rigidbody* item = r.Hold();
    // The player is not hidden, so the reset does not move them and the hand's place before the
    // call is where the item should be dropped.
    Vec3 handAt = r.hand->position();
    r.pd->ResetInteractionStateForRespawn();
    EXPECT_EQ(r.pd->HeldItem(), nullptr);
    EXPECT_EQ(item->transform().parent(), nullptr);
    ExpectNear(item->transform().position(), handAt, "dropped where it was");
    // This is the difference from hiding with something in hand, where the object is thrown along
    // the view.
    ExpectNear(item->velocity, {0, 0, 0}, "no impulse");
    EXPECT_FALSE(item->isKinematic);
    EXPECT_TRUE(item->GetComponent<engine::BoxCollider>()->enabled());
    EXPECT_FALSE(item->GetComponent<Item>()->isHeld);
}

TEST(PlayerDetectionRespawnTest, TheResetLeavesTheSpotForgetsWhatIsNearAndHidesTheButtons) {
    Rig r;
    HideSpot* spot = r.Spot({10, 0, 11}, {10, 0, 8});
    RackSequencePlacer* rack = r.Rack(1);
    r.Frame();
    r.pd->SetNearbyRack(rack);
    r.pd->SetNearbyHideSpot(spot);
    r.pd->HideInSpot();
    // Everything the reset must clean up is set at once: a rack, a spot, being hidden, all six
    // buttons and a wrong crosshair colour. The checks run without a frame in between, so the
    // reset cannot leave any of it to the next update.
    for (GameObject* b : {&r.pick, &r.throwButton, &r.put, &r.door, &r.hide, &r.unhide}) b->SetActive(true);
    r.crosshair->color = Color::Red();

    r.pd->ResetInteractionStateForRespawn();
    EXPECT_FALSE(r.pd->IsHidden());
    // The reset has to use the spot's exit before it forgets the spot, or the player would stay
    // inside.
    ExpectNear(r.player.transform().position(), {10, 0, 8}, "left through the exit");
    EXPECT_TRUE(r.controller->playerCanMove);
    EXPECT_EQ(r.pd->NearbyRack(), nullptr);
    EXPECT_EQ(r.pd->NearbyHideSpot(), nullptr);
    EXPECT_FALSE(r.pd->CanPick());
    for (GameObject* b : {&r.pick, &r.throwButton, &r.put, &r.door, &r.hide, &r.unhide})
        EXPECT_FALSE(b->activeSelf()) << b->name();
    EXPECT_EQ(r.crosshair->color, PlayerDetection::kCrosshairIdle);
}

// ---- scene files -------------------------------------------------------------------------------

TEST(PlayerDetectionSceneFileTest, LoadsFromASceneAndItsButtonsCallTheActions) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    // Plain references such as cam and holdPosition name an object and resolve to the part of it
    // that the field needs, while the click targets name the component by its own id, pd. Four of
    // the buttons and the exit point are left out, so the actions must cope with those being
    // unset.
    const char* text = R"({"objects": [
      {"id": "player", "name": "Player", "tag": "Player",
       "components": [{"type": "Rigidbody", "fields": {"useGravity": false}},
                      {"type": "FirstPersonController"},
                      {"type": "PlayerDetection", "id": "pd",
                       "fields": {"cam": "eye", "detectRange": 7, "holdPosition": "hand",
                                  "hideButton": "hide", "unhideButton": "unhide", "crosshair": "crosshair"}}],
       "children": [{"id": "eye", "name": "Eye", "position": [0, 1.5, 0], "components": [{"type": "Camera"}],
                     "children": [{"id": "hand", "name": "Hand", "position": [0, 0, 0.5]}]}]},
      {"id": "spot", "name": "Wardrobe", "position": [5, 0, 5],
       "components": [{"type": "HideSpot", "fields": {"hidePoint": "inside"}}],
       "children": [{"id": "inside", "name": "Inside", "position": [0, 0, 1]}]},
      {"id": "hide", "name": "HideButton",
       "components": [{"type": "Button", "fields": {"onClick": [{"target": "pd", "operation": "HideInSpot"}]}}]},
      {"id": "unhide", "name": "UnhideButton",
       "components": [{"type": "Button", "fields": {"onClick": [{"target": "pd", "operation": "UnhideFromSpot"}]}}]},
      {"id": "crosshair", "name": "Crosshair", "components": [{"type": "Image"}]}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(text, "inline.json"), "");
    tw.Frame();

    GameObject* player = tw->Find("Player");
    ASSERT_NE(player, nullptr);
    auto* pd = player->GetComponent<PlayerDetection>();
    ASSERT_NE(pd, nullptr);
    EXPECT_FLOAT_EQ(pd->detectRange, 7);
    EXPECT_EQ(pd->holdPosition.Get(), &tw->Find("Player/Eye/Hand")->transform());

    pd->SetNearbyHideSpot(tw->Find("Wardrobe")->GetComponent<HideSpot>());
    // This frame brings up the hide button for the spot just set, before it is looked up and
    // clicked.
    tw.Frame();
    GameObject* hide = tw->Find("HideButton");
    ASSERT_NE(hide, nullptr);
    hide->GetComponent<engine::Button>()->Click();
    EXPECT_TRUE(pd->IsHidden());
    // The wardrobe at (5, 0, 5) plus its child's local offset of (0, 0, 1) gives (5, 0, 6).
    ExpectNear(player->transform().position(), {5, 0, 6}, "at the spot's hide point");
    tw->FindByPath("UnhideButton")->GetComponent<engine::Button>()->Click();
    EXPECT_FALSE(pd->IsHidden());
    ExpectNear(player->transform().position(), {5, 0, 5}, "out at the spot, which has no exit point");

    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find("PlayerDetection");
    ASSERT_NE(info, nullptr);
    // Scene files call these operations by name, so a renamed or unregistered one would break
    // buttons in scenes without any compile error. Only two of them are clicked above; the rest
    // are checked by lookup.
    for (const char* op :
         {"PickItem", "ThrowItem", "PutItem", "InteractDoor", "HideInSpot", "UnhideFromSpot", "ForceExitHide"})
        EXPECT_NE(info->FindOperation(op), nullptr) << op;
}

} // namespace
} // namespace zorvik
