// The game's generated surface textures (tools/make_textures.cpp), read the way the renderer reads
// them (content bytes through Image::Decode): each is a small square picture with real detail,
// in a dark palette, that repeats without a visible seam.

#include "engine/core/AssetSource.h"
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {
namespace {

double Luma(const Image& image, int x, int y) {
    Color c = image.Pixel(x, y);
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Mean difference in brightness between column a and column b (or rows, when `rows`).
double LineDifference(const Image& image, int a, int b, bool rows) {
    int n = rows ? image.width : image.height;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += rows ? std::abs(Luma(image, i, a) - Luma(image, i, b)) : std::abs(Luma(image, a, i) - Luma(image, b, i));
    return sum / n;
}

TEST(GeneratedTextures, EachDecodesAsASmallDetailedDarkTileableSquare) {
    struct Case {
        const char* path;
        double minContrast; // the spread of brightness, so the picture is not flat
        double maxMean;     // the average brightness: a dark house has no bright walls
    };
    const Case cases[] = {
        {"textures/Wallpaper.png", 0.015, 0.25}, {"textures/Tiles.png", 0.04, 0.55},
        {"textures/WoodDark.png", 0.015, 0.2},   {"textures/Metal.png", 0.03, 0.5},
        {"textures/Noise.png", 0.08, 0.65},
    };
    FolderAssetSource content(ZORVIK_CONTENT_DIR);
    for (const Case& c : cases) {
        auto bytes = content.ReadText(c.path);
        ASSERT_TRUE(bytes) << c.path;
        EXPECT_LT(bytes->size(), 300u * 1024) << c.path;
        std::string error;
        auto image = Image::Decode(*bytes, error);
        ASSERT_TRUE(image) << c.path << ": " << error;
        EXPECT_TRUE(image->width == 256 || image->width == 512) << c.path << " is " << image->width << " wide";
        ASSERT_EQ(image->width, image->height) << c.path;

        double sum = 0, squares = 0;
        bool opaque = true;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                double l = Luma(*image, x, y);
                sum += l;
                squares += l * l;
                opaque = opaque && image->Pixel(x, y).a == 1.0f;
            }
        }
        double count = static_cast<double>(image->width) * image->height;
        double mean = sum / count;
        double spread = std::sqrt(std::max(0.0, squares / count - mean * mean));
        EXPECT_TRUE(opaque) << c.path;
        EXPECT_GT(spread, c.minContrast) << c.path << " is flat";
        EXPECT_LT(mean, c.maxMean) << c.path << " is too bright";
        EXPECT_GT(mean, 0.03) << c.path << " is black";

        // Tileable: the wrap from the last column to the first is no harsher than the harshest
        // step between neighbours inside the picture (grout lines included); the same for rows.
        for (bool rows : {false, true}) {
            int last = (rows ? image->height : image->width) - 1;
            double harshest = 0;
            for (int i = 0; i < last; ++i) harshest = std::max(harshest, LineDifference(*image, i, i + 1, rows));
            EXPECT_LE(LineDifference(*image, last, 0, rows), harshest + 1e-9)
                << c.path << (rows ? " rows" : " columns") << " show a seam";
        }
    }
}

} // namespace
} // namespace engine
