// The game's main with the scenario test components registered, so scripts can drive them.
#include "ScenarioButton.h"
#include "ScenarioProbe.h"

#include "engine/app/AppMain.h"
#include "engine/core/Reflection.h"
#include "game/GameTypes.h"

int main(int argc, char** argv) {
    return engine::RunApp(argc, argv, [] {
        zorvik::RegisterGameTypes();
        engine::TypeRegistry::Instance().Register<engine::testing::ScenarioProbe>("ScenarioProbe");
        engine::TypeRegistry::Instance().Register<engine::testing::ScenarioButton>("ScenarioButton");
    });
}
