// Texture bytes are checked before they reach the decoder: only PNG, and only pictures of a sane
// size, so a few hostile bytes cannot make the game allocate gigabytes.

#include "engine/core/AssetSource.h"
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace engine {
namespace {

void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The PNG signature and an IHDR claiming `width` x `height` (RGBA, 8 bits), then nothing more.
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    Put32(png, 13);
    png += "IHDR";
    Put32(png, width);
    Put32(png, height);
    png += std::string("\x08\x06\x00\x00\x00", 5);
    Put32(png, 0);  // the checksum stb does not check
    return png;
}

// A 36-byte uncompressed TGA header claiming 20480 x 20480 pixels (1.7 GB decoded).
std::string HugeTga() {
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = '\x00', tga[13] = '\x50';
    tga[14] = '\x00', tga[15] = '\x50';
    tga[16] = 32;
    tga[17] = 8;
    return tga + std::string(18, '\x01');
}

TEST(ImageDecode, RefusesWhatIsNoPngOrClaimsTooLargeAPictureBeforeDecoding) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // part of the error
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"TGA claiming 20480x20480", HugeTga(), "not a PNG"},
        {"BMP", "BM" + std::string(60, '\x10'), "not a PNG"},
        {"JPEG", std::string("\xff\xd8\xff\xe0", 4) + std::string(60, '\0'), "not a PNG"},
        {"PNG signature cut short", std::string("\x89PNG\r\n", 6), "not a PNG"},
        {"PNG without a readable header", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage", "not a readable image"},
        {"PNG 9000 wide", PngHeader(9000, 16), "9000x16 is larger than allowed"},
        {"PNG 8192x8192 (67 megapixels)", PngHeader(8192, 8192), "8192x8192 is larger than allowed"},
        {"PNG 1 x 1000000", PngHeader(1, 1000000), "1x1000000 is larger than allowed"},
        {"PNG header with no pixel data", PngHeader(64, 64), "not a readable image"},
        {"PNG data chunk claiming 1.9 GB", PngHeader(64, 64) + std::string("\x71\x69\x13\xe9IDAT", 8) + std::string(600, 'x'),
         "a PNG chunk claims 1902711785 bytes, more than the file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Image::Decode(c.bytes, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ImageDecode, ContentPngsDecodeWhole) {
    FolderAssetSource content(ZORVIK_CONTENT_DIR);
    auto bytes = content.ReadText("textures/Noise.png");
    ASSERT_TRUE(bytes);
    std::string error;
    auto image = Image::Decode(*bytes, error);
    ASSERT_TRUE(image) << error;
    EXPECT_GT(image->width, 0);
    EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->width) * image->height * 4);
}

} // namespace
} // namespace engine
