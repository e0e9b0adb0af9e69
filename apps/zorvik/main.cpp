// The game's entry point: all start-up lives in RunApp, shared with the scenario test runner.
#include "engine/app/AppMain.h"
#include "engine/app/WindowDriver.h"
#include "engine/core/World.h"
#include "engine/input/InputDevices.h"
#include "game/GameTypes.h"

#include <filesystem>

int main(int argc, char** argv) {
    engine::AppHooks hooks;
    hooks.registerTypes = zorvik::RegisterGameTypes;
    // Keyboard, mouse, gamepads and touch reach the game's axes and keys through the window's events.
    hooks.setUpWindow = [](engine::World& world, engine::WindowDriver& driver) {
        engine::InputDevices& devices = engine::InputDevices::Of(world);
        driver.SetEventHandler([&devices](const SDL_Event& event) { devices.HandleEvent(event); });
    };
    // Until the menu scenes exist, a window opens straight into the house.
    hooks.defaultWindowScene = "GamePlayTQ";
    // `zorvik --headless` with nothing else plays the bot's night from the source tree, when there is one.
    hooks.defaultHeadlessScript =
        (std::filesystem::path(ZORVIK_CONTENT_DIR).parent_path() / "tests/scenarios/night.txt").string();
    return engine::RunApp(argc, argv, hooks);
}
