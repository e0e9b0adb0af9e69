#include "engine/app/WindowDriver.h"

#include "engine/app/AutoQuality.h"
#include "engine/app/Timeline.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowEvents.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/FrameRateLine.h"
#include "engine/services/Application.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace engine {

namespace {

int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::unique_ptr<WindowDriver> WindowDriver::Create(WorldOptions worldOptions, WindowDriverOptions options,
                                                   std::string& error) {
    std::unique_ptr<WindowDriver> driver(new WindowDriver());
    driver->options_ = options;
    driver->window_ = Window::Open(options.window, error);
    if (!driver->window_) return nullptr;
    // A real-time run loads in the background for real; only headless runs wait for the reader.
    worldOptions.headless = false;
    driver->world_ = std::make_unique<World>(std::move(worldOptions));
    World& world = *driver->world_;
    // The saves are read at start-up, before the timeline listens, not in the first frame that asks.
    world.settings();
    driver->clock_ = &world;
    WindowDriver* self = driver.get();
    world.log().AddSink([self](const LogRecord& r) {
        std::string prefix(LogLevelName(r.level));
        self->Print(prefix + ": ", r.message);
    });
    world.scenes().AddSceneLoadedListener([self](const ActiveScene& scene) {
        self->world_->log().Info("scene '" + scene.name + "' loaded (build index " + std::to_string(scene.buildIndex) +
                                 ", " + std::to_string(self->world_->objectCount()) + " objects)");
    });
    driver->renderer_ = &world.AddSubsystem(std::make_unique<Renderer>(world, *driver->window_));
    driver->events_ = std::make_unique<WindowEvents>(world, *driver->window_, driver->renderer_);
    if (options.frameRateLine) FrameRateLine::Create(world);
    if (options.autoQuality) {
        driver->autoQuality_ = std::make_unique<AutoQuality>(world);
        // Measured frames must show what drawing costs, not how long the display makes a swap wait.
        if (driver->autoQuality_->measuring()) driver->window_->SetVsync(false);
        world.scenes().AddSceneLoadedListener([self](const ActiveScene&) {
            if (self->autoQuality_) self->autoQuality_->Restart();
        });
    }
    return driver;
}

WindowDriver::~WindowDriver() {
    events_.reset();
    // The world goes while the timeline still prints and the GL context still stands.
    delete world_.release();
    clock_ = nullptr;
    window_.reset();
}

bool WindowDriver::ShouldStop() const { return Interrupted() || world_->application().QuitRequested(); }

bool WindowDriver::Idle() const { return world_->application().IsPaused() || world_->time().timeScale() == 0; }

void WindowDriver::StepFrame() {
    // Events first, so what the player did reaches this frame's input.
    events_->Pump(eventHandler_);
    // A minimised window shows nothing: the world goes on (at the idle rate) but draws nothing.
    const bool minimised = window_->isMinimised();
    renderer_->SetDrawingEnabled(!minimised);
    const double cap = minimised || Idle() ? options_.idleFramesPerSecond : options_.maxFramesPerSecond;
    int64_t now = NowNanoseconds();
    if (cap > 0 && lastTick_ >= 0) {
        auto minimum = static_cast<int64_t>(1e9 / cap);
        if (now - lastTick_ < minimum) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(minimum - (now - lastTick_)));
            now = NowNanoseconds();
        }
    }
    // The first frame has no previous one; give it an ordinary frame's time.
    lastFrameSeconds_ = lastTick_ < 0 ? 1.0 / 60.0 : static_cast<double>(now - lastTick_) * 1e-9;
    lastTick_ = now;
    world_->Step(lastFrameSeconds_);
    if (autoQuality_ && autoQuality_->measuring()) MeasureQuality(minimised, NowNanoseconds() - now);
}

void WindowDriver::MeasureQuality(bool minimised, int64_t frameNanoseconds) {
    if (minimised || Idle() || renderer_->stats().cameras == 0) return;
    if (renderer_->viewportWidth() != measuredWidth_ || renderer_->viewportHeight() != measuredHeight_) {
        measuredWidth_ = renderer_->viewportWidth();
        measuredHeight_ = renderer_->viewportHeight();
        autoQuality_->Restart();
    }
    autoQuality_->Feed(static_cast<double>(frameNanoseconds) * 1e-9);
    if (!autoQuality_->measuring()) window_->SetVsync(options_.window.vsync);
}

int64_t WindowDriver::RunFrames(int64_t count) {
    int64_t ran = 0;
    while (ran < count && !ShouldStop()) {
        StepFrame();
        ++ran;
    }
    return ran;
}

int64_t WindowDriver::RunForSeconds(double seconds) {
    int64_t ran = 0;
    double start = world_->time().unscaledTime();
    while (world_->time().unscaledTime() - start < seconds && !ShouldStop()) {
        StepFrame();
        ++ran;
    }
    return ran;
}

int64_t WindowDriver::RunUntilStopped() {
    int64_t ran = 0;
    while (!ShouldStop()) {
        StepFrame();
        ++ran;
    }
    return ran;
}

void WindowDriver::Print(std::string_view prefix, std::string_view text) {
    if (!options_.out || !clock_) return;
    *options_.out << TimelineLine(*clock_, prefix, text) << std::flush;
}

} // namespace engine
