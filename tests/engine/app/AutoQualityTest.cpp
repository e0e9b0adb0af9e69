// The first launch's quality choice: from the app's level it climbs while frames keep the budget
// and comes down while they do not, settles on the highest level that held, stores it, and later
// launches take the stored level without measuring.
#include "support/TestWorld.h"

#include "engine/app/AutoQuality.h"
#include "engine/services/Application.h"
#include "engine/services/SettingsStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace engine {
namespace {

using testing::TestWorld;

constexpr double kFast = AutoQuality::kFrameBudgetSeconds * 0.5;
constexpr double kSlow = AutoQuality::kFrameBudgetSeconds * 1.5;

// Feeds frames costing `cost(level)` until the choice is made; returns the levels tried in order.
std::vector<int> Measure(AutoQuality& choice, const std::function<double(int)>& cost) {
    std::vector<int> tried;
    for (int frame = 0; frame < 10000 && choice.measuring(); ++frame) {
        if (tried.empty() || tried.back() != choice.level()) tried.push_back(choice.level());
        choice.Feed(cost(choice.level()));
    }
    return tried;
}

TEST(AutoQualityTest, SettlesOnTheHighestLevelThatKeepsTheBudget) {
    struct Case {
        const char* what;
        int holdsUpTo; // levels above it miss the budget; -1: none holds
        std::vector<int> tried;
        int chosen;
    };
    for (const Case& c :
         {Case{"every level holds", 5, {3, 4, 5}, 5}, Case{"High holds, Very High does not", 3, {3, 4}, 3},
          Case{"only Low holds", 1, {3, 2, 1}, 1}, Case{"none holds", -1, {3, 2, 1, 0}, 0}}) {
        TestWorld w;
        ASSERT_EQ(w->application().QualityLevel(), Application::kDefaultQualityLevel);
        AutoQuality choice(w.world());
        EXPECT_TRUE(choice.measuring()) << c.what;
        std::vector<int> tried = Measure(choice, [&](int level) { return level <= c.holdsUpTo ? kFast : kSlow; });
        EXPECT_FALSE(choice.measuring()) << c.what;
        EXPECT_EQ(tried, c.tried) << c.what;
        EXPECT_EQ(choice.level(), c.chosen) << c.what;
        EXPECT_EQ(w->application().QualityLevel(), c.chosen) << c.what;
        EXPECT_EQ(w->settings().GetInt(AutoQuality::kSettingKey, -1), c.chosen) << c.what;
    }
}

TEST(AutoQualityTest, WarmUpFramesAndRestartsAreNotCounted) {
    TestWorld w;
    AutoQuality choice(w.world());
    // Slow warm-up frames (shader compiles, uploads) do not count against the level.
    for (int i = 0; i < AutoQuality::kWarmUpFrames; ++i) choice.Feed(1.0);
    for (int i = 0; i + 1 < AutoQuality::kMeasuredFrames; ++i) choice.Feed(kFast);
    EXPECT_EQ(choice.level(), 3);
    // A new scene: what was measured so far is dropped and the warm-up starts over.
    choice.Restart();
    for (int i = 0; i < AutoQuality::kWarmUpFrames; ++i) choice.Feed(1.0);
    for (int i = 0; i + 1 < AutoQuality::kMeasuredFrames; ++i) choice.Feed(kSlow);
    EXPECT_EQ(choice.level(), 3);
    choice.Feed(kSlow);
    EXPECT_EQ(choice.level(), 2) << "forty slow frames after the warm-up step the level down";
    // A few slow frames among many fast ones do not: the median decides.
    for (int i = 0; i < AutoQuality::kWarmUpFrames; ++i) choice.Feed(1.0);
    for (int i = 0; i < AutoQuality::kMeasuredFrames; ++i) choice.Feed(i % 4 == 0 ? kSlow : kFast);
    EXPECT_FALSE(choice.measuring());
    EXPECT_EQ(choice.level(), 2) << "Medium held and High had missed";
}

TEST(AutoQualityTest, AStoredChoiceIsAppliedWithoutMeasuringAndABadOneIsMeasuredAgain) {
    {
        TestWorld w;
        w->settings().SetInt(AutoQuality::kSettingKey, 1);
        AutoQuality choice(w.world());
        EXPECT_FALSE(choice.measuring());
        EXPECT_EQ(w->application().QualityLevel(), 1);
        choice.Feed(kSlow);
        EXPECT_EQ(w->application().QualityLevel(), 1);
    }
    for (int bad : {-1, 6, 99}) {
        TestWorld w;
        w->settings().SetInt(AutoQuality::kSettingKey, bad);
        AutoQuality choice(w.world());
        EXPECT_TRUE(choice.measuring()) << bad;
        EXPECT_EQ(w.Warnings().size(), 1u) << bad;
    }
}

} // namespace
} // namespace engine
