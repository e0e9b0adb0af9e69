/*
 * Checks how the data directory is chosen from a flag, an environment variable, the XDG data home
 * and the home directory, in that order, with a fixed relative folder as the last resort. The
 * table passes all four sources as arguments and so never touches the process environment; a
 * second test covers the variant that reads it.
 */
#include "engine/services/DataDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {
namespace {

// A nullopt or null pointer means the source is absent, and an empty string must count the same.
// The flag is used as given even when relative, while xdg and home must be absolute and get a
// suffix appended.
struct DataDirectoryCase {
    const char* name;
    std::optional<std::string> flag;
    const char* env;
    const char* xdg;
    const char* home;
    const char* expected;
};

TEST(DataDirectoryTest, ResolvesInPriorityOrder) {
    const DataDirectoryCase cases[] = {
        {"flag wins over everything", "/flag/dir", "/env/dir", "/xdg", "/home/u", "/flag/dir"},
        {"relative flag kept as given", "saves", "/env/dir", "/xdg", "/home/u", "saves"},
        {"empty flag is unset", "", "/env/dir", "/xdg", "/home/u", "/env/dir"},
        {"env next", std::nullopt, "/env/dir", "/xdg", "/home/u", "/env/dir"},
        {"empty env is unset", std::nullopt, "", "/xdg", "/home/u", "/xdg/zorvik-plindrow"},
        {"xdg next", std::nullopt, nullptr, "/xdg", "/home/u", "/xdg/zorvik-plindrow"},
        {"relative xdg ignored", std::nullopt, nullptr, "rel/xdg", "/home/u", "/home/u/.local/share/zorvik-plindrow"},
        {"empty xdg ignored", std::nullopt, nullptr, "", "/home/u", "/home/u/.local/share/zorvik-plindrow"},
        {"home next", std::nullopt, nullptr, nullptr, "/home/u", "/home/u/.local/share/zorvik-plindrow"},
        {"relative home ignored", std::nullopt, nullptr, nullptr, "home/u", "zorvik-data"},
        {"empty home ignored", std::nullopt, nullptr, nullptr, "", "zorvik-data"},
        {"nothing known", std::nullopt, nullptr, nullptr, nullptr, "zorvik-data"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveDataDirectory(c.flag, c.env, c.xdg, c.home), std::filesystem::path(c.expected)) << c.name;
    }
}

TEST(DataDirectoryTest, EnvironmentVersionReadsTheProcessEnvironment) {
    const char* saved = std::getenv("ZORVIK_DATA_DIR");
    // Copied before setenv, since changing the variable may invalidate the pointer that getenv
    // returned.
    std::string savedValue = saved ? saved : "";
    ::setenv("ZORVIK_DATA_DIR", "/tmp/zorvik-env-test", 1);
    EXPECT_EQ(ResolveDataDirectoryFromEnvironment(std::nullopt), std::filesystem::path("/tmp/zorvik-env-test"));
    EXPECT_EQ(ResolveDataDirectoryFromEnvironment("/from/flag"), std::filesystem::path("/from/flag"));
    if (saved) {
        ::setenv("ZORVIK_DATA_DIR", savedValue.c_str(), 1);
    } else {
        ::unsetenv("ZORVIK_DATA_DIR");
    }
}

} // namespace
} // namespace engine
