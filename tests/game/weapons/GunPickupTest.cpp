// The plain gun pickup in a real physics world: only the player (whatever carries the scanner)
// takes it, once; it switches the gun on, tells a real task chain and goes, storing nothing.

#include "engine/app/EngineTypes.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/scene/SceneFile.h"
#include "engine/services/SettingsStore.h"
#include "game/GameTypes.h"
#include "game/interaction/PlayerDetection.h"
#include "game/objectives/TaskManager.h"
#include "game/weapons/GunPickup.h"
#include "game/weapons/GunReward.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;
using engine::physicstest::Body;
using engine::physicstest::Box;
using engine::testing::TestWorld;

// Parking place high above the pickup volume, where a walker's small box does not touch it.
constexpr Vec3 kAway{0, 10, 0};

// The other task fields keep their defaults, so one pickup signal is enough to complete it.
TaskData PickGunTask() {
    TaskData task;
    task.taskType = TaskType::PickGun;
    return task;
}

// A pickup volume at the origin, the gun it hands over (off), and a task chain of two gun tasks.
struct PickupWorld {
    // Leaving out the gun leaves the pickup's reference null, and leaving out the tasks means
    // there is no TaskManager to signal.
    explicit PickupWorld(bool withGun = true, bool withTasks = true) {
        engine::PhysicsWorld::Of(tw.world());
        if (withTasks) {
            tasks = tw.Create("Tasks").AddComponent<TaskManager>();
            // The second task is there to show a repeated signal: with a single one, nothing would
            // be left for a second pickup to complete.
            tasks->tasks = {PickGunTask(), PickGunTask()};
        }
        if (withGun) gun = &tw.Create("GunUI", nullptr, false);
        // Created inactive so that the trigger flag and the gun reference are set before the
        // pickup comes to life.
        pickupObject = &tw.Create("Pickup", nullptr, false);
        pickupObject->AddComponent<engine::BoxCollider>()->isTrigger = true;
        pickup = pickupObject->AddComponent<GunPickup>();
        pickup->gunUIOrWeapon = gun;
        pickupObject->SetActive(true);
        tw.Frame();
    }

    // The player as the game builds it: a body with the scanner on the root, the collider on a child.
    Rigidbody& Player(bool scannerOnRoot = true) {
        // The collider that touches the volume belongs to the child, while the body is on the
        // root. With the scanner on the root, the pickup has to look beyond the touching object to
        // recognise the player.
        GameObject& root = tw.Create("Player");
        root.SetTag("Player");
        root.transform().SetPosition(kAway);
        Rigidbody& body = Body(root, 1, false);
        GameObject& feet = Box(tw, "Feet", kAway, {0.4f, 0.4f, 0.4f}, &root);
        if (scannerOnRoot) root.AddComponent<PlayerDetection>();
        else feet.AddComponent<PlayerDetection>();
        return body;
    }
    // Has a body and a collider like the player but no PlayerDetection, so a tag is the only thing
    // that can make it look like one.
    Rigidbody& Stranger(const std::string& name, const std::string& tag) {
        GameObject& o = Box(tw, name, kAway, {0.4f, 0.4f, 0.4f});
        o.SetTag(tag);
        return Body(o, 1, false);
    }
    // The body is placed directly inside the volume and given a few frames for physics to report
    // the contact. Moving it out again lets a later call produce a fresh entry.
    void Cross(Rigidbody& walker) {
        walker.SetPosition({0, 0, 0});
        tw.Frames(3);
        walker.SetPosition(kAway);
        tw.Frames(3);
    }

    TestWorld tw;
    TaskManager* tasks = nullptr;
    GameObject* gun = nullptr;
    GameObject* pickupObject = nullptr;
    GunPickup* pickup = nullptr;
};

TEST(GunPickupTest, ThePlayerTakesItWhereverTheScannerSitsOnItsBody) {
    for (bool scannerOnRoot : {true, false}) {
        SCOPED_TRACE(testing::Message() << "scanner on the " << (scannerOnRoot ? "root" : "collider's own object"));
        PickupWorld w;
        ASSERT_FALSE(w.tasks->TaskCompleted());
        w.Cross(w.Player(scannerOnRoot));
        EXPECT_TRUE(w.pickup->IsPicked());
        EXPECT_TRUE(w.gun->activeSelf());
        EXPECT_TRUE(w.tasks->TaskCompleted()) << "the gun task hears of the pickup";
        EXPECT_FALSE(w.pickupObject->activeSelf());
        // FindByPath also finds inactive objects, so a result here tells switched off apart from
        // destroyed.
        EXPECT_NE(w.tw->FindByPath("Pickup"), nullptr) << "switched off, not destroyed";
    }
}

// The three walkers cross one after another in the same world, so the final checks cover them
// together.
TEST(GunPickupTest, AnythingThatIsNotPartOfThePlayerLeavesItInPlace) {
    PickupWorld w;
    w.Cross(w.Stranger("ThrownCup", "Item"));
    w.Cross(w.Stranger("Hexmora", "Enemy"));
    w.Cross(w.Stranger("Impostor", "Player")); // the tag alone is not the player
    EXPECT_FALSE(w.pickup->IsPicked());
    EXPECT_TRUE(w.pickupObject->activeSelf());
    EXPECT_FALSE(w.gun->activeSelf());
    EXPECT_FALSE(w.tasks->TaskCompleted());
}

TEST(GunPickupTest, ItIsTakenOnlyOnce) {
    PickupWorld w;
    Rigidbody& player = w.Player();
    w.Cross(player);
    ASSERT_TRUE(w.tasks->TaskCompleted());
    // Moving on clears the completed state, so a second signal would show up as the new task being
    // completed.
    w.tasks->NextTask(); // the second gun task
    w.gun->SetActive(false);
    // The object is switched back on by hand, which leaves the picked state as it was. That state
    // alone has to turn the second visit away, so the gun stays off and the pickup stays on.
    w.pickupObject->SetActive(true);
    w.Cross(player);
    EXPECT_FALSE(w.tasks->TaskCompleted()) << "a picked pickup does not signal again";
    EXPECT_FALSE(w.gun->activeSelf());
    EXPECT_TRUE(w.pickupObject->activeSelf());
}

TEST(GunPickupTest, WithoutAGunOrATaskChainItIsStillTakenQuietly) {
    PickupWorld w(false, false);
    // Warnings from building the scene are dropped. The player is created after this, so its
    // scanner's warning is still in the log and has to be let through below.
    w.tw.log().Clear();
    w.Cross(w.Player());
    EXPECT_TRUE(w.pickup->IsPicked());
    EXPECT_FALSE(w.pickupObject->activeSelf());
    // The bare scanner complains of its missing camera; nothing else may.
    for (const std::string& warning : w.tw.Warnings())
        EXPECT_NE(warning.find("PlayerDetection"), std::string::npos) << warning;
}

TEST(GunPickupTest, NothingIsStoredSoALaterVisitOffersItAgain) {
    // Built without a task chain, so no saved task progress can end up in the settings and the
    // check for no keys at all speaks for the pickup alone.
    PickupWorld w(true, false);
    w.Cross(w.Player());
    ASSERT_TRUE(w.pickup->IsPicked());
    EXPECT_FALSE(w.tw->settings().HasKey(GunReward::kGunPickedKey));
    EXPECT_TRUE(w.tw->settings().Keys().empty());
}

TEST(GunPickupTest, LoadsFromASceneFile) {
    // Component types have to be registered before loading, because the scene text names them as
    // strings.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    constexpr const char* kScene = R"({"objects": [
      {"id": "gun", "name": "Gun", "active": false},
      {"id": "pickup", "name": "Pickup", "components": [
         {"type": "BoxCollider", "fields": {"isTrigger": true}},
         {"type": "GunPickup", "fields": {"gunUIOrWeapon": "gun"}}]},
      {"id": "plain", "name": "Plain", "components": [{"type": "GunPickup"}]}
    ]})";
    // LoadSceneText returns the error text, so an empty string means success.
    ASSERT_EQ(tw.LoadSceneText(kScene, "pickups.json"), "");

    auto* pickup = tw->Find("Pickup")->GetComponent<GunPickup>();
    ASSERT_NE(pickup, nullptr);
    // The gun is inactive in the scene, hence the lookup by path. The id in the field must resolve
    // to that very object.
    EXPECT_EQ(pickup->gunUIOrWeapon.Get(), tw->FindByPath("Gun"));
    EXPECT_FALSE(pickup->IsPicked());
    auto* plain = tw->Find("Plain")->GetComponent<GunPickup>();
    ASSERT_NE(plain, nullptr);
    // A field left out of the scene stays a null reference, which is a valid setup for a pickup.
    EXPECT_EQ(plain->gunUIOrWeapon.Get(), nullptr);
}

} // namespace
} // namespace zorvik
