/*
 * Turns PNG bytes into RGBA pixels and back through stb, and shrinks a picture by averaging
 * blocks. Decode lets stb see only bytes that carry the PNG signature and whose chunk lengths fit
 * the file, and it asks for pixels only after the size in the header is accepted. Pixel, HalfSize
 * and SavePng rely on one layout: four bytes per pixel, rows from the top, no padding between
 * rows.
 */
#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <filesystem>

namespace engine {

Color Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
    // The index is widened to size_t before multiplying, so the byte offset is not computed in
    // int.
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Image Image::HalfSize() const {
    Image half;
    if (empty()) return half;
    half.width = std::max(1, width / 2);
    half.height = std::max(1, height / 2);
    half.pixels.resize(static_cast<size_t>(half.width) * static_cast<size_t>(half.height) * 4);
    // Source columns [x0, x1) and rows [y0, y1) of one target pixel.
    auto span = [](int i, int halfSide, int side) {
        // Neighbouring spans share their boundary, so each source column or row is counted exactly
        // once. A side of 5 halves to 2: target 0 covers [0, 2) and target 1 covers [2, 5), three
        // wide. A side of 1 stays 1 and covers [0, 1), so a span is never empty.
        int from = i * side / halfSide;
        int to = i + 1 == halfSide ? side : (i + 1) * side / halfSide;
        return std::pair{from, to};
    };
    for (int y = 0; y < half.height; ++y) {
        auto [y0, y1] = span(y, half.height, height);
        for (int x = 0; x < half.width; ++x) {
            auto [x0, x1] = span(x, half.width, width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint8_t* p =
                        &pixels[(static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)) * 4];
                    for (int c = 0; c < 4; ++c) sum[c] += p[c];
                }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            uint8_t* out =
                &half.pixels[(static_cast<size_t>(y) * static_cast<size_t>(half.width) + static_cast<size_t>(x)) * 4];
            // Adding n / 2 rounds to nearest instead of down: four samples summing to 11 give (11
            // + 2) / 4 = 3, where plain division gives 2. Alpha is averaged like the colours,
            // which are not weighted by it.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return half;
}

bool Image::SavePng(const std::string& path, std::string& error) const {
    // stb reads width * height * 4 bytes from the bare pointer, so a buffer of another size must
    // be stopped here.
    if (empty() || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "there is no picture to write";
        return false;
    }
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent and goes to the current directory. Passing ec keeps
    // is_directory from throwing; a folder that can't be queried is reported as missing.
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        error = "the folder '" + parent.string() + "' does not exist";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

std::optional<Image> Image::Decode(std::string_view bytes, std::string& error) {
    // Content textures are PNG. Anything else is refused by its first bytes, before stb guesses
    // a format: a few bytes read as TGA can claim a picture of gigabytes.
    static constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.empty()) {
        error = "the file is empty";
        return std::nullopt;
    }
    // This limit also keeps the later cast of the size to int in range.
    if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
        error = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return std::nullopt;
    }
    if (bytes.substr(0, kPngSignature.size()) != kPngSignature) {
        error = "not a PNG file";
        return std::nullopt;
    }
    // stb grows its buffer to each chunk's stated length before reading it: a 600-byte file whose
    // data chunk claims 1.9 GB would get 1.9 GB. Every chunk must fit in the file.
    for (size_t at = kPngSignature.size(); at + 12 <= bytes.size();) {
        auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])); };
        const uint64_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        // The 12 bytes are a chunk's length, type and checksum around its data. The loop condition
        // guarantees they are present, so the subtraction can't wrap. In a 600-byte file the first
        // chunk, at offset 8, may claim at most 580 bytes.
        if (length > bytes.size() - at - 12) {
            error = "a PNG chunk claims " + std::to_string(length) + " bytes, more than the file holds";
            return std::nullopt;
        }
        if (bytes.substr(at + 4, 4) == "IEND") break;
        at += 12 + static_cast<size_t>(length);
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Reads the dimensions without decoding the pixels, so the size limits apply before the large
    // allocation.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
        const char* reason = stbi_failure_reason();
        error = std::string("not a readable image (") + (reason ? reason : "unknown reason") + ")";
        return std::nullopt;
    }
    // Both limits matter: 8192x8192 passes the side check but has 67,108,864 pixels and is
    // refused. The product is taken in 64 bits so that huge claimed sides can't overflow it.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
        static_cast<int64_t>(w) * static_cast<int64_t>(h) > kMaxPixels) {
        error = "a picture of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than allowed (" +
                std::to_string(kMaxSide) + " on a side, " + std::to_string(kMaxPixels / 1000000) + " megapixels)";
        return std::nullopt;
    }
    // The final 4 makes stb expand every source format to RGBA; channels still receives the file's
    // own count and is not used.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error = std::string("not a readable image (") + (reason ? reason : "unknown reason") + ")";
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The buffer belongs to stb and must go back through stbi_image_free, so the pixels are copied
    // into the image's own vector first.
    std::memcpy(image.pixels.data(), pixels, image.pixels.size());
    stbi_image_free(pixels);
    return image;
}

} // namespace engine
