// The persistent balance keeper: its Set operations add to what is stored and flush at once, and
// there is exactly one manager, created on first use and kept across scene loads.

#include "game/objectives/PlayerPrefManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "support/ScratchDir.h"
#include "support/TestWorld.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>

namespace zorvik::objectivestest {
namespace {

using engine::testing::ScratchDir;
using engine::testing::TestWorld;

// What the settings file on disk says now: proves a write was flushed, not only held in memory.
int OnDisk(TestWorld& tw, const std::string& key) {
    // Reads the file through a second store with its own log, so values cached in the world's
    // store cannot hide a missing flush. An absent key gives -999, which no case expects as a
    // balance.
    engine::Log log;
    engine::SettingsStore disk(tw->settings().File(), log);
    disk.Load();
    return disk.GetInt(key, -999);
}

// Leaves out managers already marked for destruction, because a duplicate can still be found
// between its Destroy call and its removal.
size_t LiveManagers(engine::World& world) {
    size_t count = 0;
    for (PlayerPrefManager* m : world.FindObjectsOfType<PlayerPrefManager>(true))
        if (!m->gameObject().IsDestroyPending()) ++count;
    return count;
}

// Member pointers let one loop drive the three set and get pairs. The cases cover repeated adds,
// negative amounts, a balance below zero (3 - 5 = -2) and both ends of the int range.
TEST(PlayerPrefManagerTest, SetOperationsAddToTheStoredBalanceAndFlushEachWrite) {
    using Set = void (PlayerPrefManager::*)(int);
    using Get = int (PlayerPrefManager::*)();
    struct Case {
        const char* key;
        Set set;
        Get get;
        // Because INT_MIN means that no key is written, the case near the bottom of the range
        // starts from INT_MIN + 1; adding -3 must then stop at INT_MIN instead of wrapping round.
        int stored; // INT_MIN: absent
        std::initializer_list<int> amounts;
        int expected;
    };
    const Case cases[] = {
        {"Coins", &PlayerPrefManager::SetGameCoins, &PlayerPrefManager::GetGameCoins, INT_MIN, {5, 5}, 10},
        {"Coins", &PlayerPrefManager::SetGameCoins, &PlayerPrefManager::GetGameCoins, 100, {-30}, 70},
        {"Diamonds", &PlayerPrefManager::SetGameDiamonds, &PlayerPrefManager::GetGameDiamonds, INT_MIN, {3, -5}, -2},
        {"Diamonds", &PlayerPrefManager::SetGameDiamonds, &PlayerPrefManager::GetGameDiamonds, INT_MAX, {1}, INT_MAX},
        {"Gems", &PlayerPrefManager::SetGameGems, &PlayerPrefManager::GetGameGems, 2, {7}, 9},
        {"Gems", &PlayerPrefManager::SetGameGems, &PlayerPrefManager::GetGameGems, INT_MIN + 1, {-3}, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " from " << c.stored << " to " << c.expected);
        // A new directory per case keeps one balance from leaking into the next. It is declared
        // before the world, so it is destroyed after it and the settings file has a home until the
        // world is gone.
        ScratchDir dir;
        ASSERT_TRUE(dir.Valid());
        engine::WorldOptions options;
        options.dataDirectory = dir.Path();
        TestWorld tw(options);
        // Written before the manager is first used, as a balance left by an earlier run would be.
        if (c.stored != INT_MIN) tw->settings().SetInt(c.key, c.stored);
        PlayerPrefManager& manager = PlayerPrefManager::Instance(tw.world());
        EXPECT_EQ((manager.*c.get)(), c.stored == INT_MIN ? 0 : c.stored) << "absent reads as 0";
        int runningTotal = c.stored == INT_MIN ? 0 : c.stored;
        for (int amount : c.amounts) {
            (manager.*c.set)(amount);
            // Added in 64 bits because overflowing an int is undefined behaviour; the next line
            // then clamps. INT_MAX + 1 becomes INT_MAX.
            long long sum = static_cast<long long>(runningTotal) + amount;
            runningTotal = sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
            EXPECT_EQ(OnDisk(tw, c.key), runningTotal) << "flushed after every write";
        }
        EXPECT_EQ((manager.*c.get)(), c.expected);
        // Also shows that reading the balance creates no key of its own.
        EXPECT_EQ(tw->settings().Keys().size(), 1u) << "only its own key is written";
    }
}

// The arguments go to coins, diamonds and gems in that order. Coins start at 1, so 1 + 10 + 1 =
// 12; diamonds give 20 - 2 = 18, and gems 30 + 0 = 30.
TEST(PlayerPrefManagerTest, SetGameRewardMakesTheThreeAdditions) {
    TestWorld tw;
    tw->settings().SetInt("Coins", 1);
    PlayerPrefManager& manager = PlayerPrefManager::Instance(tw.world());
    manager.SetGameReward(10, 20, 30);
    manager.SetGameReward(1, -2, 0);
    EXPECT_EQ(manager.GetGameCoins(), 12);
    EXPECT_EQ(manager.GetGameDiamonds(), 18);
    EXPECT_EQ(manager.GetGameGems(), 30);
    EXPECT_FALSE(tw->settings().HasKey("PlayerGems"));
}

TEST(PlayerPrefManagerTest, ADamagedStoredBalanceWarnsAndCountsFromZero) {
    TestWorld tw;
    // Stores a value of the wrong type under the coin key. It is read as 0, so adding 4 gives 4,
    // and that write replaces the float with an integer.
    tw->settings().SetFloat("Coins", 2.5f);
    PlayerPrefManager& manager = PlayerPrefManager::Instance(tw.world());
    EXPECT_EQ(manager.GetGameCoins(), 0);
    manager.SetGameCoins(4);
    EXPECT_EQ(tw->settings().GetInt("Coins"), 4);
    EXPECT_TRUE(tw.log().Contains(engine::LogLevel::Warning, "'Coins' is not an integer"));
}

TEST(PlayerPrefManagerTest, InstanceCreatesOnePersistentManagerOnFirstUse) {
    SceneHarness scene;
    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"name": "Menu"}]})"));
    // Loading a scene and running a frame makes no manager; the first call to Instance does.
    EXPECT_EQ(LiveManagers(scene.world()), 0u);

    PlayerPrefManager& first = PlayerPrefManager::Instance(scene.world());
    EXPECT_EQ(first.gameObject().name(), "PlayerPrefManager");
    // Belonging to the persistent scene is what lets the object outlive the load below, which
    // replaces the scene's own objects.
    EXPECT_EQ(first.gameObject().scene(), engine::kPersistentScene);
    EXPECT_EQ(PlayerPrefManager::_instance.Get(), &first);
    EXPECT_EQ(&PlayerPrefManager::Instance(scene.world()), &first) << "the second use finds the same one";

    ASSERT_TRUE(scene.LoadAndStart(R"({"objects": [{"name": "Play"}]})"));
    EXPECT_EQ(&PlayerPrefManager::Instance(scene.world()), &first) << "kept across the scene load";
    EXPECT_EQ(LiveManagers(scene.world()), 1u);
}

TEST(PlayerPrefManagerTest, InstanceTakesAManagerPlacedInTheScene) {
    SceneHarness scene;
    ASSERT_TRUE(
        scene.LoadAndStart(R"({"objects": [{"name": "Prefs", "components": [{"type": "PlayerPrefManager"}]}]})"));
    // Named differently from the object Instance would create, so the lookup by
    // "PlayerPrefManager" at the end can tell whether a second one was made.
    PlayerPrefManager* placed = scene.Get<PlayerPrefManager>("Prefs");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->gameObject().scene(), engine::kPersistentScene);
    EXPECT_EQ(&PlayerPrefManager::Instance(scene.world()), placed);
    EXPECT_EQ(scene.world().Find("PlayerPrefManager"), nullptr) << "nothing new was made";
}

// The second scene brings its own manager while the first is still alive. The first must win,
// since other code may hold a reference to it; the newcomer is removed together with its object.
TEST(PlayerPrefManagerTest, TwoManagersInTwoScenesLeaveExactlyOne) {
    SceneHarness scene;
    ASSERT_TRUE(
        scene.LoadAndStart(R"({"objects": [{"name": "PrefsA", "components": [{"type": "PlayerPrefManager"}]}]})"));
    PlayerPrefManager* first = scene.Get<PlayerPrefManager>("PrefsA");
    ASSERT_NE(first, nullptr);
    first->SetGameCoins(3);

    ASSERT_TRUE(
        scene.LoadAndStart(R"({"objects": [{"name": "PrefsB", "components": [{"type": "PlayerPrefManager"}]}]})"));
    // Gives the duplicate's destruction time to finish: the unfiltered count below would still
    // include a manager that is only marked for removal.
    scene.tw().Frame();
    EXPECT_EQ(LiveManagers(scene.world()), 1u);
    EXPECT_EQ(scene.world().FindObjectsOfType<PlayerPrefManager>(true).size(), 1u) << "the copy's object is gone";
    EXPECT_EQ(scene.Object("PrefsB"), nullptr);
    EXPECT_EQ(&PlayerPrefManager::Instance(scene.world()), first) << "the first one stays";
    EXPECT_EQ(first->GetGameCoins(), 3);
}

// The instance handle is static and outlives any one world. The inner block destroys the world,
// after which the handle must read as empty rather than point at freed memory.
TEST(PlayerPrefManagerTest, AManagerOfAWorldThatIsGoneReadsAsNone) {
    {
        TestWorld tw;
        PlayerPrefManager::Instance(tw.world());
        EXPECT_TRUE(PlayerPrefManager::_instance);
    }
    EXPECT_FALSE(PlayerPrefManager::_instance);

    TestWorld next;
    PlayerPrefManager& fresh = PlayerPrefManager::Instance(next.world());
    // The manager has to live in the world passed in, or its balances would go to another world's
    // settings.
    EXPECT_EQ(&fresh.world(), &next.world());
    EXPECT_EQ(LiveManagers(next.world()), 1u);
}

} // namespace
} // namespace zorvik::objectivestest
