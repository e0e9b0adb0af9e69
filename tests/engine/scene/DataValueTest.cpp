/*
 * Checks how JSON text becomes a DataValue and goes back to text. ParseDataText returns a result
 * holding either a value or an error message, and ToText writes the value in compact form, which
 * lets a test compare a whole tree as one string. The cases centre on what plain JSON leaves open
 * or a careless reader gets wrong: comments, member order, repeated keys, deep nesting,
 * overflowing numbers and bytes that are not UTF-8.
 */
#include "engine/core/DataValue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(DataValueTest, ParsesJsonWithCommentsKeepingMemberOrder) {
    DataParseResult r = ParseDataText("// a note\n{\"b\": 1, \"a\": [true, null, \"x\", 2.5], /* inline */ \"c\": {}}");
    ASSERT_TRUE(r.ok()) << r.error;
    const DataValue::Members& m = r.value.AsMembers();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].first, "b");
    EXPECT_EQ(m[1].first, "a");
    EXPECT_TRUE(r.value.Find("c")->IsObject());
    EXPECT_EQ(r.value.Find("a")->AsArray()[3].AsNumber(), 2.5);
    EXPECT_EQ(r.value.Find("nope"), nullptr);
    EXPECT_EQ(r.value.ToText(), "{\"b\":1,\"a\":[true,null,\"x\",2.5],\"c\":{}}");
}

// Bad text never throws: it comes back as a message that starts with where it went wrong.
TEST(DataValueTest, BadTextIsAnErrorWithLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
        const char* what;
    };
    // Columns count from 1 and point at the offending character, or at the start of a number that
    // overflows. When the text ends too soon they point one past the end: "[1, 2" has five
    // characters, so the error is at column 6.
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  \"b\": ]\n}", "line 3, column 8", "unexpected ']'"},
        {"[1, 2", "line 1, column 6", "unexpected end of input"},
        {"{\"a\": 1} x", "line 1, column 10", "expected end of input"},
        {"", "line 1, column 1", "unexpected end of input"},
        {"{\n\"big\": 1e400}", "line 2, column 8", "number overflow"},
        {"[-1e999]", "line 1, column 2", "number overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DataParseResult r;
        ASSERT_NO_THROW(r = ParseDataText(c.text));
        EXPECT_FALSE(r.ok());
        EXPECT_THAT(r.error, StartsWith(c.where));
        EXPECT_THAT(r.error, HasSubstr(c.what));
    }
}

TEST(DataValueTest, NestingIsBoundedSoGarbageCannotExhaustTheStack) {
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    DataParseResult r = ParseDataText(deep);
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.error, HasSubstr("nest deeper than"));

    std::string fine(100, '[');
    fine += std::string(100, ']');
    EXPECT_TRUE(ParseDataText(fine).ok()) << "content-sized nesting is fine";
}

TEST(DataValueTest, AKeyGivenTwiceKeepsItsFirstPlaceAndItsLastValue) {
    // A small object and a large one (the two are merged differently).
    DataParseResult small = ParseDataText(R"({"a": 1, "b": 2, "a": 3})");
    ASSERT_TRUE(small.ok()) << small.error;
    EXPECT_EQ(small.value.ToText(), R"({"a":3,"b":2})");

    std::string text = "{";
    for (int i = 0; i < 20; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    // Three more members repeat two of the twenty keys, so 23 are given and 20 remain. k3 is given
    // three times in all, and the last one wins.
    text += R"("k3": "again", "k19": [1], "k3": "last"})";
    DataParseResult large = ParseDataText(text);
    ASSERT_TRUE(large.ok()) << large.error;
    const DataValue::Members& m = large.value.AsMembers();
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(m[3].first, "k3");
    EXPECT_EQ(m[3].second.AsString(), "last");
    EXPECT_TRUE(m[19].second.IsArray());
    EXPECT_EQ(m[18].second.AsNumber(), 18);
}

TEST(DataValueTest, TextOfAStringThatIsNotUtf8DoesNotThrow) {
    // The byte 0xff cannot occur in UTF-8. Only the start of the output is checked, which leaves
    // open how that byte is written.
    DataValue v(std::string("lamp\xff"));
    std::string text;
    ASSERT_NO_THROW(text = v.ToText());
    EXPECT_THAT(text, StartsWith("\"lamp"));
}

TEST(DataValueTest, IntegersAreWholeNumbersThatFitAnInt) {
    EXPECT_TRUE(DataValue(3).IsInteger());
    // The lowest 32-bit int is accepted, while 2147483648 is one above the highest.
    EXPECT_TRUE(DataValue(-2147483648.0).IsInteger());
    EXPECT_FALSE(DataValue(2147483648.0).IsInteger());
    EXPECT_FALSE(DataValue(1.5).IsInteger());
    EXPECT_FALSE(DataValue("3").IsInteger());
    DataValue o;
    o.Set("k", 1);
    o.Set("k", 2);
    EXPECT_EQ(o.ToText(), "{\"k\":2}") << "Set replaces";
}

} // namespace
} // namespace engine
