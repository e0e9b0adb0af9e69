#pragma once
// The one main() of the game and of test runners: reads the command line, builds the world,
// loads the first scene and runs it in a window in real time, or headless at a fixed frame time
// with --headless (for a time, a number of frames, a scenario script, or until the game quits or
// is interrupted), then flushes the settings store.
//
//   int main(int argc, char** argv) { return engine::RunApp(argc, argv, RegisterGameTypes); }

#include <functional>
#include <string>

namespace engine {

class ScenarioCommandSet;
class WindowDriver;
class World;

struct AppHooks {
    // Registers component types; runs before the script is parsed and the first scene is read.
    std::function<void()> registerTypes;
    // Adds subsystems and services to the world before the first scene loads.
    std::function<void(World&)> setUpWorld;
    // Adds commands to the scenario console.
    std::function<void(ScenarioCommandSet&)> addScenarioCommands;
    // Windowed runs only, after setUpWorld: the input layer takes the window's events here,
    //   driver.SetEventHandler([&](const SDL_Event& e) { InputDevices::Of(world).HandleEvent(e); });
    // Headless and scripted runs have no such hook: their input comes from scripts and tests.
    std::function<void(World&, WindowDriver&)> setUpWindow;
    // The scene a windowed run opens when no --scene is given (if it is in the build list);
    // empty opens the first scene of the build list, as headless runs always do.
    std::string defaultWindowScene;
    // The script a headless run plays when it is given no --script, --frames, --seconds or --scene
    // (the game's bot night). Used only when the file exists; otherwise such a run goes on until
    // the game quits, as it does with no hook. Ctrl-C ends it as cleanly as it ends that run.
    std::string defaultHeadlessScript;
};

// Returns the process exit code: 0 success, 1 failure, 2 bad arguments.
int RunApp(int argc, char** argv, const AppHooks& hooks);
int RunApp(int argc, char** argv, const std::function<void()>& registerTypes = {});

} // namespace engine
