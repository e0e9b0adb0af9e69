#pragma once
// Registers the rendering components (Camera, MeshRenderer, Light, LineRenderer, ParticleBurst,
// Outline, FreeLookCamera) with the type registry, so scene files that hold them load in any
// mode; headless worlds simply draw nothing. Safe to call more than once.

namespace engine {

void RegisterRenderTypes();

} // namespace engine
