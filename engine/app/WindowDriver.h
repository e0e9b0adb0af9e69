#pragma once
// Runs the game in a window in real time: each frame it takes the window's events (handing every
// one to the input layer's handler), measures the real time since the last frame, steps the world
// with it, and the renderer draws and presents at the frame's render phase. It prints the same
// timeline as the headless driver:
//   [   1.250s f75] info: Door opened
// Without a display it renders offscreen (see Window).

#include "engine/core/World.h"
#include "engine/render/Window.h"

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

union SDL_Event;

namespace engine {

class AutoQuality;
class Renderer;
class WindowEvents;

struct WindowDriverOptions {
    WindowOptions window;
    // Where the timeline goes; null prints nothing.
    std::ostream* out = nullptr;
    // Keeps a run without vsync (offscreen, some X servers) from spinning a core for nothing.
    double maxFramesPerSecond = 240;
    // While the app is paused (the window lost focus or was minimised) or time stands still (a
    // pause or fail panel), nothing moves that needs more: the loop sleeps between such frames.
    double idleFramesPerSecond = 10;
    // The F3 frame-rate line (FrameRateLine); off leaves the world without it.
    bool frameRateLine = true;
    // The first launch measures which graphics quality level keeps 60 fps (AutoQuality); off
    // leaves the level as the app has it.
    bool autoQuality = true;
};

class WindowDriver {
public:
    using EventHandler = std::function<void(const SDL_Event&)>;

    // Opens the window (or the offscreen surface), then builds the world with a renderer in it.
    // Null with `error` filled when no GL context can be had.
    static std::unique_ptr<WindowDriver> Create(WorldOptions worldOptions, WindowDriverOptions options,
                                                std::string& error);
    ~WindowDriver();
    WindowDriver(const WindowDriver&) = delete;
    WindowDriver& operator=(const WindowDriver&) = delete;

    World& world() { return *world_; }
    // Null when the options turned the automatic quality choice off.
    AutoQuality* autoQuality() { return autoQuality_.get(); }
    Window& window() { return *window_; }
    Renderer& renderer() { return *renderer_; }

    // The input layer's hook: every SDL event goes here after the window has handled its own
    // part (close, resize, focus, fullscreen keys). An empty handler drops them.
    void SetEventHandler(EventHandler handler) { eventHandler_ = std::move(handler); }

    // A flag a signal handler sets (Ctrl-C); runs end at the next frame once it is non-zero.
    void SetInterruptFlag(const volatile std::sig_atomic_t* flag) { interrupt_ = flag; }
    bool Interrupted() const { return interrupt_ && *interrupt_ != 0; }
    // True once the game asked to quit (or the window was closed) or the run was interrupted.
    bool ShouldStop() const;

    // Takes the pending events, then runs one frame of the real time since the previous one.
    void StepFrame();
    // Up to `count` frames, fewer when the run should stop; returns how many ran.
    int64_t RunFrames(int64_t count);
    // Until `seconds` of real time have been played (or the run should stop).
    int64_t RunForSeconds(double seconds);
    // Until the game quits, the window closes or the run is interrupted.
    int64_t RunUntilStopped();
    // The real time the last frame was given.
    double lastFrameSeconds() const { return lastFrameSeconds_; }
    // Whether the loop is held to idleFramesPerSecond now: the app is paused or time stands still.
    bool Idle() const;

private:
    WindowDriver() = default;
    void Print(std::string_view prefix, std::string_view text);
    void MeasureQuality(bool minimised, int64_t frameNanoseconds);

    WindowDriverOptions options_;
    std::unique_ptr<Window> window_; // declared first: the world's renderer needs it to the end
    std::unique_ptr<World> world_;
    World* clock_ = nullptr; // the same world, still readable while it is being torn down
    Renderer* renderer_ = nullptr;
    std::unique_ptr<WindowEvents> events_;
    std::unique_ptr<AutoQuality> autoQuality_;
    int measuredWidth_ = 0, measuredHeight_ = 0; // the view size the quality is being measured at
    EventHandler eventHandler_;
    const volatile std::sig_atomic_t* interrupt_ = nullptr;
    double lastFrameSeconds_ = 0;
    int64_t lastTick_ = -1; // steady-clock nanoseconds at the previous frame
};

} // namespace engine
