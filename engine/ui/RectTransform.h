#pragma once
// Where an interface element sits inside its parent's rectangle: anchors (fractions of the
// parent), a pivot, an offset of the pivot from the anchors, a size added to the anchors' span,
// a local scale about the pivot and a Z rotation (drawing and hit tests only). Coordinates are
// canvas units with the origin at the bottom-left. The rectangle is recomputed only when an
// input (its own fields or the parent's rectangle) differs from the last layout.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <cstdint>

namespace engine {

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const UiRect&) const = default;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 scale{1, 1};
    float rotation = 0; // degrees about Z, counter-clockwise

    // The rectangle a set of layout inputs gives inside `parent`.
    static UiRect Compute(const UiRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                          Vec2 sizeDelta, Vec2 scale);

    // Lays out against the parent's rectangle; true when it had to recompute.
    bool Layout(const UiRect& parent);
    // The last layout's rectangle in canvas units (scale applied about the pivot).
    const UiRect& rect() const { return rect_; }
    // The pivot's position in canvas units.
    Vec2 pivotPosition() const { return {rect_.x + rect_.width * pivot.x, rect_.y + rect_.height * pivot.y}; }
    // Whether a canvas point is inside, taking the rotation into account.
    bool ContainsPoint(Vec2 p) const;
    // How many times it recomputed (a cheap check that unchanged layouts stay cached).
    uint64_t layoutCount() const { return layoutCount_; }

    void SetAnchoredPosition(Vec2 p) { anchoredPosition = p; }
    void SetSizeDelta(Vec2 s) { sizeDelta = s; }

    static void Reflect(TypeBuilder<RectTransform>& t);

private:
    struct Inputs {
        UiRect parent;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
        bool operator==(const Inputs& o) const;
    };
    Inputs last_{};
    bool laidOut_ = false;
    UiRect rect_;
    uint64_t layoutCount_ = 0;
};

} // namespace engine
