#pragma once
// Registers every component type the engine itself provides (physics, rendering, audio, interface,
// animation), so scene files and the scenario console know them. Idempotent.

namespace engine {

void RegisterEngineTypes();

} // namespace engine
