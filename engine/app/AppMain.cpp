#include "engine/app/AppMain.h"

#include "engine/app/CommandLine.h"
#include "engine/app/EngineTypes.h"
#include "engine/app/HeadlessDriver.h"
#include "engine/app/RenderScenarioCommands.h"
#include "engine/app/ScenarioScript.h"
#include "engine/app/WindowDriver.h"
#include "engine/core/FileRead.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/render/WindowEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/DataDirectory.h"
#include "engine/services/SettingsStore.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// A scenario script is a page of text; anything this large is a wrong path.
constexpr size_t kMaxScriptBytes = size_t{16} << 20;

// Set by the signal handler; the only state a handler may safely touch.
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void OnInterruptSignal(int) { interruptRequested = 1; }

// Ctrl-C and SIGTERM end the run at the next frame so saves are flushed. A second signal is
// handled the default way, so a stuck run can still be killed.
class InterruptGuard {
public:
    InterruptGuard() {
        interruptRequested = 0;
        struct sigaction action {};
        action.sa_handler = OnInterruptSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~InterruptGuard() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

WindowOptions WindowOptionsFrom(const CommandLineOptions& options) {
    WindowOptions window;
    window.gles = options.gles;
    return window;
}

// The scene asked for, else `preferred` when the build list has it, else build index 0.
bool LoadFirstScene(World& world, const CommandLineOptions& options, const std::string& preferred) {
    std::string first;
    if (options.scene) {
        first = *options.scene;
    } else if (!preferred.empty() && world.scenes().BuildIndexOf(preferred) >= 0) {
        first = preferred;
    } else if (!world.scenes().buildList().empty()) {
        first = world.scenes().buildList().front().name;
    } else {
        world.log().Error("The build list has no scenes; there is nothing to run");
        return false;
    }
    return world.scenes().LoadSceneImmediate(first);
}

// Says why the picture goes nowhere when the player expected a window.
void ReportWindow(const std::string& program, const Window& window) {
    if (!window.isOffscreen() || window.notice().empty()) return;
    std::cout << program << ": no window can be opened: " << window.notice()
              << "; rendering offscreen instead (run under a desktop or xvfb-run to see it, or pass --headless to skip "
                 "rendering)\n"
              << std::flush;
}

// The windowed run: real time, the input layer's event hook, an optional screenshot.
int RunWindowed(const std::string& program, const CommandLineOptions& options, const std::filesystem::path& content,
                const AppHooks& hooks) {
    WorldOptions worldOptions;
    worldOptions.seed = options.seed;
    worldOptions.dataDirectory = ResolveDataDirectoryFromEnvironment(options.dataDirectory);
    worldOptions.contentDirectory = content;
    WindowDriverOptions driverOptions;
    driverOptions.window = WindowOptionsFrom(options);
    driverOptions.out = &std::cout;
    std::string error;
    std::unique_ptr<WindowDriver> driver = WindowDriver::Create(std::move(worldOptions), driverOptions, error);
    if (!driver) {
        std::cerr << program << ": cannot open the game window: " << error << "; pass --headless to run without one\n";
        return 1;
    }
    ReportWindow(program, driver->window());
    World& world = driver->world();
    world.application().SetForcedOffline(options.offline);
    if (hooks.setUpWorld) hooks.setUpWorld(world);
    if (hooks.setUpWindow) hooks.setUpWindow(world, *driver);
    world.log().Info("window run: " + driver->window().description() + ", " +
                     std::to_string(driver->renderer().viewportWidth()) + "x" +
                     std::to_string(driver->renderer().viewportHeight()) + ", seed " + std::to_string(options.seed) +
                     ", content " + content.string() + ", saves in " + world.options().dataDirectory.string());

    auto finish = [&](int code) {
        world.settings().Flush();
        return code;
    };
    if (!world.scenes().LoadBuildList()) return finish(1);
    if (!LoadFirstScene(world, options, hooks.defaultWindowScene)) return finish(1);

    int code = 0;
    {
        InterruptGuard guard;
        driver->SetInterruptFlag(&interruptRequested);
        if (options.frames && options.screenshot) {
            // The picture is of the last frame asked for.
            driver->RunFrames(*options.frames - 1);
            bool written = false, answered = false;
            if (!driver->ShouldStop()) {
                driver->renderer().RequestScreenshot(*options.screenshot, [&](bool ok, const std::string&) {
                    answered = true;
                    written = ok;
                });
                driver->RunFrames(1);
            }
            if (!answered) world.log().Error("screenshot " + *options.screenshot + " not taken: the run ended first");
            if (!written) code = 1;
        } else if (options.frames) {
            driver->RunFrames(*options.frames);
        } else if (options.seconds) {
            driver->RunForSeconds(*options.seconds);
        } else {
            world.log().Info("running until the window closes (Ctrl-C to stop)");
            driver->RunUntilStopped();
        }
        if (driver->Interrupted()) world.log().Info("interrupted; shutting down");
        else if (world.application().QuitRequested()) world.log().Info("the game quit");
        driver->SetInterruptFlag(nullptr);
    }
    world.log().Info("ran " + std::to_string(world.frameCount()) + " frames, " + Fixed(world.time().time(), 3) +
                     " s of play");
    return finish(code);
}

// The script a run plays: --script, or, for a headless run told neither what to play nor for how
// long, the game's own. No path when there is none.
struct ScriptChoice {
    std::optional<std::string> path;
    bool isDefault = false;
};

ScriptChoice ChooseScript(const CommandLineOptions& options, const AppHooks& hooks) {
    ScriptChoice choice{options.script, false};
    std::error_code ec;
    if (!choice.path && options.headless && !options.frames && !options.seconds && !options.scene &&
        !hooks.defaultHeadlessScript.empty() && std::filesystem::is_regular_file(hooks.defaultHeadlessScript, ec)) {
        choice.path = hooks.defaultHeadlessScript;
        choice.isDefault = true;
    }
    return choice;
}

// The whole script is checked before anything runs, so a typo costs no run. A script that cannot
// be read or has malformed lines is reported and gives no script, with the exit code in `failure`.
std::optional<ScenarioScript> LoadScript(const std::string& program, const std::string& path, const AppHooks& hooks,
                                         int& failure) {
    std::string why;
    std::optional<std::string> text = ReadRegularFile(path, kMaxScriptBytes, why);
    if (!text) {
        std::cerr << program << ": cannot read the script '" << path << "': " << why << "\n";
        failure = 2;
        return std::nullopt;
    }
    ScenarioCommandSet commands = ScenarioCommandSet::Standard();
    AddRenderScenarioCommands(commands);
    if (hooks.addScenarioCommands) hooks.addScenarioCommands(commands);
    ScenarioParseResult result = ScenarioScript::Parse(*text, path, commands);
    if (!result.script) {
        for (const std::string& error : result.errors) std::cerr << program << ": " << error << "\n";
        if (result.empty) std::cerr << program << ": the script holds no commands; nothing was run\n";
        else
            std::cerr << program << ": the script has " << result.errors.size()
                      << (result.errors.size() == 1 ? " malformed line" : " malformed lines") << "; nothing was run\n";
        failure = 1;
        return std::nullopt;
    }
    return std::move(result.script);
}

// Plays the script, or runs for the frames or seconds asked, or until the game quits.
int PlayFixedStep(HeadlessDriver& driver, const CommandLineOptions& options, std::optional<ScenarioScript>& script,
                  const ScriptChoice& choice) {
    World& world = driver.world();
    InterruptGuard guard;
    driver.SetInterruptFlag(&interruptRequested);
    int code = 0;
    if (script && choice.isDefault) {
        world.log().Info("playing " + *choice.path +
                         ": running until the game quits or the script ends (Ctrl-C to stop)");
        ScenarioOutcome outcome = script->Run(driver);
        // Stopped by hand, the default run ends as cleanly as an endless one.
        code = outcome.interrupted && outcome.failed == 0 && !outcome.stopped ? 0 : outcome.ExitCode();
    } else if (script) {
        code = script->Run(driver).ExitCode();
    } else if (options.frames) {
        driver.RunFrames(*options.frames);
    } else if (options.seconds) {
        driver.RunFrames(driver.FramesFor(*options.seconds));
    } else {
        world.log().Info("running until the game quits (Ctrl-C to stop)");
        driver.RunUntilStopped(true);
    }
    if (driver.Interrupted()) world.log().Info("interrupted; shutting down");
    else if (world.application().QuitRequested()) world.log().Info("the game quit");
    driver.SetInterruptFlag(nullptr);
    return code;
}

// The run at the fixed frame time: headless, or, for a script without --headless, also drawn
// (offscreen when there is no display) so its screenshot command has pictures to take.
int RunFixedStep(const std::string& program, const CommandLineOptions& options, const std::filesystem::path& content,
                 const AppHooks& hooks, std::optional<ScenarioScript>& script, const ScriptChoice& choice) {
    std::unique_ptr<Window> window;
    if (!options.headless) {
        std::string error;
        window = Window::Open(WindowOptionsFrom(options), error);
        if (!window) {
            std::cerr << program << ": cannot open the game window: " << error
                      << "; pass --headless to run without one\n";
            return 1;
        }
        ReportWindow(program, *window);
    }

    WorldOptions worldOptions;
    worldOptions.seed = options.seed;
    worldOptions.dataDirectory = ResolveDataDirectoryFromEnvironment(options.dataDirectory);
    worldOptions.contentDirectory = content;
    worldOptions.headless = true;
    HeadlessDriverOptions driverOptions;
    driverOptions.frameSeconds = options.frameSeconds;
    driverOptions.out = &std::cout;
    driverOptions.keepLog = script.has_value();
    HeadlessDriver driver(worldOptions, driverOptions);
    World& world = driver.world();
    world.application().SetForcedOffline(options.offline);
    if (window) {
        Renderer& renderer = world.AddSubsystem(std::make_unique<Renderer>(world, *window));
        // Only the window's own events: scripted input comes from the script alone.
        world.AddSubsystem(std::make_unique<WindowEvents>(world, *window, &renderer, true));
    }
    if (hooks.setUpWorld) hooks.setUpWorld(world);

    std::string mode = window ? "scripted run, drawn with " + window->description() + ": seed "
                              : std::string("headless run: seed ");
    world.log().Info(mode + std::to_string(options.seed) + ", frame time " + Fixed(options.frameSeconds, 6) +
                     " s, content " + content.string() + ", saves in " + worldOptions.dataDirectory.string());

    auto finish = [&](int code) {
        // Saves are written whatever happened, as the game does when it closes.
        world.settings().Flush();
        return code;
    };

    if (!world.scenes().LoadBuildList()) return finish(1);
    if (!LoadFirstScene(world, options, "")) return finish(1);

    int code = PlayFixedStep(driver, options, script, choice);
    world.log().Info("ran " + std::to_string(world.frameCount()) + " frames, " + Fixed(world.time().time(), 3) +
                     " s of play");
    return finish(code);
}

} // namespace

int RunApp(int argc, char** argv, const std::function<void()>& registerTypes) {
    AppHooks hooks;
    hooks.registerTypes = registerTypes;
    return RunApp(argc, argv, hooks);
}

int RunApp(int argc, char** argv, const AppHooks& hooks) {
    std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "zorvik";
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    CommandLineResult parsed = ParseCommandLine(args);
    if (!parsed.ok()) {
        std::cerr << program << ": " << parsed.error << "\n\n" << CommandLineUsage(program);
        return 2;
    }
    const CommandLineOptions& options = parsed.options;
    if (options.help) {
        std::cout << CommandLineUsage(program);
        return 0;
    }

    std::filesystem::path content = options.contentDirectory ? std::filesystem::path(*options.contentDirectory)
                                                             : std::filesystem::path(ZORVIK_CONTENT_DIR);
    std::error_code ec;
    if (!std::filesystem::is_directory(content, ec)) {
        std::cerr << program << ": the content folder '" << content.string() << "' does not exist\n";
        return 2;
    }

    // Scene files may hold cameras and renderers in any mode; headless they simply draw nothing.
    RegisterEngineTypes();
    if (hooks.registerTypes) hooks.registerTypes();

    ScriptChoice choice = ChooseScript(options, hooks);
    std::optional<ScenarioScript> script;
    if (choice.path) {
        int failure = 0;
        script = LoadScript(program, *choice.path, hooks, failure);
        if (!script) return failure;
    }

    if (!options.headless && !script) return RunWindowed(program, options, content, hooks);
    return RunFixedStep(program, options, content, hooks, script, choice);
}

} // namespace engine
