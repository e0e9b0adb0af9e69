#pragma once
// Splits a string with the rich-text tags <b>, <i>, <color=#RRGGBB[AA] or a name> and <size=N>
// (each closed by </b>, </i>, </color>, </size>) into runs of one style. Tags that do not parse
// stay in the text as written, so a stray '<' in dialogue still shows.

#include "engine/core/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    Color color;
    float size = 0;
    bool operator==(const TextRun& o) const {
        return text == o.text && bold == o.bold && italic == o.italic && size == o.size && color.r == o.color.r &&
               color.g == o.color.g && color.b == o.color.b && color.a == o.color.a;
    }
};

// A colour from "#RRGGBB", "#RRGGBBAA" or a name (red, green, blue, white, black, yellow, cyan,
// magenta, grey/gray, orange, purple, brown); none when it is neither.
std::optional<Color> ParseTextColor(std::string_view text);

// Runs with the base style applied outside any tags; empty runs are dropped.
std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, float baseSize);

} // namespace engine
