#pragma once
// The final exit: standing in its volume shows the open-door button; pressing it removes the door,
// shows a figure of the player riding the lift with the main camera following it from behind, then
// shows the success panel and pauses the game. The panel's next button reloads the scene.
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/tasks/Sequence.h"

#include <string>

namespace zorvik {

class EndGameDoor : public engine::Component, public engine::PhysicsListener {
public:
    // Every reference is optional; a missing one skips its step.
    engine::Ref<engine::GameObject> doorObject;
    engine::Ref<engine::GameObject> openDoorButton; // its click is bound to OnOpenDoorClicked
    engine::Ref<engine::GameObject> successPanel;   // its next button is bound to OnNextClicked
    engine::Ref<engine::Animator> liftAnimator;
    std::string liftAnimationStateName = "reverse";
    engine::Ref<engine::GameObject> dummyPlayer;
    engine::Ref<engine::Transform> mainCamera;

    float cameraHeight = 1.6f;
    float cameraDistance = 2.5f;
    float cameraSmoothSpeed = 5;
    float lookAtHeight = 1.2f;
    float liftStartDelay = 0.3f;
    float successDelay = 3;

    // Starts the end sequence, only while the player stands at the door and only once.
    void OnOpenDoorClicked();
    // Resumes normal time and loads the current scene again.
    void OnNextClicked();

    bool PlayerNear() const { return playerNear; }
    bool SequenceStarted() const { return sequenceStarted; }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<EndGameDoor>& t);

protected:
    void Start() override;

private:
    engine::Sequence EndSequence();
    engine::Sequence FollowCamera();
    // One frame of the follow: closes in on the spot behind and above the figure, then looks at it.
    void StepCamera(engine::Transform& camera, const engine::Transform& figure, float deltaTime) const;
    // Whether the collider belongs to the player (its scanner is on it or above it).
    static bool IsPlayer(const engine::Collider& other);

    bool playerNear = false;
    bool sequenceStarted = false; // never cleared: the exit runs once per scene load
};

} // namespace zorvik
