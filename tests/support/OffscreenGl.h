#pragma once
// Opens an offscreen GL context for render tests, or says why it cannot, so a machine without
// one skips these tests instead of failing them.

#include "engine/render/Window.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace engine::testing {

inline std::unique_ptr<Window> OpenOffscreenWindow(bool gles, int width, int height, std::string& why) {
    // Set here, not by the caller, so CI needs nothing special; no X server is involved.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions options;
    options.width = width;
    options.height = height;
    options.gles = gles;
    options.offscreen = true;
    options.vsync = false;
    std::unique_ptr<Window> window = Window::Open(options, why);
    if (window && window->isGles() != gles) {
        why = std::string("asked for ") + (gles ? "GLES 3.0" : "GL 3.3 core") + " but got " + window->description();
        return nullptr;
    }
    return window;
}

} // namespace engine::testing
