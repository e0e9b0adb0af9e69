#pragma once
// The one main() of the game and of test runners: reads the command line, builds the world,
// loads the first scene and runs it headless (for a time, a number of frames, a scenario script,
// or until the game quits or is interrupted), then flushes the settings store.
//
//   int main(int argc, char** argv) { return engine::RunApp(argc, argv, RegisterGameTypes); }

#include <functional>

namespace engine {

class ScenarioCommandSet;
class World;

struct AppHooks {
    // Registers component types; runs before the script is parsed and the first scene is read.
    std::function<void()> registerTypes;
    // Adds subsystems and services to the world before the first scene loads.
    std::function<void(World&)> setUpWorld;
    // Adds commands to the scenario console.
    std::function<void(ScenarioCommandSet&)> addScenarioCommands;
};

// Returns the process exit code: 0 success, 1 failure, 2 bad arguments.
int RunApp(int argc, char** argv, const AppHooks& hooks);
int RunApp(int argc, char** argv, const std::function<void()>& registerTypes = {});

} // namespace engine
