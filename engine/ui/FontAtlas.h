#pragma once
// A TTF font's printable ASCII glyphs rasterised once into a single-channel atlas with
// stb_truetype, and the layout of styled runs into glyph quads (word wrapping, alignment,
// faked bold by a second offset copy and italic by a skew).

#include "engine/core/Math.h"
#include "engine/ui/RichText.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct UiRect;
enum class TextAlignment;

struct GlyphQuad {
    Vec2 min, max;     // canvas units
    Vec2 uvMin, uvMax; // into the atlas, v from the top
    float skew = 0;    // horizontal shift of the top edge (italic)
    Color color;
};

class FontAtlas {
public:
    static constexpr int kSize = 512;
    static constexpr float kBakeHeight = 40; // pixels the glyphs are rasterised at

    // From the font file's bytes; ok() false (with `error`) when they are not a usable font.
    explicit FontAtlas(std::string_view ttfBytes);
    ~FontAtlas();
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; } // kSize * kSize coverage bytes
    // A fully covered spot in the atlas, so plain quads share the text's texture (one batch).
    static constexpr Vec2 kSolidUv{(kSize - 1.0f) / kSize, (kSize - 1.0f) / kSize};

    // Advance of a run's text in canvas units.
    float Measure(std::string_view text, float size) const;
    // Quads for the runs inside `rect`, aligned and (if asked) wrapped at word boundaries.
    void Layout(const std::vector<TextRun>& runs, const UiRect& rect, TextAlignment alignment, bool wrap,
                std::vector<GlyphQuad>& out) const;

private:
    struct Baked;
    std::unique_ptr<Baked> baked_;
    std::vector<uint8_t> pixels_;
    float ascent_ = 0.8f, descent_ = 0.2f, lineGap_ = 0.1f; // per unit of size
    bool ok_ = false;
    std::string error_;
};

} // namespace engine
