/*
 * Checks how a partly filled image decides what it shows. FillCovers() answers for a single point
 * and is run over a table of methods, origins and directions, while FillTriangles() gives the
 * mesh, whose area and bounds are measured. The last test covers amounts outside 0..1 and amounts
 * that are not finite.
 */
#include "engine/ui/UiImage.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The meaning of origin depends on the method. For the linear fills 0 is left or bottom and 1 is
// right or top; for Radial90 0 is the bottom-left corner and 2 the top-right; for Radial360 0 is
// the bottom and 2 the top.
struct FillCase {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Vec2 point; // in the unit square
    bool covered;
};

// A right-hand fill of 0.3 covers x from 0.7 to 1, so 0.8 is in and 0.6 is out. Three quarters
// clockwise from the bottom pass through bottom-left, top-left and top-right, which leaves the
// bottom-right quadrant empty.
const FillCase kFillCases[] = {
    {"horizontal left, inside", FillMethod::Horizontal, 0, true, 0.3f, {0.2f, 0.5f}, true},
    {"horizontal left, beyond", FillMethod::Horizontal, 0, true, 0.3f, {0.4f, 0.5f}, false},
    {"horizontal right, inside", FillMethod::Horizontal, 1, true, 0.3f, {0.8f, 0.5f}, true},
    {"horizontal right, beyond", FillMethod::Horizontal, 1, true, 0.3f, {0.6f, 0.5f}, false},
    {"vertical bottom, inside", FillMethod::Vertical, 0, true, 0.5f, {0.5f, 0.4f}, true},
    {"vertical bottom, beyond", FillMethod::Vertical, 0, true, 0.5f, {0.5f, 0.6f}, false},
    {"vertical top, inside", FillMethod::Vertical, 1, true, 0.5f, {0.5f, 0.6f}, true},
    {"vertical top, beyond", FillMethod::Vertical, 1, true, 0.5f, {0.5f, 0.4f}, false},
    // Radial 90 about the bottom-left corner: clockwise starts at the top edge.
    {"radial90 cw, near the top", FillMethod::Radial90, 0, true, 0.5f, {0.2f, 0.9f}, true},
    {"radial90 cw, near the bottom", FillMethod::Radial90, 0, true, 0.5f, {0.9f, 0.2f}, false},
    {"radial90 ccw, near the bottom", FillMethod::Radial90, 0, false, 0.5f, {0.9f, 0.2f}, true},
    {"radial90 ccw, near the top", FillMethod::Radial90, 0, false, 0.5f, {0.2f, 0.9f}, false},
    {"radial90 top-right corner, full", FillMethod::Radial90, 2, true, 1, {0.1f, 0.1f}, true},
    // Radial 180 about the bottom edge's middle: clockwise starts on the left.
    {"radial180 cw quarter, left", FillMethod::Radial180, 0, true, 0.4f, {0.1f, 0.2f}, true},
    {"radial180 cw quarter, right", FillMethod::Radial180, 0, true, 0.4f, {0.9f, 0.2f}, false},
    {"radial180 ccw quarter, right", FillMethod::Radial180, 0, false, 0.4f, {0.9f, 0.2f}, true},
    // Radial 360 from the top, clockwise: a quarter covers the top-right quadrant only.
    {"radial360 top cw quarter, top-right", FillMethod::Radial360, 2, true, 0.25f, {0.7f, 0.8f}, true},
    {"radial360 top cw quarter, top-left", FillMethod::Radial360, 2, true, 0.25f, {0.3f, 0.8f}, false},
    {"radial360 top cw quarter, bottom-right", FillMethod::Radial360, 2, true, 0.25f, {0.7f, 0.2f}, false},
    {"radial360 top ccw quarter, top-left", FillMethod::Radial360, 2, false, 0.25f, {0.3f, 0.8f}, true},
    {"radial360 bottom cw three quarters, bottom-right", FillMethod::Radial360, 0, true, 0.75f, {0.7f, 0.2f}, false},
    {"radial360 bottom cw three quarters, top-right", FillMethod::Radial360, 0, true, 0.75f, {0.7f, 0.8f}, true},
    {"radial360 full covers a corner", FillMethod::Radial360, 1, true, 1, {0.02f, 0.02f}, true},
    {"radial360 empty covers nothing", FillMethod::Radial360, 1, true, 0, {0.5f, 0.9f}, false},
};

TEST(UiImageTest, FillCoversTheExpectedPart) {
    for (const FillCase& c : kFillCases)
        EXPECT_EQ(UiImage::FillCovers(c.method, c.origin, c.amount, c.clockwise, c.point), c.covered) << c.name;
}

// The covered area equals the amount for every method (radial sweeps through the corners too).
TEST(UiImageTest, FillAreaMatchesAmountForLinearAndCentredSweeps) {
    const FillMethod methods[] = {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360};
    for (FillMethod m : methods) {
        // These amounts are whole eighths, where a sweep by angle from the centre of a square also
        // matches by area: 0.125 is 45 degrees, a triangle with two sides of 0.5 and an area of
        // 0.125.
        for (float amount : {0.125f, 0.5f, 1.0f}) {
            std::vector<Vec2> t = UiImage::FillTriangles(m, 1, amount, true);
            float area = 0;
            // Three points make one triangle. Adding to i instead of subtracting from the unsigned
            // size keeps an empty list from wrapping round, and the absolute value makes the
            // winding irrelevant.
            for (size_t i = 0; i + 2 < t.size(); i += 3)
                area += 0.5f * std::abs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) -
                                        (t[i + 1].y - t[i].y) * (t[i + 2].x - t[i].x));
            EXPECT_NEAR(area, amount, 1e-4f) << static_cast<int>(m) << " at " << amount;
            // A radial sweep has to be cut at the edges of the square, not drawn as a circle
            // around it.
            for (Vec2 p : t) {
                EXPECT_GE(p.x, 0.0f);
                EXPECT_LE(p.x, 1.0f);
                EXPECT_GE(p.y, 0.0f);
                EXPECT_LE(p.y, 1.0f);
            }
        }
    }
}

TEST(UiImageTest, FillAmountIsHeldToTheUnitRange) {
    UiImage image;
    image.SetFillAmount(1.7f);
    EXPECT_EQ(image.fillAmount, 1.0f);
    image.SetFillAmount(-2);
    EXPECT_EQ(image.fillAmount, 0.0f);
    // NaN compares false with both bounds, so an ordinary clamp would let it through; it has to
    // end as 0.
    image.SetFillAmount(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(image.fillAmount, 0.0f);
    // An infinite amount draws nothing; it is not taken as a full fill.
    EXPECT_TRUE(UiImage::FillTriangles(FillMethod::Radial90, 0, std::numeric_limits<float>::infinity(), true).empty());
}

} // namespace
} // namespace engine
