/*
 * Turns SDL events into calls on the application, the renderer and the window. Pump empties SDL's
 * queue and passes each event through Handle before the optional forward callback; PollInput runs
 * the same loop without a callback, and only when the object was built with pumpEachFrame.
 */
#include "engine/render/WindowEvents.h"

#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/services/Application.h"

#include <SDL.h>

namespace engine {

WindowEvents::WindowEvents(World& world, Window& window, Renderer* renderer, bool pumpEachFrame)
    : world_(world), window_(window), renderer_(renderer), pumpEachFrame_(pumpEachFrame) {}

void WindowEvents::Handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: world_.application().Quit(); break;
    case SDL_WINDOWEVENT:
        // Events of another SDL window are dropped here.
        if (event.window.windowID != window_.id()) break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: world_.application().Quit(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            // The size is asked of the window because the event carries window units, which can
            // differ from drawable pixels on high-density screens.
            if (renderer_) renderer_->SetViewportSize(window_.drawableWidth(), window_.drawableHeight());
            break;
        // Minimised without losing focus first (some window managers): still away.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_FOCUS_LOST: world_.application().SetPaused(true); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: world_.application().SetPaused(false); break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        // A held F11 sends repeated key-downs, which would flip the mode back and forth.
        if (event.key.repeat) break;
        SDL_Keycode key = event.key.keysym.sym;
        // KMOD_ALT matches either Alt key.
        bool altEnter = (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.key.keysym.mod & KMOD_ALT);
        if (key == SDLK_F11 || altEnter) window_.ToggleFullscreen();
        break;
    }
    default: break;
    }
}

int WindowEvents::Pump(const Handler& forward) {
    int count = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        Handle(event);
        if (forward) forward(event);
        ++count;
    }
    return count;
}

void WindowEvents::PollInput(World&) {
    if (pumpEachFrame_) Pump();
}

} // namespace engine
