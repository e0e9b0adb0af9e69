// The rendering flags of the command line: --screenshot with --frames, --gles, and the mistakes.
#include "engine/app/CommandLine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

using ::testing::HasSubstr;

// Lets a test write its arguments as a brace list. The views point at string literals, but the
// vector ends with the call, so the result must not refer to it.
CommandLineResult Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(RenderCommandLineTest, ScreenshotAndGlesAreRead) {
    CommandLineResult r = Parse({"--scene", "SampleRoom", "--screenshot", "/tmp/x.png", "--frames", "30", "--gles"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.screenshot, "/tmp/x.png");
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_TRUE(r.options.gles);
    EXPECT_FALSE(r.options.headless) << "a window is the default";
    EXPECT_FALSE(Parse({}).options.gles);
    // Without the flag the option is empty, so callers can tell no screenshot from a path.
    EXPECT_FALSE(Parse({}).options.screenshot);
}

struct BadCase {
    std::vector<std::string_view> args;
    const char* error;
};

TEST(RenderCommandLineTest, ScreenshotMistakesAreRefused) {
    // A screenshot needs a frame count of at least 1 and a window. A length in seconds does not
    // replace the count, and a script is told to use its own command instead.
    const BadCase cases[] = {
        {{"--screenshot", "x.png"}, "needs --frames N"},
        {{"--screenshot", "x.png", "--frames", "0"}, "at least 1"},
        {{"--screenshot", "x.png", "--seconds", "2"}, "needs --frames N"},
        {{"--screenshot", "x.png", "--frames", "3", "--headless"}, "drop --headless"},
        {{"--screenshot", "x.png", "--script", "a.scenario"}, "its screenshot command"},
        {{"--screenshot"}, "--screenshot needs a value"},
        {{"--gles=yes"}, "--gles takes no value"},
    };
    for (const BadCase& c : cases) {
        CommandLineResult r = Parse(c.args);
        EXPECT_FALSE(r.ok()) << c.error;
        // Matches part of the message, so the rest of the wording may change without breaking the
        // test.
        EXPECT_THAT(r.error, HasSubstr(c.error));
    }
}

TEST(RenderCommandLineTest, UsageMentionsTheNewFlags) {
    std::string usage = CommandLineUsage("zorvik");
    EXPECT_THAT(usage, HasSubstr("--screenshot PATH"));
    EXPECT_THAT(usage, HasSubstr("--gles"));
}

} // namespace
} // namespace engine
