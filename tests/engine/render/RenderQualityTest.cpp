// The quality levels: one per name the app offers, each at least as costly as the one below it,
// the lowest drawing a quarter of the pixels and the highest the full window.
#include "engine/render/LightSelection.h"
#include "engine/render/RenderQuality.h"
#include "engine/services/Application.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(RenderQualityTest, LevelsClimbInCostFromAQuarterOfThePixelsToTheFullWindow) {
    const int levels = static_cast<int>(Application::QualityLevelNames().size());
    EXPECT_EQ(RenderQuality::ForLevel(0).renderScale, 0.5f);
    EXPECT_EQ(RenderQuality::ForLevel(levels - 1).renderScale, 1.0f);
    EXPECT_TRUE(RenderQuality::ForLevel(levels - 1).shadows);
    EXPECT_EQ(RenderQuality::ForLevel(levels - 1).lightsPerObject, LightSelection::kMaxPerObject);
    for (int level = 1; level < levels; ++level) {
        RenderQuality lower = RenderQuality::ForLevel(level - 1), q = RenderQuality::ForLevel(level);
        EXPECT_FALSE(q == lower) << "level " << level << " changes nothing";
        EXPECT_GE(q.renderScale, lower.renderScale) << level;
        EXPECT_GE(q.lightsPerObject, lower.lightsPerObject) << level;
        EXPECT_GE(q.shadows, lower.shadows) << level;
        EXPECT_GE(q.fog, lower.fog) << level;
    }
    // Out of range: the nearest level.
    EXPECT_EQ(RenderQuality::ForLevel(-3), RenderQuality::ForLevel(0));
    EXPECT_EQ(RenderQuality::ForLevel(levels + 4), RenderQuality::ForLevel(levels - 1));
}

} // namespace
} // namespace engine
