/*
 * Parses tagged text in one left-to-right pass, gathering plain characters until a tag changes the
 * style. A stack holds the full style of each nesting level, and a parallel list records which tag
 * opened it. Opening a tag pushes a changed copy of the top style; closing it pops back to the
 * style before. The gathered text is flushed as a run before either change, so it keeps the style
 * it was read under.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cstdlib>

namespace engine {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Style {
    bool bold = false, italic = false;
    Color color;
    float size = 0;
};

} // namespace

// Names must match exactly, in lower case, while hex digits may be in either case. For example
// "#FF8000" gives 1, 128/255 and 0, with alpha left at 1.
std::optional<Color> ParseTextColor(std::string_view t) {
    if (!t.empty() && t[0] == '#') {
        // Only 7 or 9 characters pass, so the loop below can read digits in pairs without running
        // past the end.
        if (t.size() != 7 && t.size() != 9) return std::nullopt;
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 1, k = 0; i < t.size(); i += 2, ++k) {
            int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return Color(c[0], c[1], c[2], c[3]);
    }
    struct Named {
        std::string_view name;
        Color color;
    };
    static const Named names[] = {
        {"red", {1, 0, 0}},
        {"green", {0, 0.5f, 0}},
        {"blue", {0, 0, 1}},
        {"white", {1, 1, 1}},
        {"black", {0, 0, 0}},
        {"yellow", {1, 0.92f, 0.016f}},
        {"cyan", {0, 1, 1}},
        {"magenta", {1, 0, 1}},
        {"grey", {0.5f, 0.5f, 0.5f}},
        {"gray", {0.5f, 0.5f, 0.5f}},
        {"orange", {1, 0.65f, 0}},
        {"purple", {0.5f, 0, 0.5f}},
        {"brown", {0.65f, 0.16f, 0.16f}},
    };
    for (const Named& n : names)
        if (n.name == t) return n.color;
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, float baseSize) {
    std::vector<TextRun> runs;
    // The base style at the bottom is never popped: the stack is one longer than openTags, and a
    // pop needs an open tag. So back() is valid throughout.
    std::vector<Style> stack{{false, false, baseColor, baseSize}};
    std::vector<char> openTags; // 'b', 'i', 'c', 's' in opening order
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        const Style& s = stack.back();
        runs.push_back({current, s.bold, s.italic, s.color, s.size});
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                bool handled = false;
                Style next = stack.back();
                if (tag == "b" || tag == "i") {
                    (tag == "b" ? next.bold : next.italic) = true;
                    // Flush before pushing, because flush takes its style from the top of the
                    // stack.
                    flush();
                    stack.push_back(next);
                    openTags.push_back(tag[0]);
                    handled = true;
                } else if (tag.starts_with("color=")) {
                    std::string_view value = tag.substr(6);
                    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                        value = value.substr(1, value.size() - 2);
                    if (auto c = ParseTextColor(value)) {
                        next.color = *c;
                        flush();
                        stack.push_back(next);
                        openTags.push_back('c');
                        handled = true;
                    }
                } else if (tag.starts_with("size=")) {
                    std::string_view value = tag.substr(5);
                    float n = 0;
                    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
                    // The number must use up the whole value and be positive, so "12px", "0" and
                    // "-3" leave the tag in the text.
                    if (ec == std::errc() && end == value.data() + value.size() && n > 0) {
                        next.size = n;
                        flush();
                        stack.push_back(next);
                        openTags.push_back('s');
                        handled = true;
                    }
                } else if (tag == "/b" || tag == "/i" || tag == "/color" || tag == "/size") {
                    char want = tag == "/b" ? 'b' : tag == "/i" ? 'i' : tag == "/color" ? 'c' : 's';
                    // Only the innermost open tag can be closed. In "<b><i>x</b>" the "</b>" stays
                    // as text and both styles remain in force.
                    if (!openTags.empty() && openTags.back() == want) {
                        flush();
                        stack.pop_back();
                        openTags.pop_back();
                        handled = true;
                    }
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // For a tag that was not handled, only its '<' is copied and scanning resumes right after
        // it. So in "a < <b>c" the first '<' shows and the "<b>" is still recognised.
        current += text[i++];
    }
    flush();
    return runs;
}

} // namespace engine
