#pragma once
// Registers every game component type with the engine's type registry, so scene files,
// templates, interface bindings and the scenario console can name them.

namespace zorvik {

void RegisterGameTypes();

} // namespace zorvik
