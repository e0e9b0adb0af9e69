#pragma once
// What the window itself asks of the game, for every driver that has one: closing it quits,
// resizing it resizes the view (and so every camera's aspect), losing focus or being minimised
// pauses the app and regaining focus resumes it, F11 or Alt+Enter toggles fullscreen. As a subsystem it can also pump
// the events itself at the start of each frame, for runs whose driver knows nothing of windows
// (the scenario console at its fixed frame time).

#include "engine/core/World.h"

#include <functional>

union SDL_Event;

namespace engine {

class Renderer;
class Window;

class WindowEvents : public Subsystem {
public:
    using Handler = std::function<void(const SDL_Event&)>;

    // `renderer` may be null (nothing to resize then).
    WindowEvents(World& world, Window& window, Renderer* renderer, bool pumpEachFrame = false);

    // The window's own business for one event.
    void Handle(const SDL_Event& event);
    // Takes every pending event, handles it, then hands it to `forward` when set; returns how many.
    int Pump(const Handler& forward = {});

    void PollInput(World&) override;

private:
    World& world_;
    Window& window_;
    Renderer* renderer_;
    bool pumpEachFrame_;
};

} // namespace engine
