/*
 * Turns a label's string into styled runs, through the rich-text parser when richText is on and
 * otherwise as one run in the label's colour and size.
 */
#include "engine/ui/Text.h"

namespace engine {

std::vector<TextRun> Text::Runs() const {
    if (richText) return ParseRichText(text, color, fontSize);
    // Matches the parser, which also gives no runs for empty text.
    if (text.empty()) return {};
    return {TextRun{text, false, false, color, fontSize}};
}

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Inherit<Graphic>()
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("richText", &Text::richText)
        .Operation("SetText", &Text::SetText);
}

} // namespace engine
