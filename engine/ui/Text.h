#pragma once
// An interface label: a string drawn with a TTF font (DejaVu Sans unless told) at a size in
// canvas units, with alignment inside its rectangle, optional word wrapping and rich-text tags.

#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
inline std::span<const std::string_view> EnumNames(TextAlignment) {
    static constexpr std::array<std::string_view, 9> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                           "LowerLeft",  "LowerCenter",  "LowerRight"};
    return names;
}

class Text : public Graphic {
public:
    static constexpr std::string_view kDefaultFont = "fonts/DejaVuSans.ttf";

    std::string text;
    std::string font{kDefaultFont};
    float fontSize = 24;
    TextAlignment alignment = TextAlignment::UpperLeft;
    bool wrap = true;
    bool richText = true;

    Text() { raycastTarget = false; }

    void SetText(std::string value) { text = std::move(value); }
    // The styled runs the string draws as (one plain run when rich text is off).
    std::vector<TextRun> Runs() const;

    static void Reflect(TypeBuilder<Text>& t);
};

} // namespace engine
