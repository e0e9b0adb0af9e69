/*
 * Moves the player in two loops that work through shared flags. Update turns body and camera,
 * blends the field of view, counts the sprint reserve and cooldown, handles jump and crouch, then
 * probes the ground and bobs the joint. FixedUpdate calls Move, which reads the movement axes and
 * decides isWalking and isSprinting. Zoom, Sprint and HeadBob act on those flags, while Sprint's
 * reserve and cooldown tell Move whether a sprint may go on. Awake must save the starting scale,
 * joint position and cooldown first, because the loops change the live values.
 */
#include "game/gameplay/FirstPersonController.h"

#include "engine/services/SettingsStore.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace zorvik {

using engine::Vec3;

namespace {

constexpr float kGroundProbeLength = 0.75f;
constexpr float kBarFadeInPerSecond = 5;
// A body at rest keeps a tiny velocity (about 1e-7) that the solver never quite clears; a change
// below this is no movement, so holding only the sprint key does not sprint.
constexpr float kSprintMinChange = 0.01f;

// new = current + (goal - current) * t, t = factor * dt held to 0..1.
float Blend(float current, float goal, float factor, float dt) {
    // With factor 5 and dt 0.02, t is 0.1, so a view at 60 heading for 30 goes to 57, then 54.3,
    // closing in ever more slowly. The clamp matters on a long frame: factor 10 and dt 0.2 would
    // give 2 and overshoot the goal.
    return current + (goal - current) * engine::Clamp01(factor * dt);
}

// The screen size in the units the bar's rectangle is measured in: its canvas's units when it
// sits in a canvas, else the screen's pixels.
engine::Vec2 ScreenSizeFor(engine::World& world, const engine::Component& element) {
    const engine::InterfaceSystem* ui = engine::InterfaceSystem::Find(world);
    engine::Vec2 screen = ui ? ui->screenSize()
                             : engine::Vec2{static_cast<float>(engine::Camera::kDefaultPixelWidth),
                                            static_cast<float>(engine::Camera::kDefaultPixelHeight)};
    if (const auto* canvas = element.gameObject().GetComponentInParent<engine::Canvas>(true)) {
        // A 1920 x 1080 screen at scale 1.5 is 1280 x 720 canvas units, so a width share of 0.3
        // gives a bar of 384. A zero or non-finite scale falls through to the unscaled size
        // instead of being divided by.
        float scale = engine::Canvas::ScaleFactor(screen, canvas->referenceResolution, canvas->matchWidthOrHeight);
        if (scale > 0 && std::isfinite(scale)) return {screen.x / scale, screen.y / scale};
    }
    return screen;
}

} // namespace

void FirstPersonController::Reflect(engine::TypeBuilder<FirstPersonController>& t) {
    t.Field("playerCamera", &FirstPersonController::playerCamera)
        .Field("fov", &FirstPersonController::fov)
        .Field("invertCamera", &FirstPersonController::invertCamera)
        .Field("cameraCanMove", &FirstPersonController::cameraCanMove)
        .Field("mouseSensitivity", &FirstPersonController::mouseSensitivity)
        .Field("maxLookAngle", &FirstPersonController::maxLookAngle)
        .Field("lockCursor", &FirstPersonController::lockCursor)
        .Field("crosshair", &FirstPersonController::crosshair)
        .Field("crosshairImage", &FirstPersonController::crosshairImage)
        .Field("crosshairColor", &FirstPersonController::crosshairColor)
        .Field("enableZoom", &FirstPersonController::enableZoom)
        .Field("holdToZoom", &FirstPersonController::holdToZoom)
        .Field("zoomKey", &FirstPersonController::zoomKey)
        .Field("zoomFOV", &FirstPersonController::zoomFOV)
        .Field("zoomStepTime", &FirstPersonController::zoomStepTime)
        .Field("playerCanMove", &FirstPersonController::playerCanMove)
        .Field("walkSpeed", &FirstPersonController::walkSpeed)
        .Field("maxVelocityChange", &FirstPersonController::maxVelocityChange)
        .Field("enableSprint", &FirstPersonController::enableSprint)
        .Field("unlimitedSprint", &FirstPersonController::unlimitedSprint)
        .Field("sprintKey", &FirstPersonController::sprintKey)
        .Field("sprintSpeed", &FirstPersonController::sprintSpeed)
        .Field("sprintDuration", &FirstPersonController::sprintDuration)
        .Field("sprintCooldown", &FirstPersonController::sprintCooldown)
        .Field("sprintFOV", &FirstPersonController::sprintFOV)
        .Field("sprintFOVStepTime", &FirstPersonController::sprintFOVStepTime)
        .Field("useSprintBar", &FirstPersonController::useSprintBar)
        .Field("hideBarWhenFull", &FirstPersonController::hideBarWhenFull)
        .Field("sprintBarBG", &FirstPersonController::sprintBarBG)
        .Field("sprintBar", &FirstPersonController::sprintBar)
        .Field("sprintBarWidthPercent", &FirstPersonController::sprintBarWidthPercent)
        .Field("sprintBarHeightPercent", &FirstPersonController::sprintBarHeightPercent)
        .Field("enableJump", &FirstPersonController::enableJump)
        .Field("jumpKey", &FirstPersonController::jumpKey)
        .Field("jumpPower", &FirstPersonController::jumpPower)
        .Field("enableCrouch", &FirstPersonController::enableCrouch)
        .Field("holdToCrouch", &FirstPersonController::holdToCrouch)
        .Field("crouchKey", &FirstPersonController::crouchKey)
        .Field("crouchHeight", &FirstPersonController::crouchHeight)
        .Field("speedReduction", &FirstPersonController::speedReduction)
        .Field("enableHeadBob", &FirstPersonController::enableHeadBob)
        .Field("joint", &FirstPersonController::joint)
        .Field("bobSpeed", &FirstPersonController::bobSpeed)
        .Field("bobAmount", &FirstPersonController::bobAmount)
        .Property("pitch", &FirstPersonController::Pitch)
        .Property("lookSpeed", &FirstPersonController::LookSpeed)
        .Property("isSprinting", &FirstPersonController::IsSprinting)
        .Operation("ResetLook", &FirstPersonController::ResetLook)
        .Operation("ApplyLookSpeedSetting", &FirstPersonController::ApplyLookSpeedSetting);
}

void FirstPersonController::WarnOnce(bool& warned, const std::string& what) {
    if (warned) return;
    warned = true;
    world().log().Warning("FirstPersonController on '" + gameObject().name() + "': " + what);
}

engine::Camera* FirstPersonController::Cam() {
    engine::Camera* cam = playerCamera.Get();
    if (!cam) WarnOnce(warnedCamera_, "playerCamera is not set; look and field of view are skipped");
    return cam;
}

engine::Transform* FirstPersonController::Joint() {
    engine::Transform* j = joint.Get();
    if (!j) WarnOnce(warnedJoint_, "joint is not set; head bob is skipped");
    return j;
}

void FirstPersonController::Awake() {
    rb = GetComponent<engine::Rigidbody>();
    crosshairObject = gameObject().GetComponentInChildren<engine::UiImage>();

    if (engine::Camera* cam = Cam()) cam->fieldOfView = fov;
    originalScale = transform().localScale();
    if (engine::Transform* j = joint.Get()) jointOriginalPos = j->localPosition();
    walkSpeedBeforeCrouch = walkSpeed;

    if (!unlimitedSprint) {
        sprintRemaining = sprintDuration;
        // sprintCooldown is both the configured length and the running countdown, so its starting
        // value is kept here for Sprint to restore.
        sprintCooldownReset = sprintCooldown;
    }
}

void FirstPersonController::Start() {
    // The touch controls own the pointer on phones; the desktop keeps mouse motion as look input
    // whether or not the cursor is locked.
    if (lockCursor) world().input().SetCursorLockMode(engine::CursorLockMode::None);

    if (engine::UiImage* image = crosshairObject.Get()) {
        if (crosshair) {
            image->sprite = crosshairImage;
            image->SetColor(crosshairColor);
        } else {
            image->gameObject().SetActive(false);
        }
    }

    sprintBarCG = gameObject().GetComponentInChildren<engine::CanvasGroup>();
    ApplyLookSpeedSetting();

    engine::UiImage* bg = sprintBarBG.Get();
    engine::UiImage* bar = sprintBar.Get();
    if (useSprintBar) {
        if (!bg || !bar) {
            WarnOnce(warnedBar_, "useSprintBar is on but sprintBarBG or sprintBar is not set; the bar is skipped");
            return;
        }
        bg->gameObject().SetActive(true);
        bar->gameObject().SetActive(true);
        engine::Vec2 screen = ScreenSizeFor(world(), *bg);
        sprintBarWidth = screen.x * sprintBarWidthPercent;
        sprintBarHeight = screen.y * sprintBarHeightPercent;
        if (auto* rt = bg->GetComponent<engine::RectTransform>()) rt->SetSizeDelta({sprintBarWidth, sprintBarHeight});
        if (auto* rt = bar->GetComponent<engine::RectTransform>())
            rt->SetSizeDelta({sprintBarWidth - 2, sprintBarHeight - 2});
        if (hideBarWhenFull) SetBarAlpha(0);
    } else {
        if (bg) bg->gameObject().SetActive(false);
        if (bar) bar->gameObject().SetActive(false);
    }
}

void FirstPersonController::SetBarAlpha(float alpha) {
    // Alpha is a 0..1 quantity; the fade keeps adding while sprinting, so hold it there.
    if (engine::CanvasGroup* cg = sprintBarCG.Get()) cg->SetAlpha(engine::Clamp01(alpha));
}

void FirstPersonController::BlendFov(float goal, float factor, float dt) {
    if (engine::Camera* cam = Cam()) cam->fieldOfView = Blend(cam->fieldOfView, goal, factor, dt);
}

void FirstPersonController::Update() {
    float dt = world().time().deltaTime();
    // Time stands still behind the pause, fail, complete and ad panels: the pointer is free to
    // press their buttons, so its motion must not turn the view behind them, and the crosshair
    // has no place over them. The first frame after them is skipped too: capturing the mouse
    // again can report the jump to the window's centre as motion.
    // Likewise where the mouse is captured for look (the desktop), a pointer set free belongs to a
    // panel's buttons; where nothing ever captures it (touch), a free pointer is the only kind.
    engine::Input& input = world().input();
    bool captured = input.cursorLockMode() == engine::CursorLockMode::Locked;
    pointerEverCaptured = pointerEverCaptured || captured;
    bool timeRuns = world().time().timeScale() > 0;
    bool lookHeld = !timeRuns || (pointerEverCaptured && !captured);
    if (!timeRuns) lookSpeedStale = true;
    if (timeRuns && lookSpeedStale) {
        ApplyLookSpeedSetting(); // the settings may have changed meanwhile
        lookSpeedStale = false;
    }
    // After a pause under DesktopControls, which captures the mouse in LateUpdate, the first
    // running frame still has a free pointer and look is held. The next frame is captured but
    // skipped through lookWasHeld, and the one after that turns the view.
    if (!lookHeld && !lookWasHeld) Look();
    lookWasHeld = lookHeld;
    if (crosshair) ShowCrosshair(timeRuns);
    Zoom(dt);
    Sprint(dt);

    // isGrounded is still the previous frame's result here, as CheckGround runs further down.
    if (enableJump && input.GetKeyDown(jumpKey) && isGrounded) Jump();

    if (enableCrouch) {
        if (!holdToCrouch) {
            if (input.GetKeyDown(crouchKey)) Crouch();
        } else {
            // Press crouches, release stands. Each only flips a body that is not already in the
            // wanted state: sprinting stands the body up while the key is held, and flipping again
            // on the release would divide the walk speed a second time (5, 10, 20, ...).
            if (input.GetKeyDown(crouchKey) && !isCrouched) Crouch();
            if (input.GetKeyUp(crouchKey) && isCrouched) Crouch();
        }
    }

    CheckGround();
    if (enableHeadBob) HeadBob();
}

void FirstPersonController::Look() {
    if (!cameraCanMove) return;
    engine::Camera* cam = Cam();
    if (!cam) return;
    engine::Input& input = world().input();
    float sensitivity = mouseSensitivity * lookSpeed;
    // Yaw starts from the body's current angle, so a turn made by other code is kept, while pitch
    // lives in the field and overrides whatever angle the camera was given. Inverted, with
    // sensitivity 2 and an axis value of 1.5, a pitch of 49 becomes 52 and is held to the default
    // limit of 50.
    yaw = transform().localEulerAngles().y + input.GetAxis("Mouse X") * sensitivity;
    float delta = input.GetAxis("Mouse Y") * sensitivity;
    pitch = invertCamera ? pitch + delta : pitch - delta;
    pitch = engine::Clamp(pitch, -maxLookAngle, maxLookAngle);
    transform().SetLocalEulerAngles({0, yaw, 0});
    cam->transform().SetLocalEulerAngles({pitch, 0, 0});
}

// The pitch field has to be cleared along with the camera, because the next Look writes the
// camera's angle from the field.
void FirstPersonController::ResetLook() {
    pitch = 0;
    yaw = transform().localEulerAngles().y;
    if (engine::Camera* cam = playerCamera.Get()) cam->transform().SetLocalEulerAngles({0, 0, 0});
}

void FirstPersonController::ApplyLookSpeedSetting() {
    const engine::SettingsStore& store = world().settings();
    // Set first, so an exit without a valid value leaves the neutral factor: a stored 25 is above
    // kMaxLookSpeed and gives 1. The value is checked on every call, but the warning is logged
    // only once.
    lookSpeed = 1;
    if (!store.HasKey(kLookSpeedKey)) return;
    float a = store.GetFloat(kLookSpeedKey, 1);
    // Two defaults coming back differently means the key holds another type.
    bool isFloat = a == store.GetFloat(kLookSpeedKey, 2);
    if (isFloat && std::isfinite(a) && a >= kMinLookSpeed && a <= kMaxLookSpeed) {
        lookSpeed = a;
        return;
    }
    if (!warnedLookSpeed_) {
        warnedLookSpeed_ = true;
        world().log().Warning("Stored look speed '" + std::string(kLookSpeedKey) + "' is " +
                              (isFloat ? "out of range (" + std::to_string(a) + ")" : std::string("not a number")) +
                              "; using 1.");
    }
}

void FirstPersonController::ShowCrosshair(bool shown) {
    if (engine::UiImage* image = crosshairObject.Get())
        if (image->gameObject().activeSelf() != shown) image->gameObject().SetActive(shown);
}

// Zoom key presses are ignored during a sprint and Sprint clears isZoomed, so afterwards the key
// has to be pressed again, even if it was held throughout. The blend back to fov also waits until
// no sprint runs, or it would pull against the one in Sprint.
void FirstPersonController::Zoom(float dt) {
    if (!enableZoom) return;
    engine::Input& input = world().input();
    if (!holdToZoom) {
        if (input.GetKeyDown(zoomKey) && !isSprinting) isZoomed = !isZoomed;
    } else if (!isSprinting) {
        if (input.GetKeyDown(zoomKey)) isZoomed = true;
        else if (input.GetKeyUp(zoomKey)) isZoomed = false;
    }
    if (isZoomed) BlendFov(zoomFOV, zoomStepTime, dt);
    else if (!isSprinting) BlendFov(fov, zoomStepTime, dt);
}

// The reserve is counted in seconds: a limited sprint spends one per second, and not sprinting
// refills it at the same rate. With a duration of 5 and a cooldown of 0.5, five seconds of
// sprinting empty it. Move then refuses to sprint until the cooldown has run out, by which time
// about half a second is back in reserve.
void FirstPersonController::Sprint(float dt) {
    if (!enableSprint) return;
    if (isSprinting) {
        isZoomed = false;
        BlendFov(sprintFOV, sprintFOVStepTime, dt);
        if (!unlimitedSprint) {
            sprintRemaining -= dt;
            if (sprintRemaining <= 0) {
                // Clearing isSprinting alone would not be enough: the refill lifts the reserve
                // above zero in the next frame, and Move would start again at once if the cooldown
                // did not stop it.
                isSprinting = false;
                isSprintCooldown = true;
            }
        }
    } else {
        // An unlimited sprint gets no reserve in Awake, yet Move still asks for one above zero, so
        // this refill is what lets it begin. The std::max keeps the upper bound from falling below
        // the lower one, which std::clamp does not allow.
        sprintRemaining = std::clamp(sprintRemaining + dt, 0.0f, std::max(0.0f, sprintDuration));
    }

    if (isSprintCooldown) {
        sprintCooldown -= dt;
        if (sprintCooldown <= 0) isSprintCooldown = false;
    } else {
        // Puts back the full length that the countdown used up, ready for the next cooldown. A
        // value written to sprintCooldown from outside is overwritten here, so sprintCooldownReset
        // is what sets the length while the game runs.
        sprintCooldown = sprintCooldownReset;
    }

    if (useSprintBar && !unlimitedSprint) {
        if (engine::UiImage* bar = sprintBar.Get()) {
            // A zero-length reserve has nothing to show rather than a division by zero.
            float percent = sprintDuration > 0 ? sprintRemaining / sprintDuration : 0.0f;
            if (auto* rt = bar->GetComponent<engine::RectTransform>()) rt->scale = {percent, 1};
            else bar->transform().SetLocalScale({percent, 1, 1});
        }
    }
}

void FirstPersonController::FixedUpdate() {
    if (!playerCanMove) return;
    Move(world().time().deltaTime());
}

void FirstPersonController::Move(float dt) {
    engine::Input& input = world().input();
    float h = input.GetAxis("Horizontal");
    float v = input.GetAxis("Vertical");
    isWalking = h != 0 || (v != 0 && isGrounded);

    engine::Rigidbody* body = rb.Get();
    if (!body) WarnOnce(warnedBody_, "no Rigidbody on the player body; movement is skipped");

    // Gives the velocity change still missing to reach the wanted speed, so the push fades as the
    // body gets there. A target of 7 against a current -6 on one axis asks for 13 and is held to
    // the default limit of 10. The vertical part is zeroed to leave falling and jumping alone.
    auto change = [&](float speed) {
        Vec3 target = transform().TransformDirection({h, 0, v}) * speed;
        Vec3 current = body ? body->velocity : Vec3{};
        Vec3 c = target - current;
        c.x = engine::Clamp(c.x, -maxVelocityChange, maxVelocityChange);
        c.z = engine::Clamp(c.z, -maxVelocityChange, maxVelocityChange);
        c.y = 0;
        return c;
    };

    if (enableSprint && input.GetKey(sprintKey) && sprintRemaining > 0 && !isSprintCooldown) {
        Vec3 c = change(sprintSpeed);
        // At full sprint speed the missing change drops below the threshold, so moving turns false
        // although the player is still running. Neither branch below applies then and isSprinting
        // keeps its value; within this block only letting go of both axes clears it.
        bool moving = (h != 0 || v != 0) && (std::abs(c.x) > kSprintMinChange || std::abs(c.z) > kSprintMinChange);
        if (moving) {
            isSprinting = true;
            if (isCrouched) Crouch();
            if (hideBarWhenFull && !unlimitedSprint) {
                if (engine::CanvasGroup* cg = sprintBarCG.Get()) SetBarAlpha(cg->alpha + kBarFadeInPerSecond * dt);
            }
        } else if (h == 0 && v == 0) {
            // Stopped with the key still held: standing still is not sprinting.
            isSprinting = false;
        }
        if (body) body->AddForce(c, engine::ForceMode::VelocityChange);
    } else {
        isSprinting = false;
        Vec3 c = change(walkSpeed);
        if (body) body->AddForce(c, engine::ForceMode::VelocityChange);
    }
}

void FirstPersonController::Jump() {
    if (isGrounded) {
        if (engine::Rigidbody* body = rb.Get()) body->AddForce({0, jumpPower, 0}, engine::ForceMode::Impulse);
        else WarnOnce(warnedBody_, "no Rigidbody on the player body; movement is skipped");
        isGrounded = false;
    }
    // In hold mode releasing the key stands the body up instead, so a jump leaves it crouched.
    if (isCrouched && !holdToCrouch) Crouch();
}

// Flips between the two states, and each flip changes walkSpeed, so a caller that wants one
// particular state must check isCrouched first.
void FirstPersonController::Crouch() {
    // Dividing by a zero (or broken) reduction would make the walk speed infinite; standing up
    // then restores the speed the body had before it crouched.
    bool canDivide = speedReduction != 0 && std::isfinite(speedReduction);
    if (isCrouched) {
        transform().SetLocalScale(originalScale);
        if (canDivide) {
            walkSpeed /= speedReduction;
        } else {
            WarnOnce(warnedSpeedReduction_,
                     "speedReduction is 0; standing up restores the walk speed from before crouching");
            walkSpeed = walkSpeedBeforeCrouch;
        }
        isCrouched = false;
    } else {
        transform().SetLocalScale({originalScale.x, crouchHeight, originalScale.z});
        // Must be saved before the multiplication. With a reduction of 0.5, a speed of 5 becomes
        // 2.5 and standing up divides it back to 5; with 0 it becomes 0, and this copy is the only
        // way back.
        walkSpeedBeforeCrouch = walkSpeed;
        walkSpeed *= speedReduction;
        isCrouched = true;
    }
}

void FirstPersonController::CheckGround() {
    // The ray starts half the local y scale below the position, so its reach follows the crouch.
    // At scale 1 it runs from 0.5 to 1.25 below; crouched at 0.75, from 0.375 to 1.125.
    Vec3 origin = transform().position() - Vec3{0, transform().localScale().y * 0.5f, 0};
    Vec3 down = transform().TransformDirection({0, -1, 0});
    // No physics scene means no collider to stand on.
    auto* physics = world().GetSubsystem<engine::PhysicsWorld>();
    isGrounded = physics && physics->Raycast(origin, down, kGroundProbeLength).has_value();
}

void FirstPersonController::HeadBob() {
    engine::Transform* j = Joint();
    if (!j) return;
    float dt = world().time().deltaTime();
    if (isWalking) {
        // With the default values the rate is 10 walking, 10 + 7 = 17 sprinting and 10 * 0.5 = 5
        // crouched. At 10, one full swing takes about 0.63 seconds.
        float rate = bobSpeed;
        if (isSprinting) rate = bobSpeed + sprintSpeed;
        else if (isCrouched) rate = bobSpeed * speedReduction;
        timer += dt * rate;
        float s = std::sin(timer);
        // The offset is added to the saved rest position, not to the current one, so the swing
        // cannot drift. With the default amounts, a sine of 1 puts the joint 0.15 along x and 0.05
        // along y from rest.
        j->SetLocalPosition(jointOriginalPos + Vec3{s * bobAmount.x, s * bobAmount.y, s * bobAmount.z});
    } else {
        // Starts the next walk at a sine near 0, close to the rest position the joint is blending
        // back to, so the bob does not set in with a jolt after a longer stop.
        timer = 0;
        Vec3 p = j->localPosition();
        j->SetLocalPosition({Blend(p.x, jointOriginalPos.x, bobSpeed, dt), Blend(p.y, jointOriginalPos.y, bobSpeed, dt),
                             Blend(p.z, jointOriginalPos.z, bobSpeed, dt)});
    }
}

} // namespace zorvik
