// The gun reward in a real physics world: the ad switches decide which ad is asked for, the gun is
// given in every case, "GunPicked" is stored and flushed, and a stored reward arms the player at
// scene start.

#include "engine/app/EngineTypes.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/scene/SceneFile.h"
#include "engine/services/SettingsStore.h"
#include "game/GameTypes.h"
#include "game/monetization/Ads_Manager.h"
#include "game/monetization/VKT_AdIDs.h"
#include "game/objectives/TaskManager.h"
#include "game/weapons/GunReward.h"
#include "support/ScratchDir.h"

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

// Parking place above the reward volume, out of contact between crossings.
constexpr Vec3 kAway{0, 10, 0};
// The tests see the ads only through these log lines, so the ad manager's wording must keep
// containing them.
constexpr const char* kRewardedLine = "Rewarded video requested";
constexpr const char* kInterstitialLine = "Interstitial requested";

// The ad switches are process-wide: every test leaves them as it found them.
struct AdSwitchesReset {
    // Resetting on entry as well as on exit gives a test the default switches even if earlier code
    // in the process changed them.
    AdSwitchesReset() { VKT_AdIDs::Reset(); }
    ~AdSwitchesReset() { VKT_AdIDs::Reset(); }
};

// Two guns (the first one in hand), a reward volume at the origin handing over the second, and a
// chain whose first task is to get a gun. What is stored is set before the scene starts.
struct RewardWorld {
    // Creates the world but no scene. Between this and Build() a test can write settings that the
    // reward will find when it starts.
    explicit RewardWorld(engine::WorldOptions options = {}) : tw(std::move(options)) {
        engine::PhysicsWorld::Of(tw.world());
    }

    // The reward is completed while inactive, and the closing frame lets it start, which is when a
    // stored reward is looked up. Settings written after this call do not arm the player.
    void Build(bool withAds = false) {
        if (withAds) ads = tw.Create("Ads").AddComponent<Ads_Manager>();
        tasks = tw.Create("Tasks").AddComponent<TaskManager>();
        TaskData task;
        task.taskType = TaskType::PickGun;
        // One task only, so TaskCompleted() turns true exactly when the gun signal has arrived.
        tasks->tasks = {task};
        oldGun = &tw.Create("OldGun");
        newGun = &tw.Create("NewGun", nullptr, false);
        rewardObject = &tw.Create("Reward", nullptr, false);
        rewardObject->AddComponent<engine::BoxCollider>()->isTrigger = true;
        reward = rewardObject->AddComponent<GunReward>();
        reward->gunToGive = newGun;
        // The empty middle entry makes the ordinary tests also walk over a null gun on the way to
        // the last one.
        reward->allPlayerGuns = {oldGun, nullptr, newGun};
        rewardObject->SetActive(true);
        tw.Frame();
    }

    // The tag sits on the object that carries the collider, which is what the reward compares. No
    // scanner is needed, unlike with the plain pickup.
    Rigidbody& Walker(const std::string& tag) {
        GameObject& o = Box(tw, "Walker", kAway, {0.4f, 0.4f, 0.4f});
        o.SetTag(tag);
        return Body(o, 1, false);
    }
    // Goes in, stays three frames so the trigger contact is reported, and comes out again so that
    // the next crossing counts as a new entry.
    void Cross(Rigidbody& walker) {
        walker.SetPosition({0, 0, 0});
        tw.Frames(3);
        walker.SetPosition(kAway);
        tw.Frames(3);
    }
    // Giving the gun has three effects that must come together: the new gun on, the other gun off
    // and the task signalled. It reads tasks, so the chain must still exist.
    void ExpectArmed() {
        EXPECT_TRUE(newGun->activeSelf());
        EXPECT_FALSE(oldGun->activeSelf());
        EXPECT_TRUE(tasks->TaskCompleted()) << "the gun task hears of it";
    }
    void ExpectUnarmed() {
        EXPECT_FALSE(newGun->activeSelf());
        EXPECT_TRUE(oldGun->activeSelf());
        EXPECT_FALSE(tasks->TaskCompleted());
    }

    // Declared before the world, so the switches are reset before the world is made and again only
    // after it is destroyed.
    AdSwitchesReset switches;
    TestWorld tw;
    Ads_Manager* ads = nullptr;
    TaskManager* tasks = nullptr;
    GameObject* oldGun = nullptr;
    GameObject* newGun = nullptr;
    GameObject* rewardObject = nullptr;
    GunReward* reward = nullptr;
};

TEST(GunRewardTest, TheAdSwitchesPickTheAdAndTheGunIsGivenWhateverTheAdDoes) {
    enum class Ad { None, Rewarded, Interstitial };
    struct Case {
        bool manager;
        bool isGunAdShow;
        bool isGunAdReward;
        Ad ad;
    };
    // An ad needs both a manager and isGunAdShow; isGunAdReward then picks the kind. So true,
    // false, true asks for nothing, although the reward switch is on.
    const Case cases[] = {
        {true, true, true, Ad::Rewarded}, {true, true, false, Ad::Interstitial}, {true, false, true, Ad::None},
        {true, false, false, Ad::None},   {false, true, true, Ad::None},         {false, true, false, Ad::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manager " << c.manager << ", show " << c.isGunAdShow << ", reward "
                                        << c.isGunAdReward);
        RewardWorld w;
        w.Build(c.manager);
        // Set after the RewardWorld exists, because constructing one resets the switches and would
        // undo an earlier choice. The reward reads them when it is collected.
        VKT_AdIDs::isGunAdShow = c.isGunAdShow;
        VKT_AdIDs::isGunAdReward = c.isGunAdReward;
        w.ExpectUnarmed();

        w.Cross(w.Walker("Player"));
        EXPECT_EQ(w.tw.log().Contains(engine::LogLevel::Info, kRewardedLine), c.ad == Ad::Rewarded);
        EXPECT_EQ(w.tw.log().Contains(engine::LogLevel::Info, kInterstitialLine), c.ad == Ad::Interstitial);
        w.ExpectArmed();
        // The default of -1 makes a missing key fail the check instead of passing for a stored
        // value.
        EXPECT_EQ(w.tw->settings().GetInt(GunReward::kGunPickedKey, -1), 1);
        EXPECT_EQ(w.tw->FindByPath("Reward"), nullptr) << "the reward is destroyed";
    }
}

TEST(GunRewardTest, TheAdIsAskedForOnceEvenIfThePlayerComesBack) {
    RewardWorld w;
    // The switches are left at their reset defaults, and the expected single request relies on
    // those defaults asking for the rewarded ad.
    w.Build(true);
    Rigidbody& player = w.Walker("Player");
    w.Cross(player);
    // By the second crossing the reward is gone, so the walker meets nothing and the count stays
    // at 1.
    w.Cross(player);
    int rewarded = 0;
    for (const engine::LogRecord& r : w.tw.log().Records())
        if (r.message.find(kRewardedLine) != std::string::npos) ++rewarded;
    EXPECT_EQ(rewarded, 1);
}

TEST(GunRewardTest, OnlyAColliderWithThePlayerTagCollectsIt) {
    struct Case {
        std::string playerTag;
        std::string walkerTag;
        bool collected;
    };
    // The comparison is with the configured tag and not with a fixed one: playerTag "Cat" turns
    // away a walker tagged "Player" and accepts one tagged "Cat".
    for (const Case& c : {Case{"Player", "Player", true}, Case{"Player", "Item", false},
                          Case{"Player", "Untagged", false}, Case{"Cat", "Player", false}, Case{"Cat", "Cat", true}}) {
        SCOPED_TRACE(testing::Message() << "playerTag " << c.playerTag << ", walker " << c.walkerTag);
        RewardWorld w;
        w.Build(true);
        // Changed after the reward has started, which works because the tag is compared at the
        // moment of contact.
        w.reward->playerTag = c.playerTag;
        w.Cross(w.Walker(c.walkerTag));
        EXPECT_EQ(w.tw->FindByPath("Reward") == nullptr, c.collected) << "a collected reward is destroyed";
        if (c.collected) {
            w.ExpectArmed();
        } else {
            w.ExpectUnarmed();
            // A refused walker must leave no trace: neither a stored key nor an ad request.
            EXPECT_FALSE(w.tw->settings().HasKey(GunReward::kGunPickedKey));
            EXPECT_FALSE(w.tw.log().Contains(kRewardedLine));
        }
    }
}

TEST(GunRewardTest, AStoredRewardArmsThePlayerAtSceneStartOnlyWhenItIsExactlyOne) {
    struct Case {
        const char* stored; // null: absent; "'1'": the string "1"
        bool armed;
        bool warned;
    };
    // Only the integer 1 arms the player, so 2 and -1 do not count as true. The string "1" has the
    // wrong type: it does not arm either, but it leaves a warning naming the key.
    for (Case c : {Case{nullptr, false, false}, Case{"1", true, false}, Case{"0", false, false},
                   Case{"2", false, false}, Case{"-1", false, false}, Case{"'1'", false, true}}) {
        SCOPED_TRACE(testing::Message() << "stored " << (c.stored ? c.stored : "nothing"));
        RewardWorld w;
        // A leading quote marks a value to be stored as a string. It has to be tested first, since
        // std::stoi would throw on the quote character.
        if (c.stored && c.stored[0] == '\'') w.tw->settings().SetString(GunReward::kGunPickedKey, "1");
        else if (c.stored) w.tw->settings().SetInt(GunReward::kGunPickedKey, std::stoi(c.stored));
        // Comes after the settings are written, because the reward reads them during this call.
        w.Build();
        if (c.armed) {
            w.ExpectArmed();
            EXPECT_TRUE(w.reward->IsRewardGiven());
            EXPECT_FALSE(w.rewardObject->activeSelf()) << "switched off at the start";
        } else {
            w.ExpectUnarmed();
            EXPECT_FALSE(w.reward->IsRewardGiven());
            EXPECT_TRUE(w.rewardObject->activeSelf());
        }
        EXPECT_EQ(w.tw.log().Contains(engine::LogLevel::Warning, "GunPicked"), c.warned);
    }
}

TEST(GunRewardTest, AStoredRewardReachesTheChainWhicheverStartsFirst) {
    // The chain saved on "take the gun" completes it; a chain saved further on keeps its place.
    struct Case {
        const char* what;
        bool rewardFirst;
        int storedIndex, storedProgress;
        int index, progress;
        bool completed;
    };
    // With the chain on its first task, the stored gun completes it. With the chain saved at index
    // 1 and progress 2 of 3, the gun signal does not fit the rack task, so index and progress stay
    // 1 and 2. Either start order must give the same result.
    for (Case c : {Case{"chain first, on the gun task", false, 0, 0, 0, 0, true},
                   Case{"reward first, on the gun task", true, 0, 0, 0, 0, true},
                   Case{"chain first, on the rack task", false, 1, 2, 1, 2, false},
                   Case{"reward first, on the rack task", true, 1, 2, 1, 2, false}}) {
        SCOPED_TRACE(c.what);
        AdSwitchesReset switches;
        TestWorld tw;
        engine::SettingsStore& store = tw->settings();
        store.SetInt(GunReward::kGunPickedKey, 1);
        // These keys are the chain's saveKey "Chain" plus a suffix, so they must change together
        // with the saveKey set below.
        store.SetInt("Chain_TaskIndex", c.storedIndex);
        store.SetInt("Chain_TaskProgress", c.storedProgress);
        GameObject* gun = nullptr;
        GunReward* reward = nullptr;
        TaskManager* tasks = nullptr;
        // The object is active from the start, and the gun is assigned after the component is
        // added. That is early enough because the reward looks at it only once frames run.
        auto makeReward = [&] {
            gun = &tw.Create("Gun", nullptr, false);
            reward = tw.Create("Reward").AddComponent<GunReward>();
            reward->gunToGive = gun;
        };
        // Built inactive so that the save key and the task list are in place before the chain
        // loads its progress.
        auto makeTasks = [&] {
            GameObject& o = tw.Create("Tasks", nullptr, false);
            tasks = o.AddComponent<TaskManager>();
            tasks->saveKey = "Chain";
            TaskData pick, put;
            pick.taskType = TaskType::PickGun;
            put.taskType = TaskType::PutItemsInRack;
            // A target above the stored progress of 2 keeps the rack task unfinished, so a stray
            // step forward would show.
            put.targetCount = 3;
            tasks->tasks = {pick, put};
            o.SetActive(true);
        };
        // Creation order is what decides which of the two starts first.
        if (c.rewardFirst) {
            makeReward();
            makeTasks();
        } else {
            makeTasks();
            makeReward();
        }
        tw.Frames(2);
        EXPECT_TRUE(gun->activeSelf());
        EXPECT_EQ(tasks->CurrentTaskIndex(), c.index);
        EXPECT_EQ(tasks->CurrentProgress(), c.progress);
        EXPECT_EQ(tasks->TaskCompleted(), c.completed);
        // The stored state is compared too, so a chain that looks right in memory but saves
        // something else is caught. The default of -1 tells a key never written from a stored 0.
        EXPECT_EQ(store.GetInt("Chain_TaskIndex", -1), c.index);
        EXPECT_EQ(store.GetInt("Chain_TaskProgress", -1), c.progress);
        EXPECT_EQ(store.GetInt("Chain_TaskCompleted", -1), c.completed ? 1 : 0);
    }
}

TEST(GunRewardTest, TheRewardIsFlushedSoTheNextVisitStartsArmedWithoutTheReward) {
    // Declared first, so the folder outlives both worlds that keep their settings in it.
    engine::testing::ScratchDir dir;
    ASSERT_TRUE(dir.Valid());
    engine::WorldOptions options;
    options.dataDirectory = dir.Path();
    {
        // Lives in a block of its own, so this world is closed before the second one opens the
        // same folder.
        RewardWorld first(options);
        first.Build(true);
        first.Cross(first.Walker("Player"));
        first.ExpectArmed();
        // Read back from the file, not the live store: the write reached the disk at once.
        engine::Log log;
        // A separate store on the same file, opened while the first world is still running. A
        // value held back until shutdown would not be found here.
        engine::SettingsStore onDisk(first.tw->settings().File(), log);
        ASSERT_TRUE(onDisk.Load());
        EXPECT_EQ(onDisk.GetInt(GunReward::kGunPickedKey, -1), 1);
    }
    // Shares nothing with the first world but the data folder, so being armed can only come from
    // the saved file.
    RewardWorld next(options);
    next.Build(true);
    next.ExpectArmed();
    EXPECT_FALSE(next.rewardObject->activeSelf());
    EXPECT_FALSE(next.tw.log().Contains(kRewardedLine)) << "no ad on the return visit";
    // The reward was switched off at the start, so walking through its place must not ask for an
    // ad either.
    next.Cross(next.Walker("Player"));
    EXPECT_FALSE(next.tw.log().Contains(kRewardedLine));
}

TEST(GunRewardTest, GivingTheGunSkipsEmptyEntriesAndMissingTargets) {
    RewardWorld w;
    w.Build();
    // With no gun to give, the rest must still happen: the listed gun goes off and the task is
    // signalled. The new gun stays off because nothing refers to it any more.
    w.reward->gunToGive.Reset();
    w.reward->allPlayerGuns = {nullptr, w.oldGun, nullptr};
    w.tw.log().Clear();
    // Called directly, without a crossing, so no collision or ad is involved in the result.
    w.reward->GiveGunToPlayer();
    EXPECT_FALSE(w.oldGun->activeSelf());
    EXPECT_FALSE(w.newGun->activeSelf());
    EXPECT_TRUE(w.tasks->TaskCompleted());
    EXPECT_TRUE(w.tw.Warnings().empty());
}

TEST(GunRewardTest, WithoutATaskChainTheGunIsStillGiven) {
    RewardWorld w;
    w.Build();
    w.tw->Destroy(&w.tasks->gameObject());
    // A frame passes so that the destruction is carried out and the static instance lets go of the
    // chain, as the next line requires.
    w.tw.Frame();
    ASSERT_EQ(TaskManager::Instance.Get(), nullptr);
    w.Cross(w.Walker("Player"));
    // The guns are checked one by one because ExpectArmed() would read the destroyed task chain.
    EXPECT_TRUE(w.newGun->activeSelf());
    EXPECT_FALSE(w.oldGun->activeSelf());
}

TEST(GunRewardTest, LoadsFromASceneFile) {
    // Registration comes before loading, since the component names in the text are looked up among
    // the registered types.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    constexpr const char* kScene = R"({"objects": [
      {"id": "a", "name": "GunA"}, {"id": "b", "name": "GunB", "active": false},
      {"id": "reward", "name": "Reward", "components": [
         {"type": "BoxCollider", "fields": {"isTrigger": true}},
         {"type": "GunReward", "fields": {"gunToGive": "b", "allPlayerGuns": ["a", null, "b"], "playerTag": "Cat"}}]},
      {"id": "plain", "name": "Plain", "components": [{"type": "GunReward"}]}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(kScene, "rewards.json"), "");

    auto* reward = tw->Find("Reward")->GetComponent<GunReward>();
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->gunToGive.Get(), tw->FindByPath("GunB"));
    // The null in the array keeps its place, so the list has three entries and the index of the
    // last gun does not shift.
    ASSERT_EQ(reward->allPlayerGuns.size(), 3u);
    EXPECT_EQ(reward->allPlayerGuns[0].Get(), tw->FindByPath("GunA"));
    EXPECT_EQ(reward->allPlayerGuns[1].Get(), nullptr);
    EXPECT_EQ(reward->allPlayerGuns[2].Get(), tw->FindByPath("GunB"));
    EXPECT_EQ(reward->playerTag, "Cat");

    auto* plain = tw->Find("Plain")->GetComponent<GunReward>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->gunToGive.Get(), nullptr);
    EXPECT_TRUE(plain->allPlayerGuns.empty());
    // The default tag that applies when a scene names none.
    EXPECT_EQ(plain->playerTag, "Player");
    EXPECT_FALSE(plain->IsRewardGiven());
}

} // namespace
} // namespace zorvik
