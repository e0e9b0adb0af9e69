/*
 * Turns the screen size into a scale factor and a rectangle in canvas units, and registers the
 * canvas with the world's interface system for as long as it is enabled.
 */
#include "engine/ui/Canvas.h"

#include "engine/ui/InterfaceSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::ScaleFactor(Vec2 screen, Vec2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float m = std::clamp(match, 0.0f, 1.0f);
    float logW = std::log2(screen.x / reference.x), logH = std::log2(screen.y / reference.y);
    // Blending the logarithms lets opposite ratios cancel: at twice the reference width and half
    // its height, match 0.5 blends 1 and -1 to 0 and gives a factor of 1, where a plain mean would
    // give 1.25.
    return std::exp2(logW + (logH - logW) * m);
}

void Canvas::UpdateScale(Vec2 screen) {
    scaleFactor_ = ScaleFactor(screen, referenceResolution, matchWidthOrHeight);
    rect_ = {0, 0, screen.x / scaleFactor_, screen.y / scaleFactor_};
}

void Canvas::OnEnable() { InterfaceSystem::Of(world()).AddCanvas(this); }
void Canvas::OnDisable() {
    if (InterfaceSystem* s = InterfaceSystem::Find(world())) s->RemoveCanvas(this);
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortOrder", &Canvas::sortOrder);
}

} // namespace engine
