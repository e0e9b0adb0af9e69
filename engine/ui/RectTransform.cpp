/*
 * Computes an element's rectangle from its parent's, caches it with the inputs that produced it,
 * and tests points against it. Rotation stays out of the rectangle and is applied only in the
 * point test here.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace engine {

namespace {
bool Same(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
} // namespace

bool RectTransform::Inputs::operator==(const Inputs& o) const {
    // Each input of Compute must be compared here, or changing it would leave a stale rectangle.
    // Rotation is no such input.
    return parent == o.parent && Same(anchorMin, o.anchorMin) && Same(anchorMax, o.anchorMax) && Same(pivot, o.pivot) &&
           Same(anchoredPosition, o.anchoredPosition) && Same(sizeDelta, o.sizeDelta) && Same(scale, o.scale);
}

UiRect RectTransform::Compute(const UiRect& parent, Vec2 aMin, Vec2 aMax, Vec2 pv, Vec2 pos, Vec2 size, Vec2 s) {
    float minX = parent.x + parent.width * aMin.x, maxX = parent.x + parent.width * aMax.x;
    float minY = parent.y + parent.height * aMin.y, maxY = parent.y + parent.height * aMax.y;
    // Across a parent 100 wide, anchors 0 and 1 with size -20 give width 80. With pivot 0.5 and no
    // offset the pivot sits at 50, so x is 10; a scale of 0.5 gives width 40 and x 30.
    float w = (maxX - minX) + size.x, h = (maxY - minY) + size.y;
    float px = minX + (maxX - minX) * pv.x + pos.x, py = minY + (maxY - minY) * pv.y + pos.y;
    w *= s.x;
    h *= s.y;
    return {px - w * pv.x, py - h * pv.y, w, h};
}

bool RectTransform::Layout(const UiRect& parent) {
    Inputs now{parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale};
    // laidOut_ forces the first pass, when last_ holds nothing computed yet.
    if (laidOut_ && now == last_) return false;
    last_ = now;
    laidOut_ = true;
    rect_ = Compute(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale);
    ++layoutCount_;
    return true;
}

bool RectTransform::ContainsPoint(Vec2 p) const {
    if (rotation == 0) return rect_.Contains(p);
    // Turn the point back by the rotation about the pivot, then test the unrotated rectangle.
    Vec2 c = pivotPosition();
    float rad = -rotation * 3.14159265f / 180.0f;
    float dx = p.x - c.x, dy = p.y - c.y;
    Vec2 q{c.x + dx * std::cos(rad) - dy * std::sin(rad), c.y + dx * std::sin(rad) + dy * std::cos(rad)};
    return rect_.Contains(q);
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("scale", &RectTransform::scale)
        .Field("rotation", &RectTransform::rotation);
}

} // namespace engine
