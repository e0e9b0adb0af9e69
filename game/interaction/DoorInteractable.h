#pragma once
// An animated door the player opens and closes through the door button and the enemy opens when
// it runs into it. While closed it blocks the player (a solid collider) and the enemy's paths (a
// navigation obstacle); a door may be locked behind the key or the remote, and an escape door
// ends the level as escaped when it opens.
#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/Collider.h"
#include "engine/tasks/Sequence.h"

#include <string>

namespace zorvik {

class PlayerDetection;

class DoorInteractable : public engine::Component {
public:
    // Timing length of a clip the door's clip player does not have.
    static constexpr float kFallbackClipLength = 0.2f;
    // How far into the opening the door stops blocking (sooner if the clip is shorter).
    static constexpr float kOpenBlockingDelay = 0.15f;

    // Plays the door clips by name; found on the door or its children when unset.
    engine::Ref<engine::Animation> doorAnimation;
    std::string openClipName = "DoorOpen";
    // Empty: the door never closes.
    std::string closeClipName;
    std::string lockedClipName;

    bool openOnlyDoor = false;
    bool isOpen = false;
    bool isLocked = false;
    bool requiresKey = false;
    bool requiresRemote = false;
    bool isEscapeDoor = false;
    // How the interface names the door ("the front door"); its object's name when empty.
    std::string displayName;

    // Blocks the player while closed; the first non-trigger collider on the door or its children.
    engine::Ref<engine::Collider> solidDoorCollider;
    // Blocks the enemy's paths while enabled.
    engine::Ref<engine::NavMeshObstacle> navMeshObstacle;
    // The door switches its collider and obstacle itself.
    bool autoControlBlocking = true;

    engine::Ref<engine::AudioSource> audioSource;
    // Content paths of one-shot sounds; empty plays nothing.
    std::string openSound;
    std::string closeSound;
    std::string lockedSound;

    // Player use from the door button; the argument is not used.
    void Interact(PlayerDetection* playerDetection);
    // The enemy's use: opens only a closed, unlocked, idle door.
    void OpenByHexmora();

    void OpenDoor();
    void CloseDoor();
    void PlayLockedFeedback();

    void DisableBlockingForOpen();
    void EnableBlockingForClose();
    void ApplyBlockingStateInstant();

    void StartClip(const std::string& clipName);
    bool HasClip(const std::string& clipName) const;
    float GetClipLengthSafe(const std::string& clipName) const;
    void PlayClip(const std::string& clip);

    // A door clip is running.
    bool IsAnimating() const { return isPlaying; }
    // Whether the doorway is shut to someone walking through it: closed, closing, or opening but
    // not yet swung far enough to let through.
    bool BlocksWay() const;

    static void Reflect(engine::TypeBuilder<DoorInteractable>& t);

protected:
    void Awake() override;
    void Update() override;

private:
    // Scene bindings and buttons call Interact without a scanner.
    void InteractFromScene() { Interact(nullptr); }
    void SetBlocking(bool blocking);
    void FindMissingReferences();

    bool isPlaying = false;
    // Game time at which the running clip ends.
    double animationEndTime = 0;
    engine::SequenceHandle pendingOpenBlocking;
};

} // namespace zorvik
