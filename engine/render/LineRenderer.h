#pragma once
// A line through two or more points (a laser beam, a wire), drawn as a flat strip of constant
// width that always faces the camera, unlit in its colour. Fewer than two points draw nothing.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace engine {

class LineRenderer : public Component {
public:
    std::vector<Vec3> positions{{0, 0, 0}, {0, 0, 1}};
    float width = 0.05f; // metres
    Color color{1, 1, 1, 1};
    // Points are world positions; when off, they are local to the object and move with it.
    bool useWorldSpace = true;

    static void Reflect(TypeBuilder<LineRenderer>& t) {
        t.Field("positions", &LineRenderer::positions)
            .Field("width", &LineRenderer::width)
            .Field("color", &LineRenderer::color)
            .Field("useWorldSpace", &LineRenderer::useWorldSpace)
            .Operation("SetPositionCount", &LineRenderer::SetPositionCount);
    }

    int positionCount() const { return static_cast<int>(positions.size()); }
    // New points start at the origin; negative counts read as 0.
    void SetPositionCount(int count);
    // Out-of-range indices are ignored (GetPosition gives the origin).
    void SetPosition(int index, Vec3 position);
    Vec3 GetPosition(int index) const;
    void SetPositions(std::vector<Vec3> points) { positions = std::move(points); }
    // The points in world space, whichever space they are written in.
    std::vector<Vec3> WorldPositions() const;
};

} // namespace engine
