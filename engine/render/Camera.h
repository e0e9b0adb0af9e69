#pragma once
// A camera: what the renderer draws from, and the maths game code asks of it (rays through the
// view for picking and shooting, where a world point lands on the screen). The maths works in
// headless worlds too, from a pixel size that defaults to 1280x720 and follows the window when
// one is open. Viewport points run 0..1 from the bottom-left corner; screen points are pixels
// from the bottom-left; z of a projected point is its distance in front of the camera.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/render/Mat4.h"
#include "engine/render/Ray.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class CameraClearFlags { SolidColor, Depth, Nothing };
inline std::span<const std::string_view> EnumNames(CameraClearFlags) {
    static constexpr std::array<std::string_view, 3> names{"SolidColor", "Depth", "Nothing"};
    return names;
}

class Camera : public Component {
public:
    static constexpr int kDefaultPixelWidth = 1280;
    static constexpr int kDefaultPixelHeight = 720;

    float fieldOfView = 60; // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.02f, 0.02f, 0.03f, 1}; // the clear colour
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Cameras draw in rising depth order, later ones over earlier ones.
    float depth = 0;
    // Layers drawn: bit n set draws objects of layer n.
    int cullingMask = -1;

    static void Reflect(TypeBuilder<Camera>& t);

    // The first active and enabled camera tagged "MainCamera", else the first active and
    // enabled camera; null when there is none.
    static Camera* main(World& world);
    // Every active and enabled camera, in drawing order (depth, then scene order).
    static std::vector<Camera*> allCameras(World& world);

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    float aspect() const { return static_cast<float>(pixelWidth_) / static_cast<float>(pixelHeight_); }
    // The renderer keeps this equal to the drawable size while the camera is enabled; sizes below
    // 1 are raised to 1.
    void SetPixelSize(int width, int height);

    Mat4 worldToCameraMatrix() const;
    Mat4 projectionMatrix() const;

    // The ray from the near plane through a viewport point (z is ignored).
    Ray ViewportPointToRay(Vec3 viewportPoint) const;
    Ray ScreenPointToRay(Vec3 screenPoint) const;
    Vec3 WorldToViewportPoint(Vec3 worldPoint) const;
    Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
    // z is the distance in front of the camera.
    Vec3 ViewportToWorldPoint(Vec3 viewportPoint) const;
    Vec3 ScreenToWorldPoint(Vec3 screenPoint) const;

protected:
    // Takes the drawable size when it comes on: the renderer keeps only enabled cameras' sizes.
    void OnEnable() override;

private:
    // Half the view's height and width at one metre in front of the camera.
    float TanHalfHeight() const;
    int pixelWidth_ = kDefaultPixelWidth;
    int pixelHeight_ = kDefaultPixelHeight;
};

} // namespace engine
