#pragma once
// The scenario console's rendering commands, added to a command set by the app:
//   screenshot shots/kitchen.png     (draws one more frame and writes it as a PNG)
// A headless run has nothing to photograph: the command notes the skip and the script goes on,
// so one script serves both kinds of run. A file that cannot be written stops the script.

namespace engine {

class ScenarioCommandSet;

void AddRenderScenarioCommands(ScenarioCommandSet& commands);

} // namespace engine
