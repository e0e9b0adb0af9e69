/*
 * Turns the look and movement axes into the object's rotation and position. Start takes the
 * starting pitch and yaw from the transform. From then on Update changes those two stored angles
 * and writes the rotation from them, so a rotation set elsewhere is overwritten.
 */
#include "engine/render/FreeLookCamera.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Euler angles come back in [0, 360); pitch reads better as -180..180.
float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
} // namespace

void FreeLookCamera::Start() {
    Vec3 e = transform().localEulerAngles();
    pitch_ = std::clamp(Signed(e.x), -maxPitch, maxPitch);
    yaw_ = e.y;
    if (lockCursor) world().input().SetCursorLockMode(CursorLockMode::Locked);
}

void FreeLookCamera::Update() {
    Input& input = world().input();
    yaw_ += input.GetAxis("Mouse X") * lookSensitivity;
    // Wraps yaw into one turn, also from below: -10 gives floor -1, so -10 + 360 = 350.
    yaw_ = yaw_ - 360.0f * std::floor(yaw_ / 360.0f);
    pitch_ = std::clamp(pitch_ - input.GetAxis("Mouse Y") * lookSensitivity, -std::fabs(maxPitch), std::fabs(maxPitch));
    Transform& t = transform();
    t.SetLocalRotation(Quat::Euler(pitch_, yaw_, 0));

    // Level walking: the look's pitch never lifts the walker off the floor.
    Quat heading = Quat::Euler(0, yaw_, 0);
    Vec3 move = heading * Vec3::Forward() * input.GetAxis("Vertical") +
                heading * Vec3::Right() * input.GetAxis("Horizontal");
    // Two full axes give length 1.41, so a diagonal is cut to 1; shorter moves keep their length,
    // and a half-pushed stick walks slower.
    if (move.LengthSquared() > 1) move = move.Normalized();
    float speed = moveSpeed * (input.GetKey(KeyCode::LeftShift) ? sprintMultiplier : 1.0f);
    Vec3 p = t.localPosition() + move * (speed * world().time().deltaTime());
    if (boundsMin != boundsMax) {
        p.x = std::clamp(p.x, std::min(boundsMin.x, boundsMax.x), std::max(boundsMin.x, boundsMax.x));
        p.y = std::clamp(p.y, std::min(boundsMin.y, boundsMax.y), std::max(boundsMin.y, boundsMax.y));
        p.z = std::clamp(p.z, std::min(boundsMin.z, boundsMax.z), std::max(boundsMin.z, boundsMax.z));
    }
    t.SetLocalPosition(p);
}

} // namespace engine
