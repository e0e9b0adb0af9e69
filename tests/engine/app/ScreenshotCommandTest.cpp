// The scenario console's screenshot command: a drawn run writes the PNG, a headless run says it
// skipped it and goes on, a file that cannot be written stops the script.
#include "support/OffscreenGl.h"

#include "engine/app/HeadlessDriver.h"
#include "engine/app/RenderScenarioCommands.h"
#include "engine/app/ScenarioScript.h"
#include "engine/render/Renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <unistd.h>

namespace engine {
namespace {

using ::testing::HasSubstr;

// Feeds short scenario scripts through the parser and a HeadlessDriver, then checks parse errors,
// printed text and files on disk. The render commands are added to the standard set, and each
// parse gets that combined set. Whether a picture is drawn depends on the driver's world: a bare
// one takes the skipping path, one given a Renderer subsystem takes the drawing path. The driver
// prints through a pointer to a string stream, so the stream is declared first and outlives it.
ScenarioCommandSet Commands() {
    ScenarioCommandSet commands = ScenarioCommandSet::Standard();
    AddRenderScenarioCommands(commands);
    return commands;
}

// EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. A
// failed parse marks the test failed and yields an empty script, so the caller still has something
// to run.
ScenarioScript ParseOrFail(const std::string& text) {
    ScenarioParseResult parsed = ScenarioScript::Parse(text, "shots.scenario", Commands());
    EXPECT_TRUE(parsed.script) << (parsed.errors.empty() ? "" : parsed.errors.front());
    return parsed.script ? std::move(*parsed.script) : ScenarioScript{};
}

TEST(ScreenshotCommandTest, TakesOneFileName) {
    // Both lines are wrong, one with no argument and one with two, so two errors show that parsing
    // goes on past the first bad line.
    ScenarioParseResult parsed = ScenarioScript::Parse("screenshot\nscreenshot a.png b.png\n", "bad.scenario",
                                                       Commands());
    EXPECT_FALSE(parsed.script);
    ASSERT_EQ(parsed.errors.size(), 2u);
    EXPECT_THAT(parsed.errors[0], HasSubstr("bad.scenario:1"));
    EXPECT_THAT(parsed.errors[1], HasSubstr("takes 1 argument, got 2"));
}

TEST(ScreenshotCommandTest, AHeadlessRunSkipsItAndGoesOn) {
    std::ostringstream out;
    HeadlessDriverOptions options;
    options.out = &out;
    HeadlessDriver driver({}, options);
    ScenarioOutcome outcome = ParseOrFail("screenshot never.png\nwait 1f\n").Run(driver);
    EXPECT_TRUE(outcome.ok());
    EXPECT_THAT(out.str(), HasSubstr("screenshot never.png skipped: a headless run draws nothing"));
    EXPECT_FALSE(std::filesystem::exists("never.png"));
}

TEST(ScreenshotCommandTest, ADrawnRunWritesThePicture) {
    std::string why;
    // Width and height differ, so the 64x32 expected in the output also checks their order.
    std::unique_ptr<Window> window = testing::OpenOffscreenWindow(false, 64, 32, why);
    if (!window) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
    // The process id keeps test processes that run side by side out of each other's folder.
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("zorvik-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The folder "missing" is not created, which is what makes the second picture fail.
    std::string good = (dir / "room.png").string(), bad = (dir / "missing" / "room.png").string();
    {
        // This scope ends the driver and its renderer before the folder is removed, while the
        // window they use is still open.
        std::ostringstream out;
        HeadlessDriverOptions options;
        options.out = &out;
        HeadlessDriver driver({}, options);
        driver.world().AddSubsystem(std::make_unique<Renderer>(driver.world(), *window));
        ScenarioOutcome outcome =
            ParseOrFail("screenshot \"" + good + "\"\nscreenshot \"" + bad + "\"\nwait 1f\n").Run(driver);
        EXPECT_TRUE(std::filesystem::exists(good));
        // Had the script gone on, wait 1f would have added a third frame.
        EXPECT_EQ(driver.world().frameCount(), 2) << "one frame drawn per picture; the script stopped at the bad one";
        EXPECT_TRUE(outcome.stopped);
        EXPECT_THAT(out.str(), HasSubstr("room.png written (64x32)"));
        EXPECT_THAT(out.str(), HasSubstr("does not exist"));
    }
    // With an error code, remove_all reports failure instead of throwing, so a failed cleanup does
    // not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
} // namespace engine
