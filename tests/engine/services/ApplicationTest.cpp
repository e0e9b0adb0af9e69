/*
 * Tests the application services: opening links through an external launcher, quit and pause
 * state, network reachability, system memory, the screen sleep timeout and the quality level.
 * Fixture tests swap the launcher for a recorder, so no browser starts and the exact argument
 * vector can be compared; one test outside the fixture starts real processes instead. Warnings are
 * counted through a LogCapture on the Log that the Application writes to, which tells a silent
 * result from a reported one. The table loops clear the capture before each case, so a count
 * belongs to one input.
 */
#include "engine/services/Application.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace engine {
namespace {

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder reads launcherSucceeds when it is called, not when it is installed, so a
        // test may flip the flag after SetUp and before OpenURL.
        app.SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return launcherSucceeds;
        });
    }

    // Declared first because capture and app are both built on it: members are constructed in this
    // order and destroyed in reverse.
    Log log;
    LogCapture capture{log};
    Application app{log};
    std::vector<std::vector<std::string>> launched;
    bool launcherSucceeds = true;
};

TEST_F(ApplicationTest, OpenURLLaunchesOnlyAllowedSchemesAsOneArgument) {
    const char* accepted[] = {
        "http://example.com",
        "https://example.com/path?q=1&r=2#frag",
        "HTTPS://EXAMPLE.COM",
        "HtTp://example.com",
        "https://example.com/a;b$(whoami)`id`'\"|&>x", // shell syntax is harmless without a shell
        "https://例え.jp/パス",
        "market://details?id=com.zorvik.plindrow",
        "itms-apps://itunes.apple.com/app/id123456",
        "ITMS-APPS://itunes.apple.com/app/id123456",
    };
    for (const char* url : accepted) {
        launched.clear();
        capture.Clear();
        EXPECT_TRUE(app.OpenURL(url)) << url;
        ASSERT_EQ(launched.size(), 1u) << url;
        // The URL must arrive byte for byte, in its original letter case and as one argv element.
        // The scheme is matched without regard to case but not rewritten.
        EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
        EXPECT_EQ(capture.Count(LogLevel::Warning), 0) << url;
    }
}

TEST_F(ApplicationTest, OpenURLRefusesEverythingElseWithAWarning) {
    // Held as std::string because the last entry contains a NUL: its length of 24 is 19 characters
    // of URL, the NUL and "evil". A plain C string would end at the NUL and look like an accepted
    // URL.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com",
        "mailto:someone@example.com",
        "steam://run/1",
        "data:text/html,<script>",
        "httpx://example.com",
        "xhttp://example.com",
        "http:example.com",
        "https:/example.com",
        "https://",
        "http",
        "://example.com",
        "example.com",
        "-https://example.com",
        " https://example.com",
        "https://example.com/a b",
        "https://example.com\n--help",
        "https://example.com\r",
        "https://example.com\tx",
        "https://example.com\x7f",
        std::string("https://example.com\0evil", 24),
    };
    for (const std::string& url : refused) {
        launched.clear();
        capture.Clear();
        EXPECT_FALSE(app.OpenURL(url)) << url;
        EXPECT_TRUE(launched.empty()) << url;
        ASSERT_EQ(capture.Count(LogLevel::Warning), 1) << url;
        EXPECT_EQ(capture.Records()[0].message.find_first_of("\n\r\t"), std::string::npos)
            << "raw control characters reached the log";
    }
}

// The launcher's false becomes OpenURL's result, and the single recorded call shows that the
// launch was tried once and not repeated.
TEST_F(ApplicationTest, OpenURLReportsALauncherFailure) {
    launcherSucceeds = false;
    EXPECT_FALSE(app.OpenURL("https://example.com"));
    EXPECT_EQ(launched.size(), 1u);
}

TEST(ApplicationSpawnTest, DefaultLauncherStartsRealProgramsAndReportsMissingOnes) {
    Log log;
    LogCapture capture(log);
    EXPECT_TRUE(Application::SpawnDetached({"true"}, log));
    EXPECT_FALSE(Application::SpawnDetached({"zorvik-no-such-program-x9"}, log));
    EXPECT_FALSE(Application::SpawnDetached({}, log));
    // One warning for the missing program and one for the empty argument list; the successful
    // start adds none.
    EXPECT_EQ(capture.Count(LogLevel::Warning), 2);
}

TEST_F(ApplicationTest, QuitSetsTheFlag) {
    EXPECT_FALSE(app.QuitRequested());
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
}

TEST_F(ApplicationTest, ReachabilityHonoursForcedOfflineAndProbesSafely) {
    // The machine's real state is unknown here, so each of the three values is accepted and kept
    // for the comparison at the end.
    NetworkReachability probed = app.Reachability();
    EXPECT_TRUE(probed == NetworkReachability::NotReachable ||
                probed == NetworkReachability::ReachableViaLocalAreaNetwork ||
                probed == NetworkReachability::ReachableViaCarrierDataNetwork);
    app.SetForcedOffline(true);
    EXPECT_TRUE(app.ForcedOffline());
    EXPECT_EQ(app.Reachability(), NetworkReachability::NotReachable);
    app.SetForcedOffline(false);
    // Lifting the override brings the probed answer back. This relies on the machine's network
    // staying as it was during the test.
    EXPECT_EQ(app.Reachability(), probed);
}

TEST_F(ApplicationTest, SystemMemoryIsKnown) { EXPECT_GT(app.SystemMemoryMB(), 0); }

struct SleepCase {
    int requested, stored;
    bool warns;
};

TEST_F(ApplicationTest, ScreenSleepTimeoutIsStored) {
    EXPECT_EQ(app.ScreenSleepTimeout(), Application::kSystemSetting);
    // Only -1 and -2 carry a meaning below zero. Anything lower falls back to the system setting
    // with a warning, so -3 is stored as -2.
    const SleepCase cases[] = {{30, 30, false},
                               {0, 0, false},
                               {Application::kNeverSleep, -1, false},
                               {Application::kSystemSetting, -2, false},
                               {-3, Application::kSystemSetting, true},
                               {INT_MIN, Application::kSystemSetting, true}};
    for (const auto& c : cases) {
        capture.Clear();
        app.SetScreenSleepTimeout(c.requested);
        EXPECT_EQ(app.ScreenSleepTimeout(), c.stored) << c.requested;
        EXPECT_EQ(capture.Count(LogLevel::Warning), c.warns ? 1 : 0) << c.requested;
    }
}

struct QualityCase {
    int requested, stored;
    bool warns;
};

TEST_F(ApplicationTest, QualityLevelIsClampedAndListenersHearEachChange) {
    EXPECT_EQ(Application::QualityLevelNames(),
              (std::vector<std::string>{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"}));
    EXPECT_EQ(app.QualityLevel(), Application::kDefaultQualityLevel);

    std::vector<int> heard;
    // Registering does not call the listener. The first entry heard is the 0 of the first case, so
    // the default level must differ from 0 or that case would be no change.
    app.AddQualityChangedListener([&](int level) { heard.push_back(level); });
    const QualityCase cases[] = {{0, 0, false}, {5, 5, false},      {6, 5, true},  {INT_MAX, 5, true},
                                 {-1, 0, true}, {INT_MIN, 0, true}, {2, 2, false}, {2, 2, false}};
    for (const auto& c : cases) {
        capture.Clear();
        app.SetQualityLevel(c.requested);
        EXPECT_EQ(app.QualityLevel(), c.stored) << c.requested;
        EXPECT_EQ(capture.Count(LogLevel::Warning), c.warns ? 1 : 0) << c.requested;
    }
    // Only real changes are announced: 0, 5, (5 again: silent), 0, (0 again: silent), 2, (2: silent).
    EXPECT_EQ(heard, (std::vector<int>{0, 5, 0, 2}));
}

TEST_F(ApplicationTest, QualityListenersCanBeRemovedEvenWhileNotified) {
    std::vector<std::string> heard;
    // Declared before the listener because the lambda captures it by reference. The id is assigned
    // when Add returns, and the callback reads it only later, during SetQualityLevel.
    int selfRemoving = 0;
    selfRemoving = app.AddQualityChangedListener([&](int level) {
        heard.push_back("once " + std::to_string(level));
        app.RemoveQualityChangedListener(selfRemoving);
    });
    int steady = app.AddQualityChangedListener([&](int level) { heard.push_back("steady " + std::to_string(level)); });
    // The first listener removes itself in the middle of this notification, and the steady one
    // after it must still be called. Level 4 then reaches the steady one alone, and level 0
    // reaches neither.
    app.SetQualityLevel(1);
    app.SetQualityLevel(4);
    app.RemoveQualityChangedListener(steady);
    app.SetQualityLevel(0);
    EXPECT_EQ(heard, (std::vector<std::string>{"once 1", "steady 1", "steady 4"}));
}

TEST_F(ApplicationTest, PauseNotifiesOnlyOnChange) {
    std::vector<bool> first, second;
    int firstId = app.AddPauseListener([&](bool paused) { first.push_back(paused); });
    int secondId = app.AddPauseListener([&](bool paused) { second.push_back(paused); });
    EXPECT_NE(firstId, secondId);
    EXPECT_FALSE(app.IsPaused());

    app.SetPaused(false); // no change
    app.SetPaused(true);
    app.SetPaused(true); // no change
    EXPECT_TRUE(app.IsPaused());
    // The second listener leaves between pause and resume, so it ends with {true} while the first
    // ends with {true, false}.
    app.RemovePauseListener(secondId);
    app.SetPaused(false);
    app.RemovePauseListener(12345); // unknown ids are ignored

    EXPECT_FALSE(app.IsPaused());
    EXPECT_EQ(first, (std::vector<bool>{true, false}));
    EXPECT_EQ(second, (std::vector<bool>{true}));
}

} // namespace
} // namespace engine
