/*
 * Bakes a font's glyphs at one fixed size and scales those measurements to whatever size a run
 * asks for. Layout works in two passes: it first cuts the runs into pieces and gathers them into
 * lines with a width and height, then walks the lines from the top and emits quads. The total
 * height and each line's width must be known before alignment can place the first glyph.
 */
#include "engine/ui/FontAtlas.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <stb_truetype.h>

#include <algorithm>

namespace engine {

struct FontAtlas::Baked {
    stbtt_bakedchar chars[96];
};

FontAtlas::FontAtlas(std::string_view bytes) : baked_(std::make_unique<Baked>()), pixels_(kSize * kSize, 0) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    stbtt_fontinfo info;
    // stb_truetype is not told the buffer's length, so the size test has to come before the calls
    // that read the header.
    if (bytes.size() < 12 || !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
        error_ = "not a TrueType font";
        return;
    }
    int rows = stbtt_BakeFontBitmap(data, 0, kBakeHeight, pixels_.data(), kSize, kSize, 32, 96, baked_->chars);
    if (rows == 0) {
        error_ = "the glyphs did not fit the atlas";
        return;
    }
    // Marks the four texels around kSolidUv as fully covered, so linear filtering there still
    // yields 255. This has to follow the bake, which clears the bitmap.
    for (int y = kSize - 2; y < kSize; ++y)
        for (int x = kSize - 2; x < kSize; ++x) pixels_[static_cast<size_t>(y * kSize + x)] = 255;
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&info, &a, &d, &g);
    // At a pixel height of 1, ascent and descent add up to 1: font values of 1500 and -500 become
    // 0.75 and 0.25. Descent is negative in the font, hence the sign change below.
    float s = stbtt_ScaleForPixelHeight(&info, 1.0f);
    ascent_ = static_cast<float>(a) * s;
    descent_ = -static_cast<float>(d) * s;
    lineGap_ = static_cast<float>(g) * s;
    ok_ = true;
}

FontAtlas::~FontAtlas() = default;

namespace {
int GlyphIndex(char c) {
    auto u = static_cast<unsigned char>(c);
    // Bytes outside the baked range become '?', so a multi-byte UTF-8 character shows one '?' per
    // byte. The unsigned cast keeps such bytes from turning into negative indices.
    return (u >= 32 && u < 128) ? u - 32 : '?' - 32;
}
} // namespace

float FontAtlas::Measure(std::string_view text, float size) const {
    float w = 0;
    for (char c : text) w += baked_->chars[GlyphIndex(c)].xadvance;
    return w * size / kBakeHeight;
}

void FontAtlas::Layout(const std::vector<TextRun>& runs, const UiRect& rect, TextAlignment alignment, bool wrap,
                       std::vector<GlyphQuad>& out) const {
    if (!ok_) return;
    // Words (or spaces, or newlines) of one style, laid out into lines.
    struct Piece {
        // The text view and the run pointer refer to the caller's runs, so pieces are only good
        // during this call.
        std::string_view text;
        const TextRun* run;
        float width;
    };
    struct Line {
        std::vector<Piece> pieces;
        // Height holds the largest font size on the line; the font's metrics are applied in the
        // second pass.
        float width = 0, height = 0;
    };
    std::vector<Line> lines(1);
    for (const TextRun& run : runs) {
        std::string_view t = run.text;
        size_t i = 0;
        while (i < t.size()) {
            if (t[i] == '\n') {
                // A blank line has no pieces to give it a height, so it takes the size of the run
                // holding the newline.
                if (lines.back().height == 0) lines.back().height = run.size;
                lines.emplace_back();
                ++i;
                continue;
            }
            size_t j = i;
            bool space = t[i] == ' ';
            while (j < t.size() && t[j] != '\n' && (t[j] == ' ') == space) ++j;
            // Pieces end where a run ends, so a style change inside a word also permits a line
            // break there.
            Piece p{t.substr(i, j - i), &run, Measure(t.substr(i, j - i), run.size)};
            Line& line = lines.back();
            // A word wider than the rectangle stays on a line of its own and overflows, because a
            // line of zero width is never broken.
            if (wrap && !space && line.width > 0 && line.width + p.width > rect.width) {
                // Spaces before the break are removed so that centring and right alignment use the
                // visible width.
                while (!line.pieces.empty() && line.pieces.back().text[0] == ' ') {
                    line.width -= line.pieces.back().width;
                    line.pieces.pop_back();
                }
                lines.emplace_back();
            }
            // Fetched again because emplace_back may move the lines and leave the earlier
            // reference dangling.
            Line& target = lines.back();
            if (!(space && target.pieces.empty() && lines.size() > 1 && wrap)) {
                target.pieces.push_back(p);
                target.width += p.width;
            }
            target.height = std::max(target.height, run.size);
            i = j;
        }
    }
    float total = 0;
    for (Line& l : lines) total += l.height * (ascent_ + descent_ + lineGap_);
    int a = static_cast<int>(alignment);
    // Alignment is read as row * 3 + column: 5 gives column 2 and row 1, the right edge at middle
    // height.
    int col = a % 3, row = a / 3;
    float top = rect.y + rect.height; // upper
    // With a height of 100 and 40 of text, the top lands at 70, leaving 30 above and below.
    if (row == 1) top = rect.y + (rect.height + total) / 2;
    if (row == 2) top = rect.y + total;
    float y = top;
    for (const Line& l : lines) {
        float lineHeight = l.height * (ascent_ + descent_ + lineGap_);
        float baseline = y - l.height * ascent_;
        float x = rect.x;
        if (col == 1) x = rect.x + (rect.width - l.width) / 2;
        if (col == 2) x = rect.x + rect.width - l.width;
        for (const Piece& p : l.pieces) {
            float s = p.run->size / kBakeHeight;
            for (char c : p.text) {
                const stbtt_bakedchar& b = baked_->chars[GlyphIndex(c)];
                if (c != ' ') {
                    GlyphQuad q;
                    // The baked yoff runs downwards from the baseline, so it is subtracted. At
                    // scale 1, a yoff of -20 and a box 25 high span from 5 below the baseline to
                    // 20 above it.
                    q.min = {x + b.xoff * s, baseline - (b.yoff + static_cast<float>(b.y1 - b.y0)) * s};
                    q.max = {q.min.x + static_cast<float>(b.x1 - b.x0) * s, baseline - b.yoff * s};
                    q.uvMin = {static_cast<float>(b.x0) / kSize, static_cast<float>(b.y0) / kSize};
                    q.uvMax = {static_cast<float>(b.x1) / kSize, static_cast<float>(b.y1) / kSize};
                    q.skew = p.run->italic ? (q.max.y - q.min.y) * 0.2f : 0;
                    q.color = p.run->color;
                    out.push_back(q);
                    if (p.run->bold) { // a second copy a little to the right thickens the strokes
                        GlyphQuad b2 = q;
                        // The advance is left alone, so bold text takes the same width as Measure
                        // reports. At size 12 the 0.5 minimum applies; at 18 the shift is 0.72.
                        float shift = std::max(0.5f, p.run->size * 0.04f);
                        b2.min.x += shift;
                        b2.max.x += shift;
                        out.push_back(b2);
                    }
                }
                x += b.xadvance * s;
            }
        }
        y -= lineHeight;
    }
}

} // namespace engine
