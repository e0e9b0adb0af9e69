#pragma once
// The game's window and its GL context (SDL2): resizable, fullscreen on request, vsync, an
// OpenGL 3.3 core context or, when asked (as on phones), OpenGL ES 3.0. With no display to open
// it renders offscreen through SDL's offscreen driver (an EGL pbuffer on Mesa), which is also
// what tests and benchmarks ask for. Shaders are written once; ShaderHeader() starts them for
// whichever context this is.

#include "engine/render/GlFunctions.h"
#include "engine/render/Image.h"

#include <deque>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

struct WindowOptions {
    std::string title = "Zorvik Plindrow";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool fullscreen = false;
    bool vsync = true;
    // An OpenGL ES 3.0 context instead of desktop GL 3.3 core.
    bool gles = false;
    // Render with no window at all (SDL's offscreen driver), even when a display exists.
    bool offscreen = false;
};

class Window {
public:
    // Opens the window and makes its context current. When no display can be opened it falls
    // back to offscreen rendering and says so in notice(); null with `error` filled when no GL
    // context can be had at all.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const GlFunctions& gl() const { return gl_; }
    bool isGles() const { return gles_; }
    bool isOffscreen() const { return offscreen_; }
    // Why the window is not what was asked for (an offscreen fallback), empty when it is.
    const std::string& notice() const { return notice_; }
    // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits), offscreen"
    const std::string& description() const { return description_; }

    // "#version 330 core" or "#version 300 es" with default precisions, and a newline.
    std::string ShaderHeader() const;

    // Pixels to draw into (differs from the window size on high-density screens).
    int drawableWidth() const;
    int drawableHeight() const;
    // Presents the back buffer. A software driver queues whole frames and a swap that has no
    // display to wait for (offscreen, or a compositor that does not throttle) returns at once, so
    // the driver's queue, and its memory, would grow with every frame the loop gets ahead; Swap
    // therefore waits until at most kMaxFramesInFlight presented frames are still being drawn.
    static constexpr int kMaxFramesInFlight = 1;
    void Swap();
    // Presented frames the driver may still be drawing (at most kMaxFramesInFlight after Swap).
    int framesInFlight() const { return static_cast<int>(framesInFlight_.size()); }
    // Minimised or hidden: nothing drawn would be seen. Never true offscreen.
    bool isMinimised() const;
    bool isFullscreen() const { return fullscreen_; }
    // Waits for the display's refresh at each swap (adaptive where the driver has it); offscreen
    // has none to wait for.
    void SetVsync(bool on);
    void SetFullscreen(bool on);
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    // The back buffer as it stands, rows flipped to top-first; call before Swap.
    Image ReadPixels() const;

    SDL_Window* sdlWindow() const { return window_; }
    uint32_t id() const;

private:
    Window() = default;
    bool Create(const WindowOptions& options, bool offscreen, bool gles, std::string& error);
    void Destroy(bool keepVideo);

    void WaitForFramesInFlight(size_t keep);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::deque<GLsync> framesInFlight_;
    bool videoInitialised_ = false;
    GlFunctions gl_;
    bool gles_ = false;
    bool offscreen_ = false;
    bool fullscreen_ = false;
    std::string notice_;
    std::string description_;
};

} // namespace engine
