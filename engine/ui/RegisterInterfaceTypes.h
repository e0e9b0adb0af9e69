#pragma once
// Registers the interface components (canvas, rectangles, images, texts, controls) by name.

namespace engine {

void RegisterInterfaceTypes();

} // namespace engine
