// The play scene's gem balance: the counter starts from the stored "Gems", every gem pickup the
// player touches adds one and is written back at once, and the shop's balance is left alone.

#include "game/objectives/GemsManager.h"

#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/Text.h"
#include "game/objectives/PlayerGemCollector.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>

namespace zorvik::objectivestest {
namespace {

// The harness serves its scenes from memory; the gem sound is served beside them.
void AddClip(SceneHarness& scene, const std::string& path) {
    // The pointer form of the cast gives null for another asset type, so the assertion reports it
    // instead of an exception. ASSERT leaves only this helper; the caller carries on.
    const auto* assets = dynamic_cast<const MemoryAssets*>(&scene.world().assets());
    ASSERT_NE(assets, nullptr);
    const_cast<MemoryAssets*>(assets)->files[path] = engine::audiotest::MakeWav(0.5);
}

// Builds a trigger box 0.3 wide. With gems 2 units apart and a player 0.5 wide, one visit touches
// a single gem.
std::string Gem(const std::string& name, float x, const std::string& tag = "Gem") {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(x) +
           R"(, 0, 0], "components": [{"type": "BoxCollider", "fields": {"isTrigger": true, "size": [0.3, 0.3, 0.3]}}]})";
}

// A counter with its sound, the player's body (kinematic, away from everything) with the
// collector, and three gems in a row at x = 2, 4, 6 plus whatever else is given.
std::string GemScene(bool withManager = true, const std::string& extra = "") {
    std::string objects = R"({"objects": [
        {"id": "label", "name": "GemsLabel", "components": [{"type": "Text"}]},
        {"id": "sound", "name": "GemSound", "components": [{"type": "AudioSource", "fields": {
            "clip": "sounds/gem.wav", "playOnAwake": false}}]},
        {"name": "Player", "tag": "Player", "position": [0, 10, 0], "components": [
            {"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}},
            {"type": "BoxCollider", "fields": {"size": [0.5, 0.5, 0.5]}},
            {"type": "PlayerGemCollector"}]},
        )" + Gem("Gem1", 2) +
                          ",\n" + Gem("Gem2", 4) + ",\n" + Gem("Gem3", 6) + extra;
    // Comes last, so `extra` must bring its own leading comma, as the "Bauble" test does.
    if (withManager)
        objects += R"(, {"name": "Gems", "components": [{"type": "GemsManager", "fields": {
            "GemsCounter": "label", "GemsSound": "sound"}}]})";
    return objects + "]}";
}

class GemsTest : public ::testing::Test {
protected:
    // Adds the sound before any test loads a scene that refers to it.
    GemsTest() { AddClip(scene, "sounds/gem.wav"); }

    std::string Label() { return scene.Get<engine::Text>("GemsLabel")->text; }
    // Needs a loaded scene with an object named "Gems", so it is not for scenes built without the
    // manager.
    GemsManager& Manager() { return *scene.Get<GemsManager>("Gems"); }
    int Sounds() { return scene.Get<engine::AudioSource>("GemSound")->playCount(); }
    // Walks the player onto the spot and away again.
    void Visit(float x) {
        // The body is kinematic, so it goes just where it is put. The frames after each move let
        // physics report the contact, and moving back up ends it before the next visit.
        engine::Rigidbody* body = scene.Get<engine::Rigidbody>("Player");
        body->SetPosition({x, 0, 0});
        scene.tw().Frames(3);
        body->SetPosition({0, 10, 0});
        scene.tw().Frames(3);
    }

    SceneHarness scene;
};

// The store belongs to the harness and outlives a scene load, so loading twice on one harness
// stands for two visits.
TEST_F(GemsTest, AFreshInstallCountsFromZeroAndTheNextVisitStartsWhereThisOneEnded) {
    ASSERT_TRUE(scene.LoadAndStart(GemScene()));
    EXPECT_EQ(Label(), "Gems: 0");
    EXPECT_EQ(GemsManager::instance.Get(), &Manager());

    struct Pickup {
        const char* gem;
        float x;
    };
    int expected = 0;
    for (Pickup p : {Pickup{"Gem1", 2}, Pickup{"Gem2", 4}, Pickup{"Gem3", 6}}) {
        SCOPED_TRACE(p.gem);
        const char* gem = p.gem;
        Visit(p.x);
        ++expected;
        EXPECT_EQ(Label(), "Gems: " + std::to_string(expected));
        // The fallback of -1 can't be mistaken for a count, so a key that was never written fails
        // clearly.
        EXPECT_EQ(scene.store().GetInt("Gems", -1), expected) << "written at once";
        EXPECT_EQ(scene.Object(gem), nullptr) << "the pickup is gone";
        EXPECT_EQ(Sounds(), expected) << "one sound per gem";
    }
    EXPECT_EQ(Manager().gems, 3);
    EXPECT_FALSE(scene.store().HasKey("PlayerGems")) << "the shop's balance is not touched";

    // The reload brings all three gems back but keeps the stored 3, so picking up the one at x = 4
    // gives 4.
    ASSERT_TRUE(scene.LoadAndStart(GemScene()));
    EXPECT_EQ(Label(), "Gems: 3");
    Visit(4);
    EXPECT_EQ(Label(), "Gems: 4");
    EXPECT_EQ(scene.store().GetInt("Gems"), 4);
}

TEST_F(GemsTest, ShopGemsAndPlayGemsAreSeparateBalances) {
    // A balance other than zero, so reading or writing the wrong key would show as 50 or 51.
    scene.store().SetInt("PlayerGems", 50);
    ASSERT_TRUE(scene.LoadAndStart(GemScene()));
    EXPECT_EQ(Label(), "Gems: 0") << "the shop's balance is not shown in play";
    Visit(2);
    EXPECT_EQ(scene.store().GetInt("PlayerGems"), 50);
    EXPECT_EQ(scene.store().GetInt("Gems"), 1);
}

TEST_F(GemsTest, OnlyGemTaggedCollidersAreCounted) {
    // The bauble is built just like a gem except for its tag, so the tag alone decides.
    ASSERT_TRUE(scene.LoadAndStart(GemScene(true, ",\n" + Gem("Bauble", 8, "Item"))));
    Visit(8);
    EXPECT_EQ(Label(), "Gems: 0");
    EXPECT_NE(scene.Object("Bauble"), nullptr) << "anything else is left where it is";
    EXPECT_EQ(Sounds(), 0);
    // No key at all: starting with an empty balance writes nothing either, only a pickup does.
    EXPECT_FALSE(scene.store().HasKey("Gems"));
}

TEST_F(GemsTest, WithoutAManagerAGemIsNeitherCountedNorLost) {
    ASSERT_TRUE(scene.LoadAndStart(GemScene(false)));
    Visit(2);
    // The gem is removed only once it has been counted; with nobody to count it, it stays in
    // place.
    EXPECT_NE(scene.Object("Gem1"), nullptr);
    EXPECT_TRUE(scene.Warned("no GemsManager"));
    EXPECT_FALSE(scene.store().HasKey("Gems"));
}

// Sums stop at the limits of int: INT_MAX - 1 plus 5 gives INT_MAX, and INT_MIN + 1 minus 5 gives
// INT_MIN. Zero is no limit, so 1 minus 4 gives -3.
TEST_F(GemsTest, AddGemsAddsToTheStoredBalanceAndNeverWrapsAround) {
    struct Case {
        int stored;
        std::initializer_list<int> amounts;
        int expected;
    };
    for (const Case& c : {Case{0, {1}, 1}, Case{7, {2, 3}, 12}, Case{5, {-2}, 3}, Case{1, {-4}, -3},
                          Case{INT_MAX - 1, {5}, INT_MAX}, Case{INT_MIN + 1, {-5}, INT_MIN}}) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << ", expected " << c.expected);
        // A new harness for each case, so the stored start value and the scene owe nothing to the
        // case before.
        SceneHarness fresh;
        AddClip(fresh, "sounds/gem.wav");
        fresh.store().SetInt("Gems", c.stored);
        ASSERT_TRUE(fresh.LoadAndStart(GemScene()));
        GemsManager& manager = *fresh.Get<GemsManager>("Gems");
        for (int amount : c.amounts) manager.AddGems(amount);
        EXPECT_EQ(manager.gems, c.expected);
        // The field, the store and the label must agree after every change, also at the limits.
        EXPECT_EQ(fresh.store().GetInt("Gems"), c.expected);
        EXPECT_EQ(fresh.Get<engine::Text>("GemsLabel")->text, "Gems: " + std::to_string(c.expected));
    }
}

// The balance must already be loaded when AddGems runs: 10 plus 1 is stored as 11. The start step
// that follows must neither reset it nor add to it again.
TEST_F(GemsTest, AGemCountedBeforeTheStartStepAddsToTheStoredBalance) {
    scene.store().SetInt("Gems", 10);
    ASSERT_TRUE(scene.Load(GemScene())); // creation steps only
    Manager().AddGems(1);
    EXPECT_EQ(scene.store().GetInt("Gems"), 11);
    scene.tw().Frame();
    EXPECT_EQ(Label(), "Gems: 11");
}

TEST_F(GemsTest, ADamagedStoredBalanceWarnsAndCountsFromZero) {
    // Text under a key that is read as an integer.
    scene.store().SetString("Gems", "lots");
    ASSERT_TRUE(scene.LoadAndStart(GemScene()));
    EXPECT_EQ(Label(), "Gems: 0");
    EXPECT_TRUE(scene.Warned("'Gems' is not an integer"));
}

TEST_F(GemsTest, WorksWithoutALabelAndWarnsWithoutASound) {
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"name": "Gems", "components": [{"type": "GemsManager"}]}]})"));
    EXPECT_TRUE(scene.Warned("has no GemsSound"));
    Manager().AddGems(2);
    // Without a label, both the refresh inside AddGems and this direct call must do nothing
    // harmful, and the count is still stored.
    Manager().UpdateGemsUI();
    EXPECT_EQ(scene.store().GetInt("Gems"), 2);
}

// A plain TEST without the fixture, because it has to outlive its harness to look at `instance`
// afterwards.
TEST(GemsManagerInstanceTest, IsTheLastOneCreatedAndReadsAsNoneOnceItsSceneIsGone) {
    {
        SceneHarness scene;
        ASSERT_TRUE(scene.Load(R"({"objects": [{"name": "A", "components": [{"type": "GemsManager"}]},
                                               {"name": "B", "components": [{"type": "GemsManager"}]}]})"));
        // Both managers exist; B is created after A and takes its place.
        EXPECT_EQ(GemsManager::instance.Get(), scene.Get<GemsManager>("B"));
        // Loading an empty scene destroys B. The static Ref then reads as null instead of pointing
        // at a dead object.
        ASSERT_TRUE(scene.Load(R"({"objects": []})"));
        EXPECT_EQ(GemsManager::instance.Get(), nullptr);
    }
    EXPECT_EQ(GemsManager::instance.Get(), nullptr);
}

} // namespace
} // namespace zorvik::objectivestest
