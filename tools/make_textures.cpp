// Writes the game's generated surface textures into content/textures/: wallpaper, tiles, dark
// wood, brushed metal and a grey noise, all 256x256 and tileable (every noise lattice wraps at the
// image edge), from seeded noise so no painted or photographed asset is needed. Deterministic: the
// same files every run. Floorboards.png, Plaster.png and Crate.png predate this tool and are left
// alone.
//
//   g++ -std=c++20 -O2 tools/make_textures.cpp -lstb -o /tmp/make_textures
//   /tmp/make_textures content/textures

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSize = 256;

struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }

double Smooth(double e0, double e1, double x) {
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The same "random" numbers on every machine: a hash of lattice coordinates and a seed.
double Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9e3779b9u;
    for (uint32_t k : {static_cast<uint32_t>(x), static_cast<uint32_t>(y)}) {
        h ^= k + 0x7f4a7c15u + (h << 6) + (h >> 2);
        h ^= h >> 16; // the murmur finaliser, so neighbouring cells share nothing
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
    }
    return static_cast<double>(h & 0xffffffu) / 16777215.0;
}

int Wrap(int v, int period) { return ((v % period) + period) % period; }

// Value noise on a lattice of `cellsX` by `cellsY` cells across the image, wrapping at its edges
// so the texture tiles. u, v are 0..1 across the image.
double ValueNoise(double u, double v, int cellsX, int cellsY, uint32_t seed) {
    double x = u * cellsX, y = v * cellsY;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) { return Hash(Wrap(i, cellsX), Wrap(j, cellsY), seed); };
    double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves of value noise, each twice as fine, in 0..1.
double Fbm(double u, double v, int cellsX, int cellsY, int octaves, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise(u, v, cellsX << o, cellsY << o, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

bool WritePng(const std::filesystem::path& path, const std::function<Rgb(int x, int y)>& shade) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Rgb c = shade(x, y);
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3];
            for (int k = 0; k < 3; ++k) {
                double v = k == 0 ? c.r : k == 1 ? c.g : c.b;
                p[k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            }
        }
    }
    stbi_write_png_compression_level = 9;
    return stbi_write_png(path.string().c_str(), kSize, kSize, 3, pixels.data(), kSize * 3) != 0;
}

double U(int x) { return (x + 0.5) / kSize; }

// Faded damask on dark green stripes: a mirrored flower in a half-drop repeat, stained and
// streaked where damp has run down the wall.
Rgb Wallpaper(int x, int y) {
    const Rgb ground{0.17, 0.19, 0.15}, stripe{0.13, 0.15, 0.12}, motif{0.27, 0.26, 0.20};
    double u = U(x), v = U(y);
    // Stripes: 4 wide bands per tile with a thin pinstripe at each edge.
    double band = std::fmod(u * 4, 1.0);
    Rgb c = band < 0.5 ? ground : stripe;
    double edge = std::min(std::abs(band - 0.5), std::min(band, 1 - band));
    if (edge < 0.012) c = Mix(c, motif, 0.5);
    // Damask cells: 2 across, 2 down, every other column dropped by half a cell.
    double cx = u * 2, cy = v * 2;
    int col = static_cast<int>(std::floor(cx));
    if (col % 2 == 1) cy += 0.5;
    double lx = std::fmod(cx, 1.0) - 0.5, ly = std::fmod(cy, 1.0) - 0.5;
    double ax = std::abs(lx); // mirrored left to right, like a printed damask
    double r = std::hypot(ax, ly), theta = std::atan2(ly, ax);
    double petals = 0.22 + 0.12 * std::cos(6 * theta) * (0.6 + 0.4 * std::sin(3 * theta + 0.5));
    double flower = Smooth(petals + 0.01, petals - 0.01, r) - Smooth(0.07, 0.05, r) * 0.7;
    // A tall teardrop frame around it.
    double frame = std::abs(std::hypot(ax * 1.5, ly * 0.95 + 0.05 * std::sin(ly * 12)) - 0.42);
    double frameInk = Smooth(0.025, 0.012, frame);
    // A curl at the frame's foot and crown.
    double curl = Smooth(0.03, 0.015, std::abs(std::hypot(ax - 0.14, std::abs(ly) - 0.40) - 0.06));
    double ink = std::clamp(std::max({flower, frameInk, curl}), 0.0, 1.0);
    // The print has worn unevenly.
    double wear = Fbm(u, v, 8, 8, 4, 11);
    c = Mix(c, motif, ink * (0.35 + 0.5 * wear));
    // Damp: large brown stains and streaks running down.
    double stain = Fbm(u, v, 3, 3, 4, 23);
    c = Mix(c, Rgb{0.20, 0.15, 0.09}, Smooth(0.55, 0.75, stain) * 0.55);
    double streak = ValueNoise(u, v, 32, 2, 31) * Fbm(u, v, 16, 4, 3, 37);
    c = Scale(c, 1.0 - 0.35 * Smooth(0.35, 0.7, streak));
    double grain = Fbm(u, v, 64, 64, 2, 41);
    return Scale(c, 0.88 + 0.2 * grain);
}

// Off-white ceramic squares, 4 by 4, each a slightly different tint, with a bevel at the edge,
// dark dirty grout and grime gathered towards the corners.
Rgb Tiles(int x, int y) {
    const int tile = 64, grout = 3;
    int tx = x / tile, ty = y / tile;
    int lx = x % tile, ly = y % tile;
    double u = U(x), v = U(y);
    double dirt = Fbm(u, v, 8, 8, 4, 53);
    // Grout lines sit on the tile's top and left, so the pattern wraps exactly.
    if (lx < grout || ly < grout) {
        double g = 0.22 + 0.10 * dirt;
        return Scale(Rgb{g * 1.0, g * 0.95, g * 0.85}, 1.0);
    }
    double tint = Hash(tx, ty, 61);
    Rgb c = Mix(Rgb{0.50, 0.50, 0.44}, Rgb{0.42, 0.45, 0.43}, tint);
    c = Scale(c, 0.92 + 0.1 * Hash(tx, ty, 67));
    // Bevel: light from the top left.
    double ex = (lx - grout + 0.5) / (tile - grout), ey = (ly - grout + 0.5) / (tile - grout);
    double bevel = 0;
    if (ex < 0.06 || ey < 0.06) bevel += 0.10;
    if (ex > 0.94 || ey > 0.94) bevel -= 0.14;
    c = Scale(c, 1.0 + bevel);
    // Glaze: a faint cloud and a sheen.
    c = Scale(c, 0.93 + 0.1 * Fbm(u, v, 16, 16, 3, 71));
    // Grime near the grout, worse where the dirt noise is high.
    double nearEdge = std::min({ex, ey, 1 - ex, 1 - ey});
    double grime = Smooth(0.18, 0.0, nearEdge) * Smooth(0.35, 0.75, dirt);
    c = Mix(c, Rgb{0.30, 0.27, 0.20}, grime * 0.7);
    // A few tiles are cracked: a thin dark zigzag across.
    if (Hash(tx, ty, 79) > 0.88) {
        double line = ey - (0.3 + 0.4 * Hash(tx, ty, 83)) - (ex - 0.5) * (Hash(tx, ty, 89) - 0.5) -
                      0.12 * (Fbm(u, v, 32, 32, 3, 191) - 0.5);
        c = Scale(c, 1.0 - 0.55 * Smooth(0.012, 0.0, std::abs(line)));
    }
    return c;
}

// Dark stained planks running left to right, 4 per tile, with wavy grain, a knot here and there
// and a dark seam between boards.
Rgb WoodDark(int x, int y) {
    const int plank = 64;
    int row = y / plank;
    double u = U(x), v = U(y);
    double ly = (y % plank + 0.5) / plank;
    double tone = Hash(row, 0, 97);
    Rgb base = Mix(Rgb{0.16, 0.09, 0.05}, Rgb{0.22, 0.13, 0.07}, tone);
    // Grain: rings bent by noise; the phase differs per plank. Whole numbers of waves across the
    // tile keep it tileable.
    double warp = Fbm(u, v, 4, 8, 3, 101 + static_cast<uint32_t>(row));
    double rings = std::sin(2 * kPi * (ly * 9 + warp * 3 + tone * 5 + 0.15 * std::sin(2 * kPi * u * 2)));
    double fine = Fbm(u, v, 128, 16, 2, 109);
    Rgb c = Scale(base, 0.72 + 0.32 * (0.5 + 0.5 * rings) + 0.22 * (fine - 0.5));
    // Knots: a dark eye with rings around it, on some planks.
    if (Hash(row, 1, 113) > 0.45) {
        double kx = Hash(row, 2, 127), ky = 0.35 + 0.3 * Hash(row, 3, 131);
        double dx = std::remainder(u - kx, 1.0) * 4, dy = ly - ky;
        double d = std::hypot(dx * 0.6, dy);
        c = Scale(c, 1.0 - 0.5 * Smooth(0.12, 0.04, d) - 0.12 * Smooth(0.3, 0.1, d) * (0.5 + 0.5 * std::sin(d * 60)));
    }
    // Seams between boards and short butt joints at a different place on each row.
    double seam = Smooth(0.035, 0.0, std::min(ly, 1 - ly));
    double joint = std::remainder(u - Hash(row, 4, 137), 1.0);
    if (std::abs(joint) < 0.004) seam = 1;
    c = Scale(c, 1.0 - 0.7 * seam);
    // Scuffed varnish.
    c = Scale(c, 0.9 + 0.15 * Fbm(u, v, 6, 6, 3, 139));
    return c;
}

// Brushed steel for the lift and pipes: fine streaks along x, a dull blue-grey, rust creeping in
// from blotches and orange flecks in it.
Rgb Metal(int x, int y) {
    double u = U(x), v = U(y);
    double brush = 0.6 * ValueNoise(u, v, 4, 256, 151) + 0.4 * ValueNoise(u, v, 16, 128, 157);
    Rgb c = Scale(Rgb{0.40, 0.42, 0.44}, 0.82 + 0.3 * brush);
    // Broad dull patches, as handled metal has.
    c = Scale(c, 0.85 + 0.2 * Fbm(u, v, 4, 4, 3, 163));
    // Rust: blotches that grow from the noise; rougher in the middle of each.
    double rustField = Fbm(u, v, 6, 6, 5, 167);
    double rust = Smooth(0.60, 0.74, rustField);
    double fleck = Fbm(u, v, 64, 64, 2, 173);
    Rgb rustColor = Mix(Rgb{0.24, 0.14, 0.08}, Rgb{0.36, 0.21, 0.11}, fleck);
    c = Mix(c, rustColor, rust * (0.45 + 0.4 * fleck));
    // Pitting at the rust's rim.
    double rim = Smooth(0.05, 0.0, std::abs(rustField - 0.62));
    c = Scale(c, 1.0 - 0.2 * rim * fleck);
    return c;
}

// Plain grey value noise, several octaves, for dirt and concrete (tinted by a material colour).
Rgb Noise(int x, int y) {
    double u = U(x), v = U(y);
    double n = Fbm(u, v, 4, 4, 7, 181);
    double g = std::clamp(0.5 + 1.3 * (n - 0.5), 0.0, 1.0) * 0.7 + 0.15;
    return {g, g, g};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures CONTENT_TEXTURES_FOLDER\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root);
    bool ok = true;
    ok &= WritePng(root / "Wallpaper.png", Wallpaper);
    ok &= WritePng(root / "Tiles.png", Tiles);
    ok &= WritePng(root / "WoodDark.png", WoodDark);
    ok &= WritePng(root / "Metal.png", Metal);
    ok &= WritePng(root / "Noise.png", Noise);
    if (!ok) {
        std::fprintf(stderr, "make_textures: could not write every file\n");
        return 1;
    }
    return 0;
}
