#pragma once
// An RGBA picture in memory, top row first: what a screenshot reads back and what textures are
// decoded into. PNG in and out through stb.

#include "engine/core/Math.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4 bytes, rows from the top

    bool empty() const { return width <= 0 || height <= 0; }
    // x from the left, y from the top; out-of-range reads give transparent black.
    Color Pixel(int x, int y) const;

    // Writes a PNG; false with `error` filled when the file cannot be written.
    bool SavePng(const std::string& path, std::string& error) const;
    // Decodes PNG bytes into RGBA; nothing with `error` filled when they are broken, are no PNG,
    // or claim a picture beyond the limits below (checked before anything is decoded).
    static std::optional<Image> Decode(std::string_view bytes, std::string& error);
    // The next mipmap level: half the size on each side (at least 1), each pixel the mean of the
    // two-by-two block it stands for (a last odd row or column joins the block before it).
    Image HalfSize() const;

    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = 64'000'000;
    static constexpr int64_t kMaxFileBytes = 256 << 20;
};

} // namespace engine
