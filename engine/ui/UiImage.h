#pragma once
// An interface image (registered as "Image"; the C++ name keeps clear of the decoded-picture
// type): a sprite (content path of a PNG; none draws a plain colour quad) tinted by its colour,
// either simple or filled. A filled image shows only part of itself: a horizontal
// or vertical band from one edge, or a radial sweep of 90, 180 or 360 degrees about a corner,
// an edge's middle or the centre (progress bars, timers, the stamina ring).

#include "engine/ui/Graphic.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class ImageType { Simple, Filled };
inline std::span<const std::string_view> EnumNames(ImageType) {
    static constexpr std::array<std::string_view, 2> names{"Simple", "Filled"};
    return names;
}

enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
inline std::span<const std::string_view> EnumNames(FillMethod) {
    static constexpr std::array<std::string_view, 5> names{"Horizontal", "Vertical", "Radial90", "Radial180",
                                                           "Radial360"};
    return names;
}

// Fill origins by method. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
// Radial90: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (the corner swept about).
// Radial180: 0 bottom, 1 left, 2 top, 3 right (the edge whose middle is swept about).
// Radial360: 0 bottom, 1 right, 2 top, 3 left (where the sweep starts).
class UiImage : public Graphic {
public:
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;

    void SetFillAmount(float amount);

    // The covered part of the unit square as a triangle list (three points per triangle).
    static std::vector<Vec2> FillTriangles(FillMethod method, int origin, float amount, bool clockwise);
    // Whether a point of the unit square is covered by that fill.
    static bool FillCovers(FillMethod method, int origin, float amount, bool clockwise, Vec2 point);

    static void Reflect(TypeBuilder<UiImage>& t);
};

} // namespace engine
