/*
 * Checks the geometry of the interface: how a RectTransform places itself in a parent rectangle,
 * and how a Canvas scales a screen to its reference size. The placement and scale formulas are
 * tested as pure static functions over case tables. The stateful side, meaning the cached layout,
 * hit testing and UpdateScale(), is tested on single objects.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size, scale;
    UiRect expected;
};

// Parent rectangle: x 100, y 50, 400 x 200.
constexpr UiRect kParent{100, 50, 400, 200};
// In the margins case the anchors span the whole 400 x 200 parent and the negative size shrinks
// that to 380 x 160. Centred on (300, 150), it starts at 300 - 190 = 110 and 150 - 80 = 70. Scale
// works about the pivot: 100 x 40 scaled by (2, 0.5) is 200 x 20 around the same centre.
const LayoutCase kLayoutCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {1, 1}, {250, 130, 100, 40}},
    {"bottom-left pivot at the corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}, {1, 1}, {110, 70, 50, 30}},
    {"top-right anchor, top-right pivot", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {60, 20}, {1, 1}, {435, 225, 60, 20}},
    {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {1, 1}, {110, 70, 380, 160}},
    {"stretched horizontally, fixed height", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}, {1, 1}, {100, 220, 400, 30}},
    {"scaled about a centre pivot",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {100, 40},
     {2, 0.5f},
     {200, 140, 200, 20}},
    {"scaled about a left pivot", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {100, 40}, {2, 1}, {100, 130, 200, 40}},
};

TEST(RectTransformTest, LaysOutAnchorsPivotsAndScale) {
    for (const LayoutCase& c : kLayoutCases) {
        UiRect r = RectTransform::Compute(kParent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size, c.scale);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST(RectTransformTest, RecomputesOnlyWhenAnInputChanged) {
    RectTransform rt;
    EXPECT_TRUE(rt.Layout(kParent));
    EXPECT_FALSE(rt.Layout(kParent));
    EXPECT_EQ(rt.layoutCount(), 1u);
    rt.anchoredPosition.x = 5;
    EXPECT_TRUE(rt.Layout(kParent));
    // The parent's centre is at x 300; the move adds 5 and 50 of the width lies left of the pivot,
    // giving 255.
    EXPECT_FLOAT_EQ(rt.rect().x, 255);
    // The parent rectangle counts as an input too, so moving it alone forces the third
    // computation.
    UiRect moved = kParent;
    moved.x += 1;
    EXPECT_TRUE(rt.Layout(moved));
    EXPECT_EQ(rt.layoutCount(), 3u);
}

TEST(RectTransformTest, HitTestFollowsRotation) {
    RectTransform rt;
    // A flat bar covering x 50..150 and y 95..105, so a quarter turn swaps which of the two points
    // it holds.
    rt.sizeDelta = {100, 10};
    rt.Layout({0, 0, 200, 200}); // centred at (100, 100)
    EXPECT_TRUE(rt.ContainsPoint({140, 100}));
    EXPECT_FALSE(rt.ContainsPoint({100, 140}));
    // Layout() is not called again, so the hit test has to read the rotation itself.
    rt.rotation = 90;
    EXPECT_FALSE(rt.ContainsPoint({140, 100}));
    EXPECT_TRUE(rt.ContainsPoint({100, 140}));
}

// A match of 0 follows the width ratio and 1 the height ratio.
struct ScaleCase {
    Vec2 screen;
    float match;
    float expected;
};

TEST(CanvasTest, ScaleFactorBlendsWidthAndHeight) {
    // Against 1280 x 720: a 2560 x 720 screen is twice as wide but as tall.
    const ScaleCase cases[] = {
        {{2560, 720}, 0, 2},   {{2560, 720}, 0.5f, 1.41421356f},
        {{2560, 720}, 1, 1},   {{1920, 1080}, 0.5f, 1.5f},
        {{640, 720}, 0, 0.5f}, {{2560, 720}, 7, 1}, // match held to 0..1
        {{0, 0}, 0.5f, 1},                          // a zero screen keeps 1 rather than dividing by zero
    };
    // The blend is geometric: ratios 2 and 1 at match 0.5 give the square root of 2, where a plain
    // average would give 1.5.
    for (const ScaleCase& c : cases)
        EXPECT_NEAR(Canvas::ScaleFactor(c.screen, {1280, 720}, c.match), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " m=" << c.match;
}

TEST(CanvasTest, CanvasRectangleIsTheScreenInCanvasUnits) {
    Canvas canvas;
    canvas.matchWidthOrHeight = 1;
    canvas.UpdateScale({1920, 1080});
    EXPECT_FLOAT_EQ(canvas.scaleFactor(), 1.5f);
    EXPECT_FLOAT_EQ(canvas.rect().width, 1280);
    EXPECT_FLOAT_EQ(canvas.rect().height, 720);
}

} // namespace
} // namespace engine
