// Which point and spot lights the renderer hands each object: those whose reach touches the
// object's box, best covering first, at most as many as asked for.
#include "engine/render/LightSelection.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace engine {
namespace {

LightReach Point(Vec3 position, float range) { return {LightType::Point, position, {0, 0, 1}, range, 30}; }
LightReach Spot(Vec3 position, Vec3 direction, float range, float angle) {
    return {LightType::Spot, position, direction, range, angle};
}

TEST(LightSelectionTest, ReachDependsOnRangeSideAndCone) {
    // A 2 x 2 x 2 box at the origin.
    const Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    struct Case {
        const char* what;
        LightReach light;
        bool reaches;
    };
    const Case cases[] = {
        {"point inside the box", Point({0, 0, 0}, 0.1f), true},
        {"point just in range of a face", Point({3, 0, 0}, 2.01f), true},
        {"point just short of a face", Point({3, 0, 0}, 1.99f), false},
        // Beyond a corner the nearest point is the corner, sqrt(3) * 2 away, not the 2 of a face.
        {"point short of a corner", Point({3, 3, 3}, 3.0f), false},
        {"point in reach of a corner", Point({3, 3, 3}, 3.5f), true},
        {"no range at all", Point({1.5f, 0, 0}, 0), false},
        {"spot aimed at the box", Spot({0, 0, -5}, {0, 0, 1}, 10, 30), true},
        {"spot aimed away", Spot({0, 0, -5}, {0, 0, -1}, 10, 30), false},
        {"spot aimed beside the box, its rim still on it", Spot({0, 0, -5}, {0.28f, 0, 0.96f}, 10, 30), true},
        {"spot aimed well beside the box", Spot({0, 0, -5}, {0.7071f, 0, 0.7071f}, 10, 30), false},
        {"spot aimed at it but too short", Spot({0, 0, -5}, {0, 0, 1}, 3, 30), false},
        {"directional light", {LightType::Directional, {100, 100, 100}, {0, -1, 0}, 0, 30}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(LightSelection::Reaches(c.light, lo, hi), c.reaches) << c.what;
    // Corners given the wrong way round mean the same box.
    EXPECT_TRUE(LightSelection::Reaches(Point({3, 0, 0}, 2.01f), hi, lo));
}

TEST(LightSelectionTest, PicksTheBestCoveringLightsUpToTheLimit) {
    const Vec3 lo{-1, 0, -1}, hi{1, 2, 1};
    const std::vector<LightReach> lights = {
        Point({10, 1, 0}, 5),                                   // 0: out of reach
        Point({3, 1, 0}, 4),                                    // 1: gap 2 of 4 = 0.5
        Point({0, 1, 0}, 3),                                    // 2: inside, 0
        {LightType::Directional, {0, 0, 0}, {0, -1, 0}, 0, 30}, // 3: never chosen here
        Point({0, 1, 5}, 8),                                    // 4: gap 4 of 8 = 0.5, farther centre than 1
        Point({-2, 1, 0}, 10),                                  // 5: gap 1 of 10 = 0.1
        Spot({0, 1, -4}, {0, 0, -1}, 20, 40),                   // 6: aimed away
    };
    std::array<int, 4> chosen{-7, -7, -7, -7};
    ASSERT_EQ(LightSelection::Select(lights, lo, hi, chosen), 4);
    EXPECT_EQ(chosen, (std::array<int, 4>{2, 5, 1, 4}));

    std::array<int, 2> two{};
    ASSERT_EQ(LightSelection::Select(lights, lo, hi, two), 2) << "only as many as there is room for";
    EXPECT_EQ(two, (std::array<int, 2>{2, 5}));

    std::array<int, 4> few{-7, -7, -7, -7};
    EXPECT_EQ(LightSelection::Select(std::vector<LightReach>{Point({10, 1, 0}, 5), Point({0, 1, 0}, 1)}, lo, hi, few),
              1);
    EXPECT_EQ(few[0], 1);
    EXPECT_EQ(few[1], -7) << "slots past the count are left alone";
    EXPECT_EQ(LightSelection::Select({}, lo, hi, few), 0) << "no lights";
    EXPECT_EQ(LightSelection::Select(lights, lo, hi, std::span<int>{}), 0) << "no room";
}

TEST(LightSelectionTest, EqualCoverageGoesToTheNearerThenTheEarlierLight) {
    const Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    // All three contain the box's centre region: gap 0 for each.
    const std::vector<LightReach> lights = {Point({0.5f, 0, 0}, 5), Point({0.2f, 0, 0}, 5), Point({0.5f, 0, 0}, 5)};
    std::array<int, 3> chosen{};
    ASSERT_EQ(LightSelection::Select(lights, lo, hi, chosen), 3);
    EXPECT_EQ(chosen, (std::array<int, 3>{1, 0, 2}));
}

} // namespace
} // namespace engine
