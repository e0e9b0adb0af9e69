// Geometry too large to bake is refused with a message before any size is computed in ints: a
// static collider a billion units wide used to overflow the guard meant to refuse it.
#include "engine/core/World.h"
#include "engine/nav/NavigationWorld.h"
#include "support/TestWorld.h"
#include "NavTestScenes.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::TestWorld;

TEST(NavigationLimitsTest, GroundTooLargeToBakeIsRefusedWithoutOverflow) {
    struct Case {
        const char* name;
        Vec3 size;
    };
    const Case cases[] = {
        {"a billion units wide", {1e9f, 1, 20}},
        {"a hundred kilometres square", {1e5f, 1, 1e5f}},
        {"wide and deep past any int", {3e9f, 1, 3e9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld tw;
        navtest::AddBox(tw, "Floor", {0, -0.5f, 0}, c.size);
        NavigationWorld& nav = NavigationWorld::Of(tw.world());
        EXPECT_FALSE(nav.hasMesh());
        EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "navigation: the scene is too large to bake"));
        EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "more than 16384 tiles"));
    }
    TestWorld fine;
    navtest::AddBox(fine, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    EXPECT_TRUE(NavigationWorld::Of(fine.world()).hasMesh());
}

} // namespace
} // namespace engine
