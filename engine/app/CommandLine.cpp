/*
 * Turns the argument list into options in one pass, then checks how the options go together. Each
 * argument is matched against the kFlags table, its value is taken from after '=' or from the next
 * argument, and Apply converts and range-checks it. The first mistake ends the parse with a
 * message, leaving the options partly filled, so they are meaningful only when the result is ok.
 * Checks across flags wait until the loop is over, which makes the order of the flags irrelevant.
 */
#include "engine/app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <set>

namespace engine {

namespace {

// Accepts the text only if all of it is a number: "3x" stops before the end and is refused.
// from_chars also reads "inf" and "nan", so the finite check is needed for the callers' range
// comparisons to mean anything.
bool ParseDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A value too large for 64 bits comes back as an error code rather than wrapped, and "1.5" fails
// because reading stops at the dot.
bool ParseInteger(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Beyond these a run is a mistake, and the frame count they give would no longer fit an integer.
constexpr double kMaxRunSeconds = 1e6; // eleven days
// The longest run at the shortest frame is 1e6 / 1e-4 = 1e10 frames, which is too many for 32 bits
// but fits int64_t.
constexpr double kMinFrameSeconds = 1e-4;
constexpr int64_t kMaxFrames = 1'000'000'000;

// Identifies a flag by meaning rather than spelling: "--help" and "-h" share one value, and the
// repeat check works on these values.
enum class Flag {
    Headless,
    Help,
    Offline,
    Scene,
    Seconds,
    Frames,
    Dt,
    Seed,
    Script,
    DataDir,
    Content,
    Screenshot,
    Gles
};

// One accepted spelling. takesValue decides whether the parser consumes a value or refuses one, so
// Apply sees an empty value for the plain switches.
struct FlagSpec {
    std::string_view name;
    Flag flag;
    bool takesValue;
};

// A new flag needs a row here, a case in Apply and a line in the usage text.
constexpr FlagSpec kFlags[] = {
    {"--headless", Flag::Headless, false},
    {"--help", Flag::Help, false},
    {"-h", Flag::Help, false},
    {"--offline", Flag::Offline, false},
    {"--scene", Flag::Scene, true},
    {"--seconds", Flag::Seconds, true},
    {"--frames", Flag::Frames, true},
    {"--dt", Flag::Dt, true},
    {"--seed", Flag::Seed, true},
    {"--script", Flag::Script, true},
    {"--data-dir", Flag::DataDir, true},
    {"--content", Flag::Content, true},
    {"--screenshot", Flag::Screenshot, true},
    {"--gles", Flag::Gles, false},
};

// Reads one flag's value into the options; returns an error message, empty when fine.
std::string Apply(const FlagSpec& flagInfo, std::string_view value, CommandLineOptions& o) {
    std::string name(flagInfo.name);
    switch (flagInfo.flag) {
    case Flag::Headless: o.headless = true; return {};
    case Flag::Help: o.help = true; return {};
    case Flag::Offline: o.offline = true; return {};
    case Flag::Scene: o.scene = std::string(value); return {};
    case Flag::Script: o.script = std::string(value); return {};
    case Flag::DataDir: o.dataDirectory = std::string(value); return {};
    case Flag::Content: o.contentDirectory = std::string(value); return {};
    case Flag::Screenshot: o.screenshot = std::string(value); return {};
    case Flag::Gles: o.gles = true; return {};
    case Flag::Seconds: {
        double s = 0;
        // Zero is a valid length; the driver turns it into no frames at all.
        if (!ParseDouble(value, s) || s < 0 || s > kMaxRunSeconds)
            return name + " needs a number of seconds from 0 to 1000000, got '" + std::string(value) + "'";
        o.seconds = s;
        return {};
    }
    case Flag::Frames: {
        int64_t n = 0;
        if (!ParseInteger(value, n) || n < 0 || n > kMaxFrames)
            return name + " needs a whole number of frames from 0 to 1000000000, got '" + std::string(value) + "'";
        o.frames = n;
        return {};
    }
    case Flag::Dt: {
        double dt = 0;
        // The lower bound also rules out zero and negative times, which could not be divided into
        // a run length.
        if (!ParseDouble(value, dt) || dt < kMinFrameSeconds || dt > 1)
            return name + " needs a frame time in seconds, from 0.0001 to 1, got '" + std::string(value) + "'";
        o.frameSeconds = dt;
        return {};
    }
    case Flag::Seed: {
        int64_t n = 0;
        // Parsed as 64-bit and range-checked before the cast, so -1 is an error instead of
        // becoming 4294967295.
        if (!ParseInteger(value, n) || n < 0 || n > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
            return name + " needs a whole number from 0 to 4294967295, got '" + std::string(value) + "'";
        o.seed = static_cast<uint32_t>(n);
        return {};
    }
    }
    // Each case above returns, so this is only the path for a value outside the enum.
    return {};
}

} // namespace

CommandLineResult ParseCommandLine(std::span<const std::string_view> args) {
    CommandLineResult result;
    // Holds the flags met so far, so a second "--seed" is an error rather than silently replacing
    // the first.
    std::set<Flag> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            // Only the first '=' splits, so "--scene=a=b" gives the value "a=b". Single-dash
            // arguments are not split, which makes "-h=1" an unknown option.
            if (size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        const FlagSpec* flagInfo = nullptr;
        for (const FlagSpec& f : kFlags)
            if (f.name == name) flagInfo = &f;
        if (!flagInfo) {
            result.error = arg.starts_with("-") ? "unknown option '" + std::string(arg) + "'"
                                                : "unexpected argument '" + std::string(arg) + "'";
            return result;
        }
        // Help is exempt because repeating it, or mixing "-h" with "--help", changes nothing.
        if (!seen.insert(flagInfo->flag).second && flagInfo->flag != Flag::Help) {
            result.error = std::string(flagInfo->name) + " is given more than once";
            return result;
        }
        std::string_view value;
        if (flagInfo->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Advancing i here consumes the value, so the loop does not go on to read it as a
                // flag. A value with a single dash, as in "--seed -5", gets through to Apply and
                // its range message.
                value = args[++i];
            } else {
                result.error = std::string(flagInfo->name) + " needs a value";
                return result;
            }
            // "--scene --frames 3" forgot the scene; never take the next flag as the value.
            if (value.empty() || (!inlineValue && value.starts_with("--"))) {
                result.error = std::string(flagInfo->name) + " needs a value";
                return result;
            }
        } else if (inlineValue) {
            // Refuses "--headless=0", which would otherwise switch headless on.
            result.error = std::string(flagInfo->name) + " takes no value";
            return result;
        }
        if (std::string error = Apply(*flagInfo, value, result.options); !error.empty()) {
            result.error = std::move(error);
            return result;
        }
    }
    const CommandLineOptions& o = result.options;
    // The first rule that matches gives the message. The screenshot and script clash comes before
    // the rule that a screenshot needs --frames, since asking for --frames would only lead to the
    // next error.
    if (o.seconds && o.frames) result.error = "give --seconds or --frames, not both";
    else if (o.screenshot && o.headless) result.error = "--screenshot needs rendering; drop --headless";
    else if (o.screenshot && o.script)
        result.error = "a --script takes its own pictures (its screenshot command); drop --screenshot";
    else if (o.script && (o.seconds || o.frames))
        result.error = "a --script decides how long the run lasts; drop --seconds and --frames";
    else if (o.screenshot && (!o.frames || *o.frames < 1))
        result.error = "--screenshot PATH needs --frames N (at least 1): the picture is of frame N";
    return result;
}

std::string CommandLineUsage(std::string_view programName) {
    // The padding is the name's length plus 7 for "usage: ", so the continuation lines start their
    // brackets under the first one whatever the program is called.
    std::string p(programName);
    return "usage: " + p + " [--headless] [--scene NAME] [--seconds S | --frames N] [--dt SECONDS]\n" +
           std::string(p.size() + 7, ' ') +
           " [--seed N] [--script FILE] [--data-dir DIR] [--content DIR] [--offline]\n" +
           std::string(p.size() + 7, ' ') +
           " [--screenshot PATH] [--gles]\n"
           "\n"
           "  (no --headless)   open the game window and play in real time; with no display, render offscreen\n"
           "  --headless        run with no window and no sound at a fixed frame time\n"
           "  --scene NAME      first scene to load (default: the first scene of the build list)\n"
           "  --seconds S       run S seconds of play (0 to 1000000), then exit\n"
           "  --frames N        run N frames (0 to 1000000000), then exit\n"
           "                    (without either, or a script, the game runs until it quits or is interrupted)\n"
           "  --dt SECONDS      frame time of each headless or scripted step (0.0001 to 1, default 1/60); windows\n"
           "                    use real time\n"
           "  --seed N          random seed (default 1); a run is the same for the same seed\n"
           "  --script FILE     drive the run with a scenario script; exits 1 when a check fails\n"
           "  --data-dir DIR    where saves go (default: $ZORVIK_DATA_DIR, else $XDG_DATA_HOME/zorvik-plindrow)\n"
           "  --content DIR     content folder holding build.json (default: the source tree's content/)\n"
           "  --offline         report no network\n"
           "  --screenshot PATH write the last of --frames N as a PNG (not with --headless)\n"
           "  --gles            ask for an OpenGL ES 3.0 context, as phones have, instead of OpenGL 3.3 core\n"
           "  --help            show this text\n"
           "\n"
           "Exit codes: 0 success, 1 failure (a scene did not load, a scenario check failed), 2 bad arguments.\n";
}

} // namespace engine
