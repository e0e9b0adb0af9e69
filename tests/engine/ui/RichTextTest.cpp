/*
 * Checks ParseRichText(), which turns tagged text into runs that carry their own style, and the
 * ParseTextColor() helper. Text outside the tags takes the base colour and size passed in, and
 * tags that cannot be read come back as plain text.
 */
#include "engine/ui/RichText.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

constexpr Color kBase{1, 1, 1, 1};

TEST(RichTextTest, SplitsTaggedTextIntoStyledRuns) {
    // The last two hex digits are alpha: 80 is 128, hence 128/255. Closing a tag brings back the
    // style from before it, so the size run is in the base colour again.
    auto runs = ParseRichText("a<b>b<i>c</i></b><color=#FF000080>d</color><size=40>e</size>", kBase, 20);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0], (TextRun{"a", false, false, kBase, 20}));
    EXPECT_EQ(runs[1], (TextRun{"b", true, false, kBase, 20}));
    EXPECT_EQ(runs[2], (TextRun{"c", true, true, kBase, 20}));
    EXPECT_EQ(runs[3], (TextRun{"d", false, false, Color(1, 0, 0, 128.0f / 255.0f), 20}));
    EXPECT_EQ(runs[4], (TextRun{"e", false, false, kBase, 40}));
}

TEST(RichTextTest, NamedColoursAndNesting) {
    // The inner tag changes the size only; y stays red, and z returns to size 20.
    auto runs = ParseRichText("<color=red>x<size=10>y</size>z</color>", kBase, 20);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (TextRun{"x", false, false, Color(1, 0, 0), 20}));
    EXPECT_EQ(runs[1], (TextRun{"y", false, false, Color(1, 0, 0), 10}));
    EXPECT_EQ(runs[2], (TextRun{"z", false, false, Color(1, 0, 0), 20}));
}

TEST(RichTextTest, MalformedTagsStayAsText) {
    struct Case {
        const char* input;
        const char* text;
    };
    const Case cases[] = {
        {"1 < 2", "1 < 2"},           {"<color=nope>x</color>", "<color=nope>x</color>"},
        {"<size=-3>x", "<size=-3>x"}, {"<size=12px>x", "<size=12px>x"},
        {"x</b>", "x</b>"},           {"<u>x</u>", "<u>x</u>"},
        {"<b>open", "open"}, // an unclosed tag styles to the end
    };
    for (const Case& c : cases) {
        auto runs = ParseRichText(c.input, kBase, 20);
        // Joining the runs checks the text alone, however many runs the parser splits it into.
        std::string joined;
        for (const TextRun& r : runs) joined += r.text;
        EXPECT_EQ(joined, c.text) << c.input;
    }
}

TEST(RichTextTest, ColourParsing) {
    // Five digits are the wrong length, and G is no hex digit.
    EXPECT_FALSE(ParseTextColor("#12345").has_value());
    EXPECT_FALSE(ParseTextColor("#GG0000").has_value());
    ASSERT_TRUE(ParseTextColor("#00FF00").has_value());
    EXPECT_FLOAT_EQ(ParseTextColor("#00FF00")->g, 1.0f);
    EXPECT_TRUE(ParseTextColor("grey").has_value());
    EXPECT_TRUE(ParseRichText("", kBase, 20).empty());
}

} // namespace
} // namespace engine
