/*
 * Takes a door from player or enemy use through to its clip, sound and blocking. Interact settles
 * the lock and picks a direction, OpenByHexmora only opens, and the work is done by OpenDoor and
 * CloseDoor, which check no lock. Those set isOpen at once and start a clip, whose end Update
 * finds by comparing game time with animationEndTime rather than by asking the animation. The
 * collider and the navigation obstacle switch together through SetBlocking: straight away on
 * closing, after a short delayed sequence on opening, and once more from isOpen when the clip
 * ends.
 */
#include "game/interaction/DoorInteractable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayGuide.h"

#include <algorithm>

namespace zorvik {

namespace {

// Started on the door itself, so it ends with the component and the raw pointer is not used
// afterwards; CloseDoor stops it when the door shuts first.
engine::Sequence DisableBlockingAfter(DoorInteractable* door, double delay) {
    co_await engine::WaitSeconds(delay);
    door->DisableBlockingForOpen();
}

} // namespace

void DoorInteractable::Reflect(engine::TypeBuilder<DoorInteractable>& t) {
    t.Field("doorAnimation", &DoorInteractable::doorAnimation)
        .Field("openClipName", &DoorInteractable::openClipName)
        .Field("closeClipName", &DoorInteractable::closeClipName)
        .Field("lockedClipName", &DoorInteractable::lockedClipName)
        .Field("openOnlyDoor", &DoorInteractable::openOnlyDoor)
        .Field("isOpen", &DoorInteractable::isOpen)
        .Field("isLocked", &DoorInteractable::isLocked)
        .Field("requiresKey", &DoorInteractable::requiresKey)
        .Field("requiresRemote", &DoorInteractable::requiresRemote)
        .Field("isEscapeDoor", &DoorInteractable::isEscapeDoor)
        .Field("displayName", &DoorInteractable::displayName)
        .Field("solidDoorCollider", &DoorInteractable::solidDoorCollider)
        .Field("navMeshObstacle", &DoorInteractable::navMeshObstacle)
        .Field("autoControlBlocking", &DoorInteractable::autoControlBlocking)
        .Field("audioSource", &DoorInteractable::audioSource)
        .Field("openSound", &DoorInteractable::openSound)
        .Field("closeSound", &DoorInteractable::closeSound)
        .Field("lockedSound", &DoorInteractable::lockedSound)
        .Operation("Interact", &DoorInteractable::InteractFromScene)
        .Operation("OpenByHexmora", &DoorInteractable::OpenByHexmora)
        .Operation("OpenDoor", &DoorInteractable::OpenDoor)
        .Operation("CloseDoor", &DoorInteractable::CloseDoor)
        .Operation("PlayLockedFeedback", &DoorInteractable::PlayLockedFeedback)
        .Operation("DisableBlockingForOpen", &DoorInteractable::DisableBlockingForOpen)
        .Operation("EnableBlockingForClose", &DoorInteractable::EnableBlockingForClose)
        .Operation("ApplyBlockingStateInstant", &DoorInteractable::ApplyBlockingStateInstant)
        .Operation("StartClip", &DoorInteractable::StartClip)
        .Operation("PlayClip", &DoorInteractable::PlayClip);
}

void DoorInteractable::Awake() {
    FindMissingReferences();
    if (!doorAnimation)
        world().log().Warning("DoorInteractable on '" + name() + "': no clip player; the door will not move");
    // Brings the collider and obstacle in line with the isOpen set in the scene; it has to follow
    // the search above, which may be what finds them.
    ApplyBlockingStateInstant();
}

void DoorInteractable::FindMissingReferences() {
    // Door parts often sit on a hidden child (a leaf toggled by the art), so inactive ones count.
    const engine::GameObject& self = gameObject();
    if (!doorAnimation) doorAnimation.Reset(self.GetComponentInChildren<engine::Animation>(true));
    if (!audioSource) audioSource.Reset(self.GetComponentInChildren<engine::AudioSource>(true));
    if (!navMeshObstacle) navMeshObstacle.Reset(self.GetComponentInChildren<engine::NavMeshObstacle>(true));
    if (!solidDoorCollider) {
        for (engine::Collider* collider : self.GetComponentsInChildren<engine::Collider>(true)) {
            if (!collider->isTrigger) {
                solidDoorCollider.Reset(collider);
                break;
            }
        }
    }
}

void DoorInteractable::Update() {
    if (isPlaying && world().time().time() >= animationEndTime) {
        isPlaying = false;
        ApplyBlockingStateInstant();
    }
}

void DoorInteractable::Interact(PlayerDetection* /*playerDetection*/) {
    if (!doorAnimation || isPlaying) return;

    if (isLocked) {
        GameManager* gameManager = GameManager::instance.Get();
        if (!gameManager) {
            PlayLockedFeedback();
            return;
        }
        // Either item is enough when both are asked for: with requiresKey and requiresRemote set
        // and only hasRemote true, access is true. A locked door that asks for neither skips the
        // refusal below and unlocks on first use.
        const bool access = (requiresKey && gameManager->hasKey) || (requiresRemote && gameManager->hasRemote);
        if ((requiresKey || requiresRemote) && !access) {
            PlayLockedFeedback();
            // The rattle alone does not say what would open it.
            if (PlayGuide* guide = PlayGuide::instance.Get()) guide->ShowToast(PlayGuide::LockedMessage(*this));
            return;
        }
        // The key or remote stays with the player: it may open more doors.
        isLocked = false;
    }

    if (openOnlyDoor) {
        if (!isOpen) OpenDoor();
        return;
    }
    if (isOpen) CloseDoor();
    else OpenDoor();
}

void DoorInteractable::OpenByHexmora() {
    // The lock is checked here because OpenDoor ignores it, and this path never clears it.
    if (!doorAnimation || isPlaying || isLocked || isOpen) return;
    OpenDoor();
}

void DoorInteractable::OpenDoor() {
    if (!doorAnimation) return;
    isOpen = true;
    StartClip(openClipName);
    PlayClip(openSound);

    if (autoControlBlocking) {
        // The door keeps blocking for the first moment of the swing, so nothing slips through a crack.
        StopSequence(pendingOpenBlocking);
        // A clip of 0.1 s gives 0.1 and one of 1 s gives 0.15; a missing clip counts as
        // kFallbackClipLength, 0.2, and so also gives 0.15.
        const double delay = std::min(kOpenBlockingDelay, GetClipLengthSafe(openClipName));
        // An inactive object gets no sequence, so its blocking is switched at once.
        if (gameObject().activeInHierarchy()) pendingOpenBlocking = StartSequence(DisableBlockingAfter(this, delay));
        else DisableBlockingForOpen();
    }

    if (isEscapeDoor) {
        // Reported as soon as the opening starts, not when the clip ends.
        if (GameManager* gameManager = GameManager::instance.Get()) gameManager->PlayerEscaped();
    }
}

void DoorInteractable::CloseDoor() {
    if (!doorAnimation || closeClipName.empty()) return;
    // A close right after an open (possible when the open clip is missing) must not be undone by the
    // opening's pending switch, or the closed door would stop blocking.
    StopSequence(pendingOpenBlocking);
    // Blocking returns at the start of the swing, not at its end; BlocksWay likewise counts a
    // closing door as shut.
    if (autoControlBlocking) SetBlocking(true);
    isOpen = false;
    StartClip(closeClipName);
    PlayClip(closeSound);
}

void DoorInteractable::PlayLockedFeedback() {
    // StartClip clears isPlaying when the clip is missing, which would cut short the timing of a
    // clip still running; the check avoids that.
    if (!lockedClipName.empty() && HasClip(lockedClipName)) StartClip(lockedClipName);
    PlayClip(lockedSound);
}

void DoorInteractable::DisableBlockingForOpen() {
    if (autoControlBlocking) SetBlocking(false);
}

void DoorInteractable::EnableBlockingForClose() {
    if (autoControlBlocking) SetBlocking(true);
}

void DoorInteractable::ApplyBlockingStateInstant() {
    if (autoControlBlocking) SetBlocking(!isOpen);
}

void DoorInteractable::SetBlocking(bool blocking) {
    if (engine::Collider* collider = solidDoorCollider.Get()) collider->SetEnabled(blocking);
    if (engine::NavMeshObstacle* obstacle = navMeshObstacle.Get()) obstacle->SetEnabled(blocking);
}

void DoorInteractable::StartClip(const std::string& clipName) {
    if (!HasClip(clipName)) {
        // With no clip the door is idle at once: the caller's change of isOpen stands and Interact
        // works again immediately.
        isPlaying = false;
        return;
    }
    engine::Animation* animation = doorAnimation.Get();
    animation->Stop();
    animation->Play(clipName);
    isPlaying = true;
    // Started at 10 s, a clip of 1.5 s ends at 11.5; until then Interact and OpenByHexmora do
    // nothing.
    animationEndTime = world().time().time() + GetClipLengthSafe(clipName);
}

bool DoorInteractable::HasClip(const std::string& clipName) const {
    const engine::Animation* animation = doorAnimation.Get();
    return animation && !clipName.empty() && animation->HasClip(clipName);
}

float DoorInteractable::GetClipLengthSafe(const std::string& clipName) const {
    return HasClip(clipName) ? doorAnimation->GetClipLength(clipName) : kFallbackClipLength;
}

void DoorInteractable::PlayClip(const std::string& clip) {
    engine::AudioSource* source = audioSource.Get();
    if (source && !clip.empty()) source->PlayOneShot(clip);
}

bool DoorInteractable::BlocksWay() const {
    if (!isOpen) return true;
    if (!isPlaying) return false;
    const engine::Collider* leaf = solidDoorCollider.Get();
    // While the door opens, the collider itself tells whether the delayed switch has happened. A
    // door that does not control its blocking, or has no solid collider, counts as passable from
    // the start of the opening.
    return autoControlBlocking && leaf && leaf->enabled();
}

} // namespace zorvik
