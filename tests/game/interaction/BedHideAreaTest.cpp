// Bed hiding: the tagged trigger volume with its own buttons, the flattened and frozen player
// under the bed, the way back out, and which of several beds may hide the player.

#include "game/interaction/BedHideArea.h"

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/PlayerDetection.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Vec3;
using engine::testing::TestWorld;

// Exercises BedHideArea in a stepped physics world, comparing vectors per axis within 1e-4. A test
// places beds from a Rig and a Player, runs frames so that trigger contacts are reported, then
// calls HidePlayer and UnhidePlayer directly. Those calls act at once, while entering and leaving
// show up only after frames have run, so a moved player needs frames before the area's state is
// checked. Beds in one world compete through the shared current area, and hiding changes the
// player's scale, body and controller together.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Lies between the hidden vertical scale of 0.1 and the 0.9 that unhiding sets, so the player
// passes this test under the bed and fails it once out.
constexpr float kEnemyHiddenLimit = 0.15f; // the enemy's "flattened means hidden" test

// Raw pointers into the rig's world, which owns the objects: a Bed must not be used after its Rig
// is gone.
struct Bed {
    BedHideArea* area = nullptr;
    GameObject* hide = nullptr;
    GameObject* unhide = nullptr;
};

// A player root floating at `at`, carrying marker, controller, body, scanner and a child collider.
struct Player {
    GameObject* root = nullptr;
    Rigidbody* body = nullptr;
    FirstPersonController* controller = nullptr;
    PlayerDetection* pd = nullptr;

    // Gravity is off because the rig has no floor, so the player would otherwise fall out of the
    // volume while frames run. The collider sits on a child, so the area has to get from the
    // touching collider to the marker on the root.
    Player(TestWorld& tw, Vec3 at) {
        root = &tw.Create("Player");
        root->transform().SetPosition(at);
        body = root->AddComponent<Rigidbody>();
        body->useGravity = false;
        GameObject& capsule = tw.Create("Capsule", root);
        capsule.AddComponent<engine::SphereCollider>()->radius = 0.3f;
        controller = root->AddComponent<FirstPersonController>();
        pd = root->AddComponent<PlayerDetection>();
        root->AddComponent<PlayerRootMarker>()->playerDetection = pd;
    }
    // A teleport: the area learns of the enter or leave from the frames that follow.
    void MoveTo(Vec3 at) { root->transform().SetPosition(at); }
    float ScaleY() const { return root->transform().localScale().y; }
};

// The world is declared first because the two control objects are created from it in their
// initialisers. Beds made by the same rig share those controls.
struct Rig {
    TestWorld tw;
    GameObject& joystick = tw.Create("Joystick");
    GameObject& movement = tw.Create("MovementControls");

    // A 4x2x4 volume centred at `position`, hide point under it, exit point `exitOffset` away.
    Bed MakeBed(const std::string& name, Vec3 position, Vec3 exitOffset = {3, 0, 0}, const char* tag = "BedHide") {
        GameObject& o = tw.Create(name);
        o.SetTag(tag);
        o.transform().SetPosition(position);
        auto* volume = o.AddComponent<engine::BoxCollider>();
        volume->size = {4, 2, 4};
        volume->isTrigger = true;
        GameObject& hp = tw.Create(name + "Under", &o);
        // Relative to the bed, so a bed at (0, 1, 0) has its hide point at (0, 0.5, 0), the
        // position the tests expect while hidden.
        hp.transform().SetLocalPosition({0, -0.5f, 0});
        hp.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
        GameObject& ep = tw.Create(name + "Side", &o);
        ep.transform().SetLocalPosition(exitOffset);
        Bed bed;
        // Both buttons start out active, which lets a test see that the area's start hides them.
        bed.hide = &tw.Create(name + "HideButton");
        bed.unhide = &tw.Create(name + "UnhideButton");
        bed.area = o.AddComponent<BedHideArea>();
        // The references are filled in after the component is added, so this must happen before
        // the first frame, when the area starts and hides its buttons.
        bed.area->hidePoint = &hp.transform();
        bed.area->exitPoint = &ep.transform();
        bed.area->hideButton = bed.hide;
        bed.area->unhideButton = bed.unhide;
        bed.area->joystickRoot = &joystick;
        bed.area->movementControlsRoot = &movement;
        return bed;
    }
};

TEST(BedHideAreaTest, StartHidesBothButtonsAndEnteringShowsTheHideButton) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    // The volume reaches from x = -2 to 2, so a player of radius 0.3 at x = 8 is clear of it.
    Player player(r.tw, {8, 1, 0});
    r.tw.Frame();
    EXPECT_FALSE(bed.hide->activeSelf());
    EXPECT_FALSE(bed.unhide->activeSelf());
    player.MoveTo({0.5f, 1, 0});
    r.tw.Frames(2);
    EXPECT_TRUE(bed.area->IsPlayerInside());
    EXPECT_TRUE(bed.hide->activeSelf());
    EXPECT_EQ(BedHideArea::CurrentActiveArea(), bed.area);
    player.MoveTo({8, 1, 0});
    r.tw.Frames(2);
    EXPECT_FALSE(bed.area->IsPlayerInside());
    EXPECT_FALSE(bed.hide->activeSelf());
    EXPECT_FALSE(bed.unhide->activeSelf());
}

TEST(BedHideAreaTest, HidingFlattensAndFreezesThePlayerUnderTheBedLeavingOnlyTheLook) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    Player player(r.tw, {0.5f, 1, 0});
    r.tw.Frames(2);
    // Uneven values show that hiding leaves x and z alone and sets y to 0.1.
    player.root->transform().SetLocalScale({0.7f, 1, 0.8f});
    // A moving body proves that hiding clears the velocity as well as making the body kinematic.
    player.body->velocity = {2, 0, 1};

    bed.area->HidePlayer();
    EXPECT_TRUE(bed.area->IsPlayerHidden());
    ExpectNear(player.root->transform().position(), {0, 0.5f, 0}, "at the hide point");
    ExpectNear(player.root->transform().localScale(), {0.7f, 0.1f, 0.8f}, "only the vertical scale changes");
    EXPECT_LE(player.ScaleY(), kEnemyHiddenLimit);
    EXPECT_TRUE(player.body->isKinematic);
    ExpectNear(player.body->velocity, {0, 0, 0}, "stopped");
    EXPECT_FALSE(player.controller->playerCanMove);
    EXPECT_TRUE(player.controller->cameraCanMove);
    EXPECT_FALSE(r.joystick.activeSelf());
    EXPECT_FALSE(r.movement.activeSelf());
    EXPECT_FALSE(bed.hide->activeSelf());
    EXPECT_TRUE(bed.unhide->activeSelf());

    r.tw.Frames(10);
    ExpectNear(player.root->transform().position(), {0, 0.5f, 0}, "stays put while hidden");
    EXPECT_TRUE(bed.area->IsPlayerHidden());
}

// One row of the unhide table. The volume ends 2 units from the bed's centre, so an exit offset of
// 1 is still inside; at 4 the player's sphere begins at 3.7 and is outside.
struct UnhideCase {
    const char* what;
    float scaleBefore;
    Vec3 exitOffset;
    bool stillInside;
};

TEST(BedHideAreaTest, UnhidingPutsThePlayerAtTheExitWithTheNormalScale) {
    const UnhideCase cases[] = {
        {"exit beside the bed, inside the volume", 1.0f, {1, 0, 0}, true},
        {"exit outside the volume", 1.0f, {4, 0, 0}, false},
        {"scale before hiding was odd", 0.5f, {1, 0, 0}, true},
    };
    for (const UnhideCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        Bed bed = r.MakeBed("Bed", {0, 1, 0}, c.exitOffset);
        Player player(r.tw, {0.5f, 1, 0});
        player.root->transform().SetLocalScale({1, c.scaleBefore, 1});
        r.tw.Frames(2);
        bed.area->HidePlayer();
        r.tw.Frames(2);

        bed.area->UnhidePlayer();
        EXPECT_FALSE(bed.area->IsPlayerHidden());
        ExpectNear(player.root->transform().position(), Vec3{0, 1, 0} + c.exitOffset, "at the exit point");
        // The scale goes to a fixed 0.9 and not back to the saved one: the rows that start at 1.0
        // and at 0.5 both end here.
        EXPECT_FLOAT_EQ(player.ScaleY(), 0.9f);
        EXPECT_FALSE(player.body->isKinematic);
        ExpectNear(player.body->velocity, {0, 0, 0}, "still");
        EXPECT_TRUE(player.controller->playerCanMove);
        EXPECT_TRUE(player.controller->cameraCanMove);
        EXPECT_TRUE(r.joystick.activeSelf());
        EXPECT_TRUE(r.movement.activeSelf());
        EXPECT_FALSE(bed.unhide->activeSelf());
        EXPECT_TRUE(bed.hide->activeSelf()) << "inside until the next step reports the leave";
        r.tw.Frames(2);
        // For the outside exit, unhiding first shows the hide button from the old inside state,
        // and the reported leave then takes it away again.
        EXPECT_EQ(bed.area->IsPlayerInside(), c.stillInside);
        EXPECT_EQ(bed.hide->activeSelf(), c.stillInside);
    }
}

TEST(BedHideAreaTest, HideAndUnhideInTheWrongStateDoNothing) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    Player player(r.tw, {8, 1, 0});
    r.tw.Frames(2);
    bed.area->HidePlayer(); // player outside, never entered
    EXPECT_FALSE(bed.area->IsPlayerHidden());
    bed.area->UnhidePlayer();
    ExpectNear(player.root->transform().position(), {8, 1, 0}, "untouched");
    // Unhiding for real would have written 0.9, so a scale of 1 shows that the call returned
    // without touching the player.
    EXPECT_FLOAT_EQ(player.ScaleY(), 1);

    player.MoveTo({0.5f, 1, 0});
    r.tw.Frames(2);
    bed.area->HidePlayer();
    bed.area->HidePlayer(); // already hidden
    EXPECT_TRUE(bed.area->IsPlayerHidden());
    // The second call must not run the hiding steps again on a player that is already flat and
    // kinematic.
    EXPECT_FLOAT_EQ(player.ScaleY(), 0.1f);
}

TEST(BedHideAreaTest, AnAreaWithoutTheRequiredTagNeverAcceptsThePlayer) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0}, {3, 0, 0}, "Untagged");
    // Standing well inside the volume, so the tag is what keeps the player from being accepted.
    Player player(r.tw, {0.5f, 1, 0});
    r.tw.Frames(2);
    EXPECT_FALSE(bed.area->IsPlayerInside());
    EXPECT_FALSE(bed.hide->activeSelf());
    bed.area->HidePlayer();
    EXPECT_FALSE(bed.area->IsPlayerHidden());

    // A custom tag works the same way.
    Rig custom;
    Bed other = custom.MakeBed("Cot", {0, 1, 0}, {3, 0, 0}, "Cot");
    // Set before any frame runs, because the player already overlaps the volume and the enter is
    // judged against this tag.
    other.area->requiredTriggerTag = "Cot";
    Player p2(custom.tw, {0.5f, 1, 0});
    custom.tw.Frames(2);
    EXPECT_TRUE(other.area->IsPlayerInside());
}

TEST(BedHideAreaTest, OnlyTheLastEnteredAreaMayHideThePlayer) {
    Rig r;
    // The first volume covers x from -2 to 2 and the second from 1 to 5. The player at x = 0
    // reaches only the first; at 1.5 it is in both, and the area entered last becomes the current
    // one.
    Bed first = r.MakeBed("First", {0, 1, 0});
    Bed second = r.MakeBed("Second", {3, 1, 0});
    Player player(r.tw, {0, 1, 0});
    r.tw.Frames(2);
    ASSERT_EQ(BedHideArea::CurrentActiveArea(), first.area);
    player.MoveTo({1.5f, 1, 0}); // inside both now
    r.tw.Frames(2);
    ASSERT_EQ(BedHideArea::CurrentActiveArea(), second.area);

    // The player is still inside the first volume, but being inside is not enough: the area must
    // also be the current one.
    first.area->HidePlayer();
    EXPECT_FALSE(first.area->IsPlayerHidden());
    EXPECT_FLOAT_EQ(player.ScaleY(), 1);
    second.area->HidePlayer();
    EXPECT_TRUE(second.area->IsPlayerHidden());
}

TEST(BedHideAreaTest, LeavingWhileHiddenChangesNothing) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    Player player(r.tw, {0.5f, 1, 0});
    r.tw.Frames(2);
    bed.area->HidePlayer();
    // The leave clears the inside state but must not end the hiding. The player is still flattened
    // and frozen, so the unhide button has to stay up as the way out.
    player.MoveTo({9, 1, 0}); // dragged out while hidden
    r.tw.Frames(2);
    EXPECT_FALSE(bed.area->IsPlayerInside());
    EXPECT_TRUE(bed.area->IsPlayerHidden());
    EXPECT_TRUE(bed.unhide->activeSelf());
    bed.area->UnhidePlayer();
    EXPECT_FALSE(bed.hide->activeSelf()) << "outside: no hide button after leaving";
}

TEST(BedHideAreaTest, TheRespawnResetOfTheScannerDoesNotClearBedHiding) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    Player player(r.tw, {0.5f, 1, 0});
    r.tw.Frames(2);
    bed.area->HidePlayer();
    // The scanner's reset and the bed both concern the same player. Giving movement back here
    // would let a flattened player walk while the bed still counts them as hidden.
    player.pd->ResetInteractionStateForRespawn();
    r.tw.Frame();
    EXPECT_TRUE(bed.area->IsPlayerHidden());
    EXPECT_FLOAT_EQ(player.ScaleY(), 0.1f);
    EXPECT_FALSE(player.controller->playerCanMove);
    bed.area->UnhidePlayer();
    EXPECT_FALSE(bed.area->IsPlayerHidden());
}

TEST(BedHideAreaTest, MissingPartsAreFilledInOrRefusedSafely) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    // Removed before the first frame. MakeBed also leaves the controller and body references
    // unset, so the area has to fill those from the player.
    bed.area->hidePoint = nullptr;
    Player player(r.tw, {0.5f, 1, 0});
    r.tw.Frames(2);
    // Controller and body were taken from the player root on entry.
    EXPECT_EQ(bed.area->firstPersonController.Get(), player.controller);
    EXPECT_EQ(bed.area->playerRb.Get(), player.body);

    // Cleared so that the warning found below comes from the refused hide and not from the setup.
    r.tw.log().Clear();
    bed.area->HidePlayer();
    EXPECT_FALSE(bed.area->IsPlayerHidden()) << "no hide point: no hiding in the open";
    EXPECT_TRUE(r.tw.log().Contains(engine::LogLevel::Warning, "hidePoint"));

    Rig r2;
    Bed noExit = r2.MakeBed("Bed", {0, 1, 0});
    // With no exit point, unhiding restores scale and control at the hide point, (0, 0.5, 0). The
    // null joystick root must be skipped on both calls.
    noExit.area->exitPoint = nullptr;
    noExit.area->joystickRoot = nullptr;
    Player p2(r2.tw, {0.5f, 1, 0});
    r2.tw.Frames(2);
    noExit.area->HidePlayer();
    noExit.area->UnhidePlayer();
    EXPECT_FALSE(noExit.area->IsPlayerHidden()) << "without an exit point the player still gets out";
    ExpectNear(p2.root->transform().position(), {0, 0.5f, 0}, "where they lay");
    EXPECT_FLOAT_EQ(p2.ScaleY(), 0.9f);
}

TEST(BedHideAreaTest, CollidersWithoutAPlayerMarkerAreIgnored) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    // Has a body and an overlapping collider just as the player does, but no PlayerRootMarker, so
    // the contact must be ignored.
    GameObject& crate = r.tw.Create("Crate");
    crate.transform().SetPosition({0.5f, 1, 0});
    crate.AddComponent<Rigidbody>()->useGravity = false;
    crate.AddComponent<engine::SphereCollider>()->radius = 0.3f;
    r.tw.Frames(2);
    EXPECT_FALSE(bed.area->IsPlayerInside());
    EXPECT_FALSE(bed.hide->activeSelf());
}

TEST(BedHideAreaTest, OnlyTheRememberedPlayerLeavingCounts) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {0, 1, 0});
    Player earlier(r.tw, {0.5f, 1, 0});
    r.tw.Frames(2);
    // The two spheres cover x from 0.2 to 0.8 and from -0.8 to -0.2, so they do not touch and push
    // each other out of place.
    Player later(r.tw, {-0.5f, 1, 0}); // enters last: the area follows this root now
    r.tw.Frames(2);
    // This root is no longer the remembered one, so its leaving must not clear the inside state or
    // hide the button.
    earlier.MoveTo({9, 1, 0});
    r.tw.Frames(2);
    EXPECT_TRUE(bed.area->IsPlayerInside());
    EXPECT_TRUE(bed.hide->activeSelf());
    later.MoveTo({-9, 1, 0});
    r.tw.Frames(2);
    EXPECT_FALSE(bed.area->IsPlayerInside());
}

TEST(BedHideAreaTest, SearchPositionIsTheSearchPointElseTheArea) {
    Rig r;
    Bed bed = r.MakeBed("Bed", {2, 1, 0});
    // No frame has run, so the position is worked out at the call from the area's own transform.
    ExpectNear(bed.area->GetSearchPosition(), {2, 1, 0}, "no search point");
    GameObject& point = r.tw.Create("Foot");
    point.transform().SetPosition({2, 0, 3});
    bed.area->hexmoraSearchPoint = &point.transform();
    ExpectNear(bed.area->GetSearchPosition(), {2, 0, 3}, "search point");
}

} // namespace
} // namespace zorvik
