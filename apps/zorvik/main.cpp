// The game's entry point: all start-up lives in RunApp, shared with the scenario test runner.
#include "engine/app/AppMain.h"

namespace {

// Game component types join here as they are written.
void RegisterGameTypes() {}

} // namespace

int main(int argc, char** argv) { return engine::RunApp(argc, argv, RegisterGameTypes); }
