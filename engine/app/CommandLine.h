#pragma once
// The game's command line: what to run (scene, length, script), how (frame time, seed) and where
// (content, saves). Parsing is pure so every flag and every mistake can be tested without a run.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

struct CommandLineOptions {
    bool headless = false;
    bool help = false;
    bool offline = false;
    bool gles = false;                     // an OpenGL ES 3.0 context, as phones have
    std::optional<std::string> screenshot; // PNG of the last of --frames N
    std::optional<std::string> scene;
    std::optional<double> seconds; // run this much play, then stop
    std::optional<int64_t> frames; // or this many frames
    double frameSeconds = 1.0 / 60.0;
    uint32_t seed = 1;
    std::optional<std::string> script;
    std::optional<std::string> dataDirectory;
    std::optional<std::string> contentDirectory;
};

struct CommandLineResult {
    CommandLineOptions options;
    std::string error; // empty when the arguments were good
    bool ok() const { return error.empty(); }
};

// Arguments without the program name. Flags take their value as the next argument or after '='.
CommandLineResult ParseCommandLine(std::span<const std::string_view> args);

// The usage text printed by --help and after a bad argument.
std::string CommandLineUsage(std::string_view programName);

} // namespace engine
