#pragma once
// The forward renderer: draws every active camera's view of the world into the window at the
// frame's render phase, then presents it. Meshes are drawn instanced, one call per mesh and
// material; lights (each mesh gets the few that reach it, the torch's dim shadow), distance fog, lines,
// particles and outlines follow. It only reads the world: transforms, components and the
// scene's "render" settings (the one thing it writes is each camera's pixel size, so camera
// rays match the window). Headless runs add no renderer at all.

#include "engine/core/World.h"
#include "engine/render/Image.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderStats.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

namespace engine {

class Window;
struct GlFunctions;

// What an overlay pass (the interface's 2D pass) draws with: the context's functions, the
// viewport size in pixels and the window (for its shader header).
struct OverlayContext {
    const GlFunctions& gl;
    Window& window;
    int width;
    int height;
};

class Renderer : public Subsystem {
public:
    // Lights a camera considers; each mesh gets the directional ones and at most
    // LightSelection::kMaxPerObject of the rest, those that reach it.
    static constexpr int kMaxLights = 16;
    static constexpr int kShadowMapSize = 1024;

    // The window's context must be current and must outlive the renderer. Shader problems are
    // logged and leave the renderer drawing nothing (ok() is false).
    Renderer(World& world, Window& window);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The world's renderer, or null in a headless world.
    static Renderer* Of(const World& world) { return world.GetSubsystem<Renderer>(); }

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    Window& window() const { return window_; }

    // The size drawn at; follows the window's drawable size every frame.
    int viewportWidth() const { return viewportWidth_; }
    int viewportHeight() const { return viewportHeight_; }
    void SetViewportSize(int width, int height);

    // Ambient light and fog; replaced by each scene's "render" settings when it loads.
    const RenderSettings& settings() const { return settings_; }
    void SetSettings(const RenderSettings& settings) { settings_ = settings; }

    // What the last frame drew.
    const RenderStats& stats() const { return stats_; }

    // How the scene is drawn: follows the app's graphics quality level (RenderQuality::ForLevel)
    // from construction on; SetQuality replaces it until the level next changes.
    const RenderQuality& quality() const { return quality_; }
    void SetQuality(const RenderQuality& quality);
    // The size the 3D scene is drawn at this frame: the viewport times the render scale.
    int sceneWidth() const;
    int sceneHeight() const;

    // Whether Render presents (swaps) after drawing; on by default.
    void SetPresentEnabled(bool on) { present_ = on; }
    // Whether Render draws at all; the window driver turns it off while the window is minimised.
    // Captures asked for meanwhile wait for the next drawn frame.
    void SetDrawingEnabled(bool on) { drawing_ = on; }
    bool drawingEnabled() const { return drawing_; }

    // After the next frame is drawn and before it is presented, the picture goes to the callback.
    void RequestCapture(std::function<void(const Image&)> onCaptured);
    // Writes the next frame as a PNG; `done` hears whether it worked and a message for the log.
    void RequestScreenshot(std::string path, std::function<void(bool ok, const std::string& message)> done = {});

    // Passes drawn after every camera, in the order added; the id removes one.
    int AddOverlayPass(std::function<void(const OverlayContext&)> pass);
    void RemoveOverlayPass(int id);

    // Draws every camera into the back buffer: no capture, no present.
    void DrawFrame(World& world);

    void PollInput(World& world) override;
    void Render(World& world) override;

private:
    struct Impl;
    void ReadSceneSettings();

    World& world_;
    Window& window_;
    std::unique_ptr<Impl> impl_;
    std::string error_;
    RenderSettings settings_;
    RenderStats stats_;
    RenderQuality quality_;
    int qualityListener_ = 0;
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    bool present_ = true;
    bool drawing_ = true;
    bool sceneTargetWarned_ = false;
    std::vector<std::function<void(const Image&)>> captures_;
    std::vector<std::pair<int, std::function<void(const OverlayContext&)>>> overlays_;
    int nextOverlayId_ = 1;
};

} // namespace engine
