#include "engine/render/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

namespace {

bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Whether SDL has any chance of opening a real window here.
bool DisplayAvailable() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("SDL_VIDEODRIVER"); }

std::string GlString(const GlFunctions& gl, GLenum name) {
    const GLubyte* s = gl.GetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}

} // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    std::unique_ptr<Window> window(new Window());
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    bool offscreen = options.offscreen || (forced && std::string_view(forced) == "offscreen");
    std::string notice;
    if (!offscreen && !DisplayAvailable()) {
        offscreen = true;
        notice = "no display to open (DISPLAY is not set)";
    }
    // Asked-for first, then offscreen, then (for desktop GL) the phones' GLES context.
    std::vector<std::pair<bool, bool>> attempts{{offscreen, options.gles}};
    if (!offscreen) attempts.push_back({true, options.gles});
    if (!options.gles) {
        attempts.push_back({offscreen, true});
        if (!offscreen) attempts.push_back({true, true});
    }
    std::string failures;
    for (auto [tryOffscreen, tryGles] : attempts) {
        std::string why;
        if (window->Create(options, tryOffscreen, tryGles, why)) {
            if (!tryOffscreen && window->offscreen_) {
                // SDL found no display it could open and fell back on its own.
                const char* display = std::getenv("DISPLAY");
                notice += (notice.empty() ? "" : "; ") + std::string("the display ") +
                          (display && *display ? "'" + std::string(display) + "' " : "") + "could not be opened";
            }
            if (!failures.empty()) notice += (notice.empty() ? "" : "; ") + failures;
            window->notice_ = std::move(notice);
            return window;
        }
        // A failed attempt lets go of the video driver too, so the next one may pick another.
        window->Destroy(false);
        failures += (failures.empty() ? "" : "; ") + std::string(tryOffscreen ? "offscreen " : "window ") +
                    (tryGles ? "GLES 3.0" : "GL 3.3 core") + ": " + why;
    }
    error = "cannot get an OpenGL context (" + failures + ")";
    return nullptr;
}

bool Window::Create(const WindowOptions& options, bool offscreen, bool gles, std::string& error) {
    // Ctrl-C belongs to the app's own handler, which ends the run cleanly.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    videoInitialised_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen_ = driver && std::string_view(driver) == "offscreen";

    SDL_GL_ResetAttributes();
    if (gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen && !offscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int width = options.width > 0 ? options.width : 1280;
    int height = options.height > 0 ? options.height : 720;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               flags);
    if (!window_) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot create the context: ") + SDL_GetError();
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        error = std::string("cannot make the context current: ") + SDL_GetError();
        return false;
    }
    std::string missing;
    if (!gl_.Load(missing)) {
        error = "the context lacks " + missing;
        return false;
    }
    gles_ = gles;
    SetVsync(options.vsync);
    // Hold the GL library for the rest of the process; see ~Window.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        error = std::string("cannot hold the GL library: ") + SDL_GetError();
        return false;
    }
    fullscreen_ = options.fullscreen && !offscreen_;
    description_ = GlString(gl_, GL_VERSION) + ", " + GlString(gl_, GL_RENDERER) +
                   (offscreen_ ? ", offscreen" : ", window on " + std::string(driver ? driver : "?"));
    return true;
}

void Window::Destroy(bool keepVideo) {
    if (context_) WaitForFramesInFlight(0);
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    if (videoInitialised_ && !keepVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    context_ = nullptr;
    window_ = nullptr;
    videoInitialised_ = false;
    gl_ = GlFunctions{};
}

// Once a window has worked, SDL video and the GL driver (held by the extra SDL_GL_LoadLibrary in
// Create) stay loaded until the process ends: GL drivers are not made to be unloaded and loaded
// again in one process, a closed window is usually followed by another (tests, a changed display
// mode) or by the exit, and leak checkers can only read a driver that is still there.
Window::~Window() { Destroy(true); }

std::string Window::ShaderHeader() const {
    if (gles_)
        return "#version 300 es\n"
               "precision highp float;\n"
               "precision highp int;\n"
               "precision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
    if (GLsync fence = gl_.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)) framesInFlight_.push_back(fence);
    WaitForFramesInFlight(kMaxFramesInFlight);
}

void Window::WaitForFramesInFlight(size_t keep) {
    constexpr GLuint64 kSecond = 1'000'000'000;
    while (framesInFlight_.size() > keep) {
        GLsync oldest = framesInFlight_.front();
        framesInFlight_.pop_front();
        // A frame that takes longer than a second is not worth hanging the loop for; drop its fence.
        gl_.ClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, kSecond);
        gl_.DeleteSync(oldest);
    }
}

void Window::SetFullscreen(bool on) {
    if (offscreen_ || on == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) fullscreen_ = on;
}

void Window::SetVsync(bool on) {
    // Adaptive vsync where the driver has it, plain vsync otherwise.
    if (!on) SDL_GL_SetSwapInterval(0);
    else if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

bool Window::isMinimised() const {
    return !offscreen_ && window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

uint32_t Window::id() const { return SDL_GetWindowID(window_); }

Image Window::ReadPixels() const {
    Image image;
    image.width = drawableWidth();
    image.height = drawableHeight();
    if (image.empty()) return {};
    size_t row = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(image.height));
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL reads rows from the bottom; pictures start at the top.
    image.pixels.resize(bottomUp.size());
    for (int y = 0; y < image.height; ++y)
        std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(image.height - 1 - y)),
                    row, image.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    return image;
}

} // namespace engine
