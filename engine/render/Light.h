#pragma once
// A light: directional (sun-like, from its forward direction), point (all around, fading to
// nothing at its range) or spot (a cone along its forward direction, like the player's torch).
// Switching the component off puts the light out. One spot light may cast a dim shadow.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <array>
#include <span>
#include <string_view>

namespace engine {

enum class LightType { Directional, Point, Spot };
inline std::span<const std::string_view> EnumNames(LightType) {
    static constexpr std::array<std::string_view, 3> names{"Directional", "Point", "Spot"};
    return names;
}

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color{1, 1, 1, 1};
    float intensity = 1;
    // Metres; point and spot lights reach no further.
    float range = 10;
    // Full opening angle of a spot light's cone, degrees.
    float spotAngle = 30;
    // A spot light only: whether it casts a (dim) shadow. The first such light wins.
    bool shadows = false;
    // How dark its shadow is, 0 (none) to 1 (black).
    float shadowStrength = 0.6f;

    static void Reflect(TypeBuilder<Light>& t) {
        t.Field("type", &Light::type)
            .Field("color", &Light::color)
            .Field("intensity", &Light::intensity)
            .Field("range", &Light::range)
            .Field("spotAngle", &Light::spotAngle)
            .Field("shadows", &Light::shadows)
            .Field("shadowStrength", &Light::shadowStrength);
    }
};

} // namespace engine
