#pragma once
// Registers the navigation components for scene files, copies and the scenario console. Safe to
// call more than once.

namespace engine {

void RegisterNavigationTypes();

} // namespace engine
