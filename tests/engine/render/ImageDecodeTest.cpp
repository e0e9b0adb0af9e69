// Texture bytes are checked before they reach the decoder: only PNG, and only pictures of a sane
// size, so a few hostile bytes cannot make the game allocate gigabytes.

#include "engine/core/AssetSource.h"
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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
    Put32(png, 0); // the checksum stb does not check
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
        const char* reason; // part of the error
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
        {"PNG data chunk claiming 1.9 GB",
         PngHeader(64, 64) + std::string("\x71\x69\x13\xe9IDAT", 8) + std::string(600, 'x'),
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

// A picture whose pixel (x, y) holds the grey value `value(x, y)` in every channel.
template <class F>
Image Grey(int width, int height, F value) {
    Image image;
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) image.pixels.push_back(static_cast<uint8_t>(value(x, y)));
    return image;
}

TEST(ImageMipmapTest, EachLevelHalvesTheSidesAndAveragesTheBlocksItStandsFor) {
    struct Case {
        int width, height;
        int halfWidth, halfHeight;
        std::vector<int> expected; // grey values of the half-size picture, rows from the top
    };
    // Pixel (x, y) of the source is 10 * x + 40 * y.
    const Case cases[] = {
        {4, 2, 2, 1, {25, 45}},                      // (0 + 10 + 40 + 50) / 4, then (20 + 30 + 60 + 70) / 4
        {2, 4, 1, 2, {25, 105}}, {3, 2, 1, 1, {30}}, // an odd last column joins the block before it: six pixels
        {5, 3, 2, 1, {45, 70}},                      // columns 0-1 and 2-4, rows 0-2
        {1, 1, 1, 1, {0}},                           // the last level stays one pixel
        {4, 1, 2, 1, {5, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        Image source = Grey(c.width, c.height, [](int x, int y) { return 10 * x + 40 * y; });
        Image half = source.HalfSize();
        ASSERT_EQ(half.width, c.halfWidth);
        ASSERT_EQ(half.height, c.halfHeight);
        ASSERT_EQ(half.pixels.size(), c.expected.size() * 4);
        for (size_t i = 0; i < c.expected.size(); ++i)
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_EQ(half.pixels[i * 4 + static_cast<size_t>(ch)], c.expected[i]) << "pixel " << i;
    }
    EXPECT_TRUE(Image{}.HalfSize().empty());
}

} // namespace
} // namespace engine
