// The windowed path offscreen: the window's own events (close, focus, resize) and the input
// hook, and the real-time driver's frames.
#include "support/OffscreenGl.h"

#include "engine/app/WindowDriver.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowEvents.h"
#include "engine/services/Application.h"
#include "engine/ui/FrameRateLine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace engine {
namespace {

// Fills in a window event by hand, so a test can pass it straight to Handle without going through
// SDL's queue. The window's id is what marks the event as that window's own; data1 and data2 carry
// the new width and height for a size change and stay zero for the other kinds used here.
SDL_Event WindowEvent(const Window& window, Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window.id();
    e.window.event = kind;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// Holds one window and one world, with the event handler joining the two. A machine without a GL
// context skips the tests instead of failing them.
class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        window_ = testing::OpenOffscreenWindow(false, 200, 100, why);
        if (!window_) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
        world_ = std::make_unique<World>();
        renderer_ = &world_->AddSubsystem(std::make_unique<Renderer>(*world_, *window_));
        events_ = std::make_unique<WindowEvents>(*world_, *window_, renderer_);
        // Drops whatever SDL has queued up to now, so that a test which pumps the queue starts
        // from its own events.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Goes in reverse order of construction, because events_ was built from the world, the window
    // and the renderer, and the renderer from the window. It also runs after a skipped SetUp,
    // where resetting the null pointers does nothing.
    void TearDown() override {
        events_.reset();
        world_.reset();
        window_.reset();
    }
    std::unique_ptr<Window> window_;
    std::unique_ptr<World> world_;
    // Borrowed from world_, which owns the renderer, so it is dead once world_ is reset.
    Renderer* renderer_ = nullptr;
    std::unique_ptr<WindowEvents> events_;
};

TEST_F(WindowEventsTest, FocusPausesAndResumesTheApp) {
    std::vector<bool> heard;
    world_->application().AddPauseListener([&](bool paused) { heard.push_back(paused); });
    events_->Handle(WindowEvent(*window_, SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(world_->application().IsPaused());
    events_->Handle(WindowEvent(*window_, SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(world_->application().IsPaused());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // Another window's focus is not ours.
    SDL_Event other = WindowEvent(*window_, SDL_WINDOWEVENT_FOCUS_LOST);
    // The app is running again at this point, so a handler that ignored the window id would pause
    // it and be caught below.
    other.window.windowID += 100;
    events_->Handle(other);
    EXPECT_FALSE(world_->application().IsPaused());
}

TEST_F(WindowEventsTest, MinimisingOrHidingPausesTheAppUntilFocusReturns) {
    // Both rounds share one world; the focus event at the end of the first leaves the app running
    // for the second.
    for (Uint8 away : {Uint8(SDL_WINDOWEVENT_MINIMIZED), Uint8(SDL_WINDOWEVENT_HIDDEN)}) {
        events_->Handle(WindowEvent(*window_, away));
        EXPECT_TRUE(world_->application().IsPaused()) << int(away);
        events_->Handle(WindowEvent(*window_, SDL_WINDOWEVENT_RESTORED));
        EXPECT_TRUE(world_->application().IsPaused()) << "restored, but not yet the focused window";
        events_->Handle(WindowEvent(*window_, SDL_WINDOWEVENT_FOCUS_GAINED));
        EXPECT_FALSE(world_->application().IsPaused());
    }
}

TEST_F(WindowEventsTest, ClosingTheWindowQuits) {
    events_->Handle(WindowEvent(*window_, SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(world_->application().QuitRequested());
    // The first world has already been asked to quit, so a fresh one is needed to show that
    // SDL_QUIT, which names no window, is enough by itself. It also runs the handler with no
    // renderer.
    World other;
    WindowEvents otherEvents(other, *window_, nullptr);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    otherEvents.Handle(quit);
    EXPECT_TRUE(other.application().QuitRequested());
}

TEST_F(WindowEventsTest, EveryEventReachesTheInputHook) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_w;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 7;
    SDL_PushEvent(&key);
    SDL_PushEvent(&motion);
    std::vector<Uint32> seen;
    // SDL may queue events of its own, so the hook records just the two kinds pushed above and the
    // count is checked as a minimum. The recorded list also proves that they arrive in the order
    // they were pushed.
    int count = events_->Pump([&](const SDL_Event& e) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_MOUSEMOTION) seen.push_back(e.type);
    });
    EXPECT_GE(count, 2);
    EXPECT_EQ(seen, (std::vector<Uint32>{SDL_KEYDOWN, SDL_MOUSEMOTION}));
    // With no hook the events are still taken and handled.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    events_->Pump();
    EXPECT_TRUE(world_->application().QuitRequested());
}

TEST_F(WindowEventsTest, ResizingResizesTheViewAndTheCameras) {
    Camera* camera = world_->CreateObject("Eye").AddComponent<Camera>();
    world_->Step(1.0 / 60);
    EXPECT_EQ(camera->pixelWidth(), 200);
    EXPECT_EQ(camera->pixelHeight(), 100);
    SDL_SetWindowSize(window_->sdlWindow(), 300, 300);
    // The size is asked for rather than assumed, since a video driver may ignore the request; the
    // event below would then announce a size the window does not have.
    if (window_->drawableWidth() != 300) GTEST_SKIP() << "this video driver does not resize offscreen windows";
    events_->Handle(WindowEvent(*window_, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 300));
    EXPECT_EQ(renderer_->viewportWidth(), 300);
    // The renderer's viewport is checked straight after Handle, but the camera's size only after
    // another step. The aspect goes from 200/100 = 2 to 300/300 = 1.
    world_->Step(1.0 / 60);
    EXPECT_EQ(camera->pixelWidth(), 300);
    EXPECT_FLOAT_EQ(camera->aspect(), 1.0f) << "rays follow the new shape";
}

TEST(WindowDriverTest, RunsRealTimeFramesAndHandsOverEvents) {
    // Must come before Create, because SDL reads this variable when its video part starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowDriverOptions options;
    options.window.offscreen = true;
    options.window.width = 160;
    options.window.height = 90;
    options.maxFramesPerSecond = 500;
    std::ostringstream timeline;
    // The driver gets only a pointer, so the stream is declared before the driver and is destroyed
    // after it.
    options.out = &timeline;
    std::string error;
    std::unique_ptr<WindowDriver> driver = WindowDriver::Create({}, options, error);
    if (!driver) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    EXPECT_TRUE(driver->renderer().ok());
    EXPECT_EQ(driver->renderer().viewportWidth(), 160);
    EXPECT_FALSE(driver->world().options().headless);

    int keys = 0;
    driver->SetEventHandler([&](const SDL_Event& e) { keys += e.type == SDL_KEYDOWN; });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    SDL_PushEvent(&key);
    EXPECT_EQ(driver->RunFrames(3), 3);
    // One key press over three frames is counted once: an event is handed over in a single frame
    // and not repeated.
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(driver->world().frameCount(), 3);
    EXPECT_GT(driver->lastFrameSeconds(), 0.0);
    EXPECT_LT(driver->lastFrameSeconds(), 1.0);
    EXPECT_EQ(driver->renderer().stats().cameras, 0) << "nothing to draw, and no harm done";

    driver->world().log().Info("hello");
    // The log line is stamped with the frame count, which is 3 after the three frames above.
    EXPECT_NE(timeline.str().find("f3] info: hello"), std::string::npos) << timeline.str();

    // Closing the window ends a run that would go on for ever.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // The frame that takes the quit event is itself counted, and no other follows it, hence 1.
    EXPECT_EQ(driver->RunUntilStopped(), 1);
    EXPECT_TRUE(driver->ShouldStop());
}

TEST(WindowDriverTest, APausedAppOrStoppedTimeHoldsTheLoopToTheIdleRate) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowDriverOptions options;
    options.window.offscreen = true;
    options.window.width = 160;
    options.window.height = 90;
    options.maxFramesPerSecond = 1000;
    options.idleFramesPerSecond = 20;
    std::string error;
    std::unique_ptr<WindowDriver> driver = WindowDriver::Create({}, options, error);
    if (!driver) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    World& world = driver->world();
    EXPECT_FALSE(driver->Idle());
    EXPECT_TRUE(driver->renderer().drawingEnabled()) << "an offscreen window is never minimised";

    // A quarter of a second at 20 frames a second is at most six frames, however fast the machine.
    world.time().SetTimeScale(0);
    EXPECT_TRUE(driver->Idle());
    driver->RunFrames(1);
    EXPECT_LE(driver->RunForSeconds(0.25), 6);
    // Twenty frames a second is 0.05 s a frame; 0.045 leaves a little room for timer error.
    EXPECT_GE(driver->lastFrameSeconds(), 0.045);

    // Time runs again before the pause, so the pause alone has to make the driver idle.
    world.time().SetTimeScale(1);
    world.application().SetPaused(true);
    EXPECT_TRUE(driver->Idle());
    EXPECT_LE(driver->RunForSeconds(0.25), 6);
    world.application().SetPaused(false);
    EXPECT_FALSE(driver->Idle());
}

TEST(WindowDriverTest, WindowedRunsCarryTheFrameRateLine) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowDriverOptions options;
    options.window.offscreen = true;
    options.window.width = 160;
    options.window.height = 90;
    std::string error;
    std::unique_ptr<WindowDriver> driver = WindowDriver::Create({}, options, error);
    if (!driver) GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
    EXPECT_TRUE(driver->world().FindObjectOfType<FrameRateLine>(true));
    options.frameRateLine = false;
    // Destroys the first driver before the second is made; assigning directly would create the
    // second while the first was still alive.
    driver.reset();
    driver = WindowDriver::Create({}, options, error);
    // The first Create has already shown that a GL context can be had, so a failure here is a real
    // one and not a reason to skip.
    ASSERT_TRUE(driver) << error;
    EXPECT_FALSE(driver->world().FindObjectOfType<FrameRateLine>(true));
}

} // namespace
} // namespace engine
