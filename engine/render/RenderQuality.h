#pragma once
// What a graphics quality level changes in the 3D scene. The interface is always drawn at the
// window's full resolution; the scene is drawn at `renderScale` of the window's width and height
// and scaled up, which on a software renderer (llvmpipe) is most of the cost: shading is paid per
// pixel. Levels follow Application::QualityLevelNames().

namespace engine {

struct RenderQuality {
    // Fraction of the window's width and height the 3D scene is drawn at (0.25 to 1).
    float renderScale = 1;
    // The torch's shadow map.
    bool shadows = true;
    // Point and spot lights each mesh takes (1 to LightSelection::kMaxPerObject), best covering first.
    int lightsPerObject = 4;
    // Distance fog as the scene sets it; off draws the scene without it.
    bool fog = true;

    // The settings of a level; a level out of range gets the nearest one's.
    static RenderQuality ForLevel(int level);
    bool operator==(const RenderQuality&) const = default;
};

} // namespace engine
