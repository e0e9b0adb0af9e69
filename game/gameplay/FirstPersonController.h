#pragma once
// The player's first-person body: turns the body and camera from the look axes each frame, zooms,
// sprints from a draining reserve with a cooldown and a bar, jumps, crouches, probes the ground and
// bobs the camera joint; each physics step it pushes the body toward the walk or sprint speed.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/input/KeyCode.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiImage.h"

#include <string>
#include <string_view>

namespace zorvik {

class FirstPersonController : public engine::Component {
public:
    // The stored look speed the settings write: a factor on `mouseSensitivity` (1 when absent).
    static constexpr std::string_view kLookSpeedKey = "MouseSensivity";
    // Stored look speeds outside this range are taken for damage and read as 1.
    static constexpr float kMinLookSpeed = 0.05f;
    static constexpr float kMaxLookSpeed = 10;

    // Camera and look
    engine::Ref<engine::Camera> playerCamera;
    float fov = 60;
    bool invertCamera = false;
    // Written by respawn, hiding, bed hiding and the pipe escape to take look away.
    bool cameraCanMove = true;
    // Degrees per unit of look axis, before the stored look speed multiplies it.
    float mouseSensitivity = 2;
    float maxLookAngle = 50;
    bool lockCursor = true;
    // Shown while play runs; hidden behind the pause, fail, complete and ad panels (time stops there).
    bool crosshair = true;
    std::string crosshairImage;
    engine::Color crosshairColor = engine::Color::White();

    // Zoom
    bool enableZoom = true;
    bool holdToZoom = false;
    engine::KeyCode zoomKey = engine::KeyCode::Mouse1;
    float zoomFOV = 30;
    float zoomStepTime = 5;

    // Movement; playerCanMove is written by the same parts as cameraCanMove.
    bool playerCanMove = true;
    float walkSpeed = 5;
    float maxVelocityChange = 10;

    // Sprint and sprint bar
    bool enableSprint = true;
    bool unlimitedSprint = false;
    engine::KeyCode sprintKey = engine::KeyCode::LeftShift;
    float sprintSpeed = 7;
    float sprintDuration = 5;
    float sprintCooldown = 0.5f;
    float sprintFOV = 80;
    float sprintFOVStepTime = 10;
    bool useSprintBar = true;
    bool hideBarWhenFull = true;
    engine::Ref<engine::UiImage> sprintBarBG;
    engine::Ref<engine::UiImage> sprintBar;
    float sprintBarWidthPercent = 0.3f;
    float sprintBarHeightPercent = 0.015f;

    // Jump, crouch, head bob
    bool enableJump = true;
    engine::KeyCode jumpKey = engine::KeyCode::Space;
    float jumpPower = 5;
    bool enableCrouch = true;
    bool holdToCrouch = true;
    engine::KeyCode crouchKey = engine::KeyCode::LeftControl;
    float crouchHeight = 0.75f;
    float speedReduction = 0.5f;
    bool enableHeadBob = true;
    engine::Ref<engine::Transform> joint;
    float bobSpeed = 10;
    engine::Vec3 bobAmount{0.15f, 0.05f, 0};

    // Levels the view and faces where the body faces (a respawn: the new day starts looking ahead).
    void ResetLook();
    // Reads the stored look speed again (the settings changed it).
    void ApplyLookSpeedSetting();

    // Read-only views of the running state (the interface, other parts and tests look at them).
    float LookSpeed() const { return lookSpeed; }
    float Yaw() const { return yaw; }
    float Pitch() const { return pitch; }
    bool IsZoomed() const { return isZoomed; }
    bool IsWalking() const { return isWalking; }
    bool IsGrounded() const { return isGrounded; }
    bool IsSprinting() const { return isSprinting; }
    float SprintRemaining() const { return sprintRemaining; }
    float SprintBarWidth() const { return sprintBarWidth; }
    float SprintBarHeight() const { return sprintBarHeight; }
    bool IsSprintCooldown() const { return isSprintCooldown; }
    float SprintCooldownReset() const { return sprintCooldownReset; }
    bool IsCrouched() const { return isCrouched; }
    engine::Vec3 OriginalScale() const { return originalScale; }
    engine::Vec3 JointOriginalPos() const { return jointOriginalPos; }
    float BobTimer() const { return timer; }
    engine::UiImage* CrosshairObject() const { return crosshairObject.Get(); }
    engine::CanvasGroup* SprintBarCG() const { return sprintBarCG.Get(); }

    static void Reflect(engine::TypeBuilder<FirstPersonController>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;

private:
    // Internal steps of the frame and the physics step.
    void Jump();
    void Crouch();
    void CheckGround();
    void HeadBob();

    void Look();
    void Zoom(float dt);
    void Sprint(float dt);
    void Move(float dt);
    // Blends the camera's field of view toward `goal`; false when there is no camera.
    void BlendFov(float goal, float factor, float dt);
    void SetBarAlpha(float alpha);
    // Logs `what` once per component, so a missing reference does not flood the log.
    void WarnOnce(bool& warned, const std::string& what);
    engine::Camera* Cam();
    engine::Transform* Joint();

    void ShowCrosshair(bool shown);

    float yaw = 0;
    float pitch = 0;
    float lookSpeed = 1;              // the stored factor on mouseSensitivity
    bool lookWasHeld = false;         // a panel held look last frame
    bool lookSpeedStale = false;      // time stopped since the look speed was read
    bool pointerEverCaptured = false; // something captures the mouse for look here (the desktop)
    bool isZoomed = false;
    bool isWalking = false;
    bool isGrounded = false;
    bool isSprinting = false;
    float sprintRemaining = 0;
    float sprintBarWidth = 0;
    float sprintBarHeight = 0;
    bool isSprintCooldown = false;
    float sprintCooldownReset = 0;
    bool isCrouched = false;
    engine::Vec3 originalScale{1, 1, 1};
    engine::Vec3 jointOriginalPos;
    float timer = 0;
    // Walk speed before crouching: standing up restores it when speedReduction cannot be divided by.
    float walkSpeedBeforeCrouch = 5;

    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::UiImage> crosshairObject;
    engine::Ref<engine::CanvasGroup> sprintBarCG;

    bool warnedCamera_ = false;
    bool warnedJoint_ = false;
    bool warnedBody_ = false;
    bool warnedBar_ = false;
    bool warnedSpeedReduction_ = false;
    bool warnedLookSpeed_ = false;
};

} // namespace zorvik
