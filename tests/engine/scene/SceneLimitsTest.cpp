// A scene file cannot make the game build without end: the objects a scene creates, template
// copies included, are capped, and each refusal says what it ran into.

#include "engine/scene/SceneFile.h"
#include "support/MemoryAssets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace engine {
namespace {

using ::testing::HasSubstr;
using testing::MemoryAssets;
using ::testing::Not;

// The number goes into the id, so instances made in one loop get c0, c1 and so on; a repeated id
// would be refused as a fault of its own. The path is pasted in without escaping and must not
// contain quotes or backslashes.
std::string Instance(const std::string& path, int n) {
    return R"({"template": ")" + path + R"(", "id": "c)" + std::to_string(n) + R"("})";
}

// templates/T0.json .. T<levels-1>.json: each holds `copies` instances of the next; the last is a
// plain object.
MemoryAssets Chain(int levels, int copies) {
    MemoryAssets assets;
    for (int level = 0; level < levels; ++level) {
        std::string children;
        // The first half of the condition leaves the last level without children. Chain(2, 3)
        // gives T0 three instances of T1 and leaves T1 empty.
        for (int c = 0; level + 1 < levels && c < copies; ++c)
            children += (c ? ", " : "") + Instance("templates/T" + std::to_string(level + 1) + ".json", c);
        assets.files["templates/T" + std::to_string(level) + ".json"] = R"({"objects": [{"id": "root", "children": [)" +
                                                                        children + "]}]}";
    }
    // The scene holds one instance of T0, and an instance and its template's root are one object.
    // Three levels of two copies thus make 1 + 2 + 4 = 7 objects.
    assets.files["scenes/Chain.json"] = R"({"objects": [)" + Instance("templates/T0.json", 0) + "]}";
    return assets;
}

TEST(SceneLimitsTest, ASceneThatWouldCreateTooManyObjectsIsRefusedNamingTheTemplateChain) {
    // Four copies of the next, twelve deep: 4^12 objects. The cap stops it long before.
    MemoryAssets assets = Chain(12, 4);
    SceneReadLimits limits;
    // The default has to be checked before the next line overwrites it.
    EXPECT_EQ(limits.maxObjects, 200'000u);
    limits.maxObjects = 5000;
    SceneReadResult result = ReadSceneFile(assets, "scenes/Chain.json", limits);
    ASSERT_FALSE(result.ok());
    EXPECT_THAT(result.error, HasSubstr("the scene would create more than 5000 objects"));
    // The chain runs from the outermost template inwards. The text expected here stops after three
    // links, so the test does not depend on where exactly the count ran out.
    EXPECT_THAT(result.error, HasSubstr("(templates 'templates/T0.json' > 'templates/T1.json' > 'templates/T2.json'"));
    // Problems are separated by newlines, so none at all means that reading stopped at the cap
    // instead of adding a line for each further object.
    EXPECT_EQ(std::count(result.error.begin(), result.error.end(), '\n'), 0) << "one message: " << result.error;

    // The same chain within the cap reads whole: 1 + 4 + 16 + 64 objects.
    MemoryAssets small = Chain(4, 4);
    // The cap is inclusive: 85 objects pass with a cap of 85, and with 84 the last one is refused.
    limits.maxObjects = 85;
    SceneReadResult fits = ReadSceneFile(small, "scenes/Chain.json", limits);
    ASSERT_TRUE(fits.ok()) << fits.error;
    limits.maxObjects = 84;
    EXPECT_FALSE(ReadSceneFile(small, "scenes/Chain.json", limits).ok());
}

TEST(SceneLimitsTest, NestingPastTheDepthCapIsToldApartFromATemplateThatContainsItself) {
    MemoryAssets deep = Chain(20, 1); // legal, but twenty templates deep
    SceneReadResult tooDeep = ReadSceneFile(deep, "scenes/Chain.json");
    ASSERT_FALSE(tooDeep.ok());
    // No limits are passed, so the default depth applies. T0 to T15 make sixteen nested templates,
    // and T16 is the first one too many.
    EXPECT_THAT(tooDeep.error, HasSubstr("template 'templates/T16.json' nests deeper than 16 templates"));
    EXPECT_THAT(tooDeep.error, Not(HasSubstr("contains itself")));

    // A holds B and B holds A. The loop closes at depth two, far below the depth cap, so the
    // message must speak of the cycle and not of the depth.
    MemoryAssets loop;
    loop.files["templates/A.json"] = R"({"objects": [{"id": "a", "children": [)" + Instance("templates/B.json", 0) +
                                     "]}]}";
    loop.files["templates/B.json"] = R"({"objects": [{"id": "b", "children": [)" + Instance("templates/A.json", 0) +
                                     "]}]}";
    loop.files["scenes/Loop.json"] = R"({"objects": [)" + Instance("templates/A.json", 0) + "]}";
    SceneReadResult cycle = ReadSceneFile(loop, "scenes/Loop.json");
    ASSERT_FALSE(cycle.ok());
    EXPECT_THAT(cycle.error, HasSubstr("template 'templates/A.json' contains itself (templates 'templates/A.json' > "
                                       "'templates/B.json')"));
}

TEST(SceneLimitsTest, MessagesQuoteAtMostTwoHundredCharactersOfWhatTheyName) {
    // The shift gives 1048576 characters, the byte count expected in the shortened quote at the
    // end.
    const std::string huge(1 << 20, 'x');
    // The slash makes this an invalid id, so the long text also reaches the message about ids.
    const std::string hugeWithSlash = huge + "/";
    MemoryAssets assets;
    // The long text appears in several faulty places: a component type, an id, a bare string where
    // an object belongs, a field name and a template path. Each must be shortened by the code that
    // reports it.
    assets.files["scenes/Long.json"] = R"({"objects": [
        {"id": "a", "name": ")" + huge +
                                       R"(", "components": [{"type": ")" + huge + R"("}]},
        {"id": ")" + hugeWithSlash + R"("},
        ")" + huge + R"(",
        {"id": "b", "components": [{"type": "BoxCollider", "fields": {")" +
                                       huge + R"(": 1}}]},
        {"template": ")" + huge + R"("}]})";
    SceneReadResult result = ReadSceneFile(assets, "scenes/Long.json");
    ASSERT_FALSE(result.ok());
    size_t lines = 0;
    for (size_t start = 0; start <= result.error.size(); ++lines) {
        // When no newline is left, find returns npos, and min turns that into the text's length.
        // The last line is therefore measured too, and the start then moves past the end and stops
        // the loop.
        size_t end = std::min(result.error.find('\n', start), result.error.size());
        // A line may quote more than one name, as with the first object's name and its component
        // type, so the bound is well above a single quote of 200.
        EXPECT_LT(end - start, 700u) << result.error.substr(start, 300);
        start = end + 1;
    }
    EXPECT_GE(lines, 5u) << result.error.substr(0, 2000);
    EXPECT_THAT(result.error, HasSubstr("...(1048576 bytes)'"));
    EXPECT_THAT(result.error, HasSubstr("unknown component type"));
}

} // namespace
} // namespace engine
