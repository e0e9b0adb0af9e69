#include "game/objectives/EndGameDoor.h"

#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

namespace {
void SetShown(engine::GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
} // namespace

void EndGameDoor::Reflect(engine::TypeBuilder<EndGameDoor>& t) {
    t.Field("doorObject", &EndGameDoor::doorObject)
        .Field("openDoorButton", &EndGameDoor::openDoorButton)
        .Field("successPanel", &EndGameDoor::successPanel)
        .Field("liftAnimator", &EndGameDoor::liftAnimator)
        .Field("liftAnimationStateName", &EndGameDoor::liftAnimationStateName)
        .Field("dummyPlayer", &EndGameDoor::dummyPlayer)
        .Field("mainCamera", &EndGameDoor::mainCamera)
        .Field("cameraHeight", &EndGameDoor::cameraHeight)
        .Field("cameraDistance", &EndGameDoor::cameraDistance)
        .Field("cameraSmoothSpeed", &EndGameDoor::cameraSmoothSpeed)
        .Field("lookAtHeight", &EndGameDoor::lookAtHeight)
        .Field("liftStartDelay", &EndGameDoor::liftStartDelay)
        .Field("successDelay", &EndGameDoor::successDelay)
        .Property("playerNear", &EndGameDoor::PlayerNear)
        .Property("sequenceStarted", &EndGameDoor::SequenceStarted)
        .Operation("OnOpenDoorClicked", &EndGameDoor::OnOpenDoorClicked)
        .Operation("OnNextClicked", &EndGameDoor::OnNextClicked);
}

// Sets the scene to its state before the ending, whatever was left visible in it. The animator is
// disabled so that the lift doesn't move before the sequence.
void EndGameDoor::Start() {
    SetShown(openDoorButton.Get(), false);
    SetShown(successPanel.Get(), false);
    SetShown(dummyPlayer.Get(), false);
    if (engine::Animator* lift = liftAnimator.Get()) lift->SetEnabled(false);
    SetShown(doorObject.Get(), true);
}

// A marker counts only if its reference to the scanner is set.
bool EndGameDoor::IsPlayer(const engine::Collider& other) {
    const engine::GameObject& object = other.gameObject();
    if (object.GetComponentInParent<PlayerDetection>()) return true;
    // The scanner may sit on the camera below the root; the root's marker points to it.
    const PlayerRootMarker* marker = object.GetComponentInParent<PlayerRootMarker>();
    return marker && marker->playerDetection;
}

void EndGameDoor::OnTriggerEnter(engine::Collider& other) {
    // Once the ending has begun, coming back into the trigger no longer brings up the button.
    if (sequenceStarted || !IsPlayer(other)) return;
    playerNear = true;
    SetShown(openDoorButton.Get(), true);
}

void EndGameDoor::OnTriggerExit(engine::Collider& other) {
    if (!IsPlayer(other)) return;
    playerNear = false;
    SetShown(openDoorButton.Get(), false);
}

void EndGameDoor::OnOpenDoorClicked() {
    // Guards against a click that arrives after the player has left or when the ending is already
    // running.
    if (!playerNear || sequenceStarted) return;
    StartSequence(EndSequence());
}

void EndGameDoor::OnNextClicked() {
    // Time first: the reloaded scene must not start paused.
    world().time().SetTimeScale(1);
    world().scenes().LoadScene(world().scenes().GetActiveScene().buildIndex);
}

engine::Sequence EndGameDoor::EndSequence() {
    sequenceStarted = true;
    SetShown(openDoorButton.Get(), false);
    SetShown(doorObject.Get(), false);
    co_await engine::WaitSeconds(liftStartDelay);

    SetShown(dummyPlayer.Get(), true);
    // Started as its own sequence so that the camera keeps moving while this one waits.
    if (mainCamera && dummyPlayer) StartSequence(FollowCamera());
    if (engine::Animator* lift = liftAnimator.Get()) {
        lift->SetEnabled(true);
        lift->Play(liftAnimationStateName, 0, 0);
        lift->speed = 1;
    }
    // Counted from the figure's appearance, not from the click: with a start delay of 1 and a
    // success delay of 5, the panel comes after about 6 seconds.
    co_await engine::WaitSeconds(successDelay);

    // Without a panel the game goes on running: there is nothing to leave a pause by.
    if (engine::GameObject* panel = successPanel.Get()) {
        panel->SetActive(true);
        world().time().SetTimeScale(0);
    }
}

engine::Sequence EndGameDoor::FollowCamera() {
    // Runs as long as the figure is shown; at time scale 0 the frame time is 0 and it holds still.
    while (dummyPlayer && dummyPlayer->activeInHierarchy() && mainCamera) {
        StepCamera(*mainCamera, dummyPlayer->transform(), world().time().deltaTime());
        co_await engine::WaitFrame{};
    }
}

void EndGameDoor::StepCamera(engine::Transform& camera, const engine::Transform& figure, float deltaTime) const {
    engine::Vec3 origin = figure.position();
    // For a figure at the origin facing (0, 0, 1), height 2 and distance 4 give (0, 2, -4): above
    // and behind it.
    engine::Vec3 target = origin + engine::Vec3::Up() * cameraHeight - figure.forward() * cameraDistance;
    // Covers a share of the remaining gap: speed 5 and a frame of 0.02 s give 0.1, a tenth of the
    // way. A frame of 0.5 s would give 2.5, which is clamped to 1 so the camera doesn't overshoot.
    camera.SetPosition(engine::Lerp(camera.position(), target, engine::Clamp01(cameraSmoothSpeed * deltaTime)));
    // Done after the move, since the viewing direction depends on where the camera now stands.
    camera.LookAt(origin + engine::Vec3::Up() * lookAtHeight);
}

} // namespace zorvik
