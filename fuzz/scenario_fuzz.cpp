// The scenario script parser on arbitrary text, with every command the game's runs know.
#include "FuzzSupport.h"

#include "engine/app/RenderScenarioCommands.h"
#include "engine/app/ScenarioScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::ScenarioCommandSet commands = [] {
        zorvik::fuzz::RegisterAllTypes();
        engine::ScenarioCommandSet set = engine::ScenarioCommandSet::Standard();
        engine::AddRenderScenarioCommands(set);
        return set;
    }();
    engine::ScenarioScript::Parse(zorvik::fuzz::AsText(data, size), "fuzz.scenario", commands);
    return 0;
}
