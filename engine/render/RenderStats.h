#pragma once
// What the renderer drew in the last frame, summed over every camera: for the bench, tests and
// an on-screen readout.

#include <cstdint>

namespace engine {

struct RenderStats {
    int drawCalls = 0;     // every glDraw* call, shadow and outline passes included
    int64_t triangles = 0; // triangles submitted by those calls
    int batches = 0;       // instanced mesh draws (one per mesh and material)
    int meshesDrawn = 0;   // mesh renderers that passed culling, per camera
    int meshesCulled = 0;  // outside a camera's view or culling mask
    int lights = 0;        // lights in a camera's table (capped per camera)
    int objectLights = 0;  // point and spot lights given to drawn meshes, summed over them
    int lines = 0;
    int particles = 0;
    int cameras = 0;
    bool shadowMap = false; // a shadow pass ran
    int sceneWidth = 0;     // the size the 3D scene was drawn at (the quality's share of the viewport)
    int sceneHeight = 0;
};

} // namespace engine
