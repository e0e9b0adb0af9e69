// Path cases read from content/NavPathCases.json: start, end, expected status and corner count on
// the floor-with-wall level plus an island, so a change in the bake or the queries shows here.
#include "engine/core/DataValue.h"
#include "engine/nav/NavigationWorld.h"
#include "support/TestPaths.h"
#include "support/TestWorld.h"
#include "NavTestScenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

// Replays path queries listed in a JSON file on one fixed level and compares status and corner
// count. The test parses the file, insists on a non-empty list of cases, builds the level once and
// sends each case through CalculatePath, with ReadVec3 and ReadStatus turning JSON fields into
// engine types. The two helpers never fail the test themselves: a missing or malformed vector
// gives a default Vec3.
Vec3 ReadVec3(const DataValue* v) {
    if (!v || !v->IsArray() || v->AsArray().size() != 3) return {};
    const auto& a = v->AsArray();
    return {static_cast<float>(a[0].AsNumber()), static_cast<float>(a[1].AsNumber()),
            static_cast<float>(a[2].AsNumber())};
}

// Anything but the two names, a missing field included, falls through to Invalid.
NavMeshPathStatus ReadStatus(const DataValue* v) {
    std::string s = v && v->IsString() ? v->AsString() : "";
    return s == "Complete"  ? NavMeshPathStatus::Complete
           : s == "Partial" ? NavMeshPathStatus::Partial
                            : NavMeshPathStatus::Invalid;
}

TEST(NavigationRegressionTest, PathCasesFromTheDataFile) {
    std::ifstream in(engine::testing::TestsDirectory() / "engine/nav/content" / "NavPathCases.json");
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DataParseResult parsed = ParseDataText(text);
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    const DataValue* cases = parsed.value.Find("cases");
    ASSERT_TRUE(cases && cases->IsArray() && !cases->AsArray().empty());

    testing::TestWorld tw;
    navtest::FloorWithWall(tw);
    // Covers x = 27 to 33, while the floor ends at 10, so no walkable way joins the two.
    navtest::AddBox(tw, "Island", {30, -0.5f, 0}, {6, 1, 6});
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    for (const DataValue& c : cases->AsArray()) {
        const DataValue* name = c.Find("name");
        SCOPED_TRACE(name && name->IsString() ? name->AsString() : "unnamed");
        NavMeshPath path = nav.CalculatePath(ReadVec3(c.Find("start")), ReadVec3(c.Find("end")));
        EXPECT_EQ(path.status, ReadStatus(c.Find("status")));
        const DataValue* corners = c.Find("corners");
        // An ASSERT returns from the test, so a case without a corner count also ends the cases
        // after it.
        ASSERT_TRUE(corners && corners->IsNumber());
        EXPECT_EQ(static_cast<double>(path.corners.size()), corners->AsNumber());
    }
}

} // namespace
} // namespace engine
