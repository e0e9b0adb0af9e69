#pragma once
// The value a tween carries, whatever it animates: up to four floats, read back as the type the
// tween was made for (a float, a 2- or 3-vector, a rotation or a colour).

#include "engine/core/Math.h"

#include <cstdint>
#include <type_traits>

namespace engine {

enum class TweenValueType : uint8_t { None, Float, Vec2, Vec3, Quat, Color };

struct TweenValue {
    float v[4] = {0, 0, 0, 0};

    static constexpr TweenValue Of(float x) { return {{x, 0, 0, 0}}; }
    static constexpr TweenValue Of(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
    static constexpr TweenValue Of(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
    static constexpr TweenValue Of(Quat q) { return {{q.x, q.y, q.z, q.w}}; }
    static constexpr TweenValue Of(Color c) { return {{c.r, c.g, c.b, c.a}}; }

    template <class T>
    constexpr T As() const {
        if constexpr (std::is_same_v<T, float>) return v[0];
        else if constexpr (std::is_same_v<T, Vec2>) return Vec2{v[0], v[1]};
        else if constexpr (std::is_same_v<T, Vec3>) return Vec3{v[0], v[1], v[2]};
        else if constexpr (std::is_same_v<T, Quat>) return Quat{v[0], v[1], v[2], v[3]};
        else if constexpr (std::is_same_v<T, Color>) return Color{v[0], v[1], v[2], v[3]};
        else static_assert(!sizeof(T), "a tween carries float, Vec2, Vec3, Quat or Color");
    }

    template <class T>
    static constexpr TweenValueType TypeOf() {
        if constexpr (std::is_same_v<T, float>) return TweenValueType::Float;
        else if constexpr (std::is_same_v<T, Vec2>) return TweenValueType::Vec2;
        else if constexpr (std::is_same_v<T, Vec3>) return TweenValueType::Vec3;
        else if constexpr (std::is_same_v<T, Quat>) return TweenValueType::Quat;
        else if constexpr (std::is_same_v<T, Color>) return TweenValueType::Color;
        else return TweenValueType::None;
    }
};

} // namespace engine
