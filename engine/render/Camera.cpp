/*
 * Turns camera settings into view and projection matrices, and converts points between world,
 * viewport and screen space. The conversions work from the transform, the field of view and the
 * stored pixel size instead of the matrices, so a change to the projection has to be made in both
 * places. Screen variants only scale by the pixel size and hand over to the viewport ones. Nothing
 * is cached: each call reads the current fields.
 */
#include "engine/render/Camera.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask);
}

Camera* Camera::main(World& world) {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    world.ForEachEnabled<Camera>([&](Camera& camera) {
        if (!tagged && camera.CompareTag("MainCamera")) tagged = &camera;
        if (!first) first = &camera;
    });
    return tagged ? tagged : first;
}

std::vector<Camera*> Camera::allCameras(World& world) {
    std::vector<Camera*> cameras = world.EnabledComponents<Camera>();
    // Stability matters: cameras of equal depth keep the order in which the world listed them.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

void Camera::OnEnable() {
    // Without a renderer, or while its width is still 0, the camera keeps the size it already had.
    if (const Renderer* renderer = Renderer::Of(world()); renderer && renderer->viewportWidth() > 0)
        SetPixelSize(renderer->viewportWidth(), renderer->viewportHeight());
}

void Camera::SetPixelSize(int width, int height) {
    // The floor of 1 keeps aspect() and the screen conversions from dividing by zero.
    pixelWidth_ = std::max(width, 1);
    pixelHeight_ = std::max(height, 1);
}

float Camera::TanHalfHeight() const {
    // A degenerate field of view would make every ray the same; keep it inside (0, 180).
    float fov = std::clamp(fieldOfView, 0.01f, 179.0f);
    return std::tan(fov * kDegToRad * 0.5f);
}

Mat4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return Mat4::View(t.position(), t.rotation());
}

Mat4 Camera::projectionMatrix() const {
    float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Far must stay beyond near or the depth range collapses: near 0.3 with far 0.1 gives a far
    // plane of 0.3003.
    float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return Mat4::Perspective(std::clamp(fieldOfView, 0.01f, 179.0f), aspect(), nearPlane, farPlane);
}

Ray Camera::ViewportPointToRay(Vec3 viewportPoint) const {
    float tanY = TanHalfHeight();
    float tanX = tanY * aspect();
    Vec3 local{(viewportPoint.x * 2 - 1) * tanX, (viewportPoint.y * 2 - 1) * tanY, 1};
    const Transform& t = transform();
    Quat rotation = t.rotation();
    Vec3 direction = rotation * local;
    // The local direction has z = 1, not unit length, so scaling it by the near distance lands
    // exactly on the near plane, even towards the corners.
    return Ray(t.position() + direction * nearClipPlane, direction);
}

Ray Camera::ScreenPointToRay(Vec3 screenPoint) const {
    return ViewportPointToRay(
        {screenPoint.x / static_cast<float>(pixelWidth_), screenPoint.y / static_cast<float>(pixelHeight_), 0});
}

Vec3 Camera::WorldToViewportPoint(Vec3 worldPoint) const {
    const Transform& t = transform();
    Vec3 local = t.rotation().Inverse() * (worldPoint - t.position());
    float tanY = TanHalfHeight();
    float tanX = tanY * aspect();
    // A point in the camera's own plane has no image; keep the division finite.
    float z = std::fabs(local.z) > 1e-6f ? local.z : (local.z < 0 ? -1e-6f : 1e-6f);
    // With a 90 degree view, a point 10 ahead and 5 up gives y = 5 / (10 * 1) * 0.5 + 0.5 = 0.75.
    // The unadjusted z is returned, so a negative value tells callers the point lies behind, where
    // x and y come out mirrored.
    return {local.x / (z * tanX) * 0.5f + 0.5f, local.y / (z * tanY) * 0.5f + 0.5f, local.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 worldPoint) const {
    Vec3 v = WorldToViewportPoint(worldPoint);
    return {v.x * static_cast<float>(pixelWidth_), v.y * static_cast<float>(pixelHeight_), v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewportPoint) const {
    float tanY = TanHalfHeight();
    float tanX = tanY * aspect();
    float z = viewportPoint.z;
    // Undoes WorldToViewportPoint: y = 0.75 at z = 10 with a 90 degree view gives 0.5 * 1 * 10 = 5
    // up. At z = 0 every point collapses onto the camera's position.
    Vec3 local{(viewportPoint.x * 2 - 1) * tanX * z, (viewportPoint.y * 2 - 1) * tanY * z, z};
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screenPoint) const {
    // Only x and y are in pixels; z is already a distance and passes through unscaled.
    return ViewportToWorldPoint({screenPoint.x / static_cast<float>(pixelWidth_),
                                 screenPoint.y / static_cast<float>(pixelHeight_), screenPoint.z});
}

} // namespace engine
