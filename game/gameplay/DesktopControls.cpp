/*
 * Turns key and mouse presses into calls on the GameManager, the player's PlayerDetection and a
 * gun component. Update handles the pause key first, lets go of the trigger and stops if time
 * stands still, and only then reads the torch, action and fire keys. The gun is found by type name
 * and driven through reflected operations, with firingGun remembering which one still needs its
 * release. LateUpdate sets the mouse capture from the state the updates left behind, and OnDisable
 * gives back both trigger and mouse.
 */
#include "game/gameplay/DesktopControls.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/PlayerRootMarker.h"
#include "game/interaction/BedHideArea.h"
#include "game/interaction/PlayerDetection.h"
#include "game/objectives/TaskManager.h"

#include <string>

namespace zorvik {

namespace {

bool TimeRuns(const engine::World& world) { return world.time().timeScale() > 0; }

// Calls a reflected operation without arguments; false when the type has none by that name.
bool CallOperation(engine::Component& component, std::string_view operation) {
    // Also false when the operation takes an argument, since none is passed, or when the call
    // itself reports failure. The error text is dropped, so a caller that wants a message writes
    // its own.
    const engine::TypeInfo* info = component.GetTypeInfo();
    const engine::OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
    if (!op || !op->argTypeName.empty()) return false;
    std::string error;
    return op->call(info->fromComponent(&component), nullptr, error);
}

engine::Component* FindByType(const engine::GameObject& root, std::string_view typeName) {
    for (engine::Component* c : root.GetComponentsInChildren<engine::Component>()) {
        if (!c->isActiveAndEnabled()) continue;
        const engine::TypeInfo* info = c->GetTypeInfo();
        if (info && info->name == typeName) return c;
    }
    return nullptr;
}

} // namespace

void DesktopControls::Reflect(engine::TypeBuilder<DesktopControls>& t) {
    t.Field("pauseKey", &DesktopControls::pauseKey)
        .Field("interactKey", &DesktopControls::interactKey)
        .Field("throwKey", &DesktopControls::throwKey)
        .Field("putKey", &DesktopControls::putKey)
        .Field("hideKey", &DesktopControls::hideKey)
        .Field("torchKey", &DesktopControls::torchKey)
        .Field("fireKey", &DesktopControls::fireKey)
        .Field("playerDetection", &DesktopControls::playerDetection)
        .Property("isFiring", &DesktopControls::IsFiring);
}

void DesktopControls::Update() {
    GameManager* manager = GameManager::instance.Get();
    if (!manager) {
        ReleaseFire();
        return;
    }
    engine::Input& input = world().input();

    if (input.GetKeyDown(pauseKey)) {
        if (IsPaused(*manager)) {
            manager->Resume();
            pausedHere = false;
        } else if (TimeRuns(world())) {
            // Over a fail, complete or ad panel time already stands still, and pausing would hide
            // the panel the player has to answer; Esc waits for play instead.
            manager->Pause();
            pausedHere = true;
        }
    }
    if (!TimeRuns(world())) {
        ReleaseFire(); // no shots pile up behind a panel
        return;
    }
    // Time is running, so a pause of ours is over even if other code ended it. In a scene without
    // a pause panel, a stale flag would make IsPaused take a later fail panel for our pause.
    pausedHere = false;

    if (input.GetKeyDown(torchKey)) ToggleTorch(*manager);
    if (PlayerDetection* detection = Detection(*manager)) {
        if (input.GetKeyDown(interactKey)) Interact(*detection);
        if (input.GetKeyDown(throwKey)) detection->ThrowItem();
        if (input.GetKeyDown(putKey)) detection->PutItem();
        if (input.GetKeyDown(hideKey)) ToggleHide(*detection);
    }

    // Release comes before press, so a gun switched off while firing still gets its release and
    // the press below finds firingGun empty. While firingGun is set no second press goes out.
    if (firingGun && (!input.GetKey(fireKey) || !firingGun->isActiveAndEnabled())) ReleaseFire();
    if (input.GetKeyDown(fireKey) && !firingGun)
        if (engine::Component* gun = FindGun(*manager, Detection(*manager))) PressFire(*gun);
}

void DesktopControls::LateUpdate() {
    // After everyone's Update, so a panel that stopped time this frame frees the mouse at once.
    if (!GameManager::instance) {
        if (cursorLocked) SetCursor(false);
        return;
    }
    // The task chain's success panel leaves time running but wants its Next button pressed.
    const TaskManager* tasks = TaskManager::Instance.Get();
    const engine::GameObject* taskPanel = tasks ? tasks->successPanel.Get() : nullptr;
    SetCursor(TimeRuns(world()) && !(taskPanel && taskPanel->activeInHierarchy()));
}

void DesktopControls::OnDisable() {
    ReleaseFire();
    // A menu scene after this one must get its pointer back.
    if (cursorLocked) SetCursor(false);
}

// With a pause panel, its own active flag decides, whoever opened it. Without one, stopped time
// could also mean a fail or ad panel, so pausedHere must say the stop was ours.
bool DesktopControls::IsPaused(const GameManager& manager) const {
    if (const engine::GameObject* panel = manager.PausePanel.Get()) return panel->activeSelf();
    return pausedHere && !TimeRuns(world());
}

// Looks the scanner up once and keeps it: a reference already set wins, then the one named by the
// PlayerRootMarker, then a search of the player's tree. The active check runs on every call, so a
// cached scanner gives null while it is off and works again later without a new search.
PlayerDetection* DesktopControls::Detection(const GameManager& manager) {
    if (!playerDetection) {
        engine::Transform* player = manager.PlayerTransform();
        if (!player) return nullptr;
        engine::GameObject& root = player->gameObject();
        if (auto* marker = root.GetComponent<PlayerRootMarker>(); marker && marker->playerDetection)
            playerDetection = marker->playerDetection;
        else playerDetection = root.GetComponentInChildren<PlayerDetection>(true);
    }
    // A player taken out of play (the catch cutscene hides it) takes no action keys.
    PlayerDetection* detection = playerDetection.Get();
    return detection && detection->isActiveAndEnabled() ? detection : nullptr;
}

engine::Component* DesktopControls::FindGun(const GameManager& manager, const PlayerDetection* detection) const {
    if (const engine::Transform* player = manager.PlayerTransform())
        if (engine::Component* gun = FindByType(player->gameObject(), kGunType)) return gun;
    if (detection) return FindByType(detection->gameObject(), kGunType);
    return nullptr;
}

void DesktopControls::Interact(PlayerDetection& detection) {
    if (detection.CanPick() && detection.DetectedItem()) detection.PickItem();
    else if (detection.DetectedDoor()) detection.InteractDoor();
}

void DesktopControls::ToggleHide(PlayerDetection& detection) {
    BedHideArea* bed = BedHideArea::CurrentActiveArea();
    // Coming out first: whichever hides the player now.
    if (bed && bed->IsPlayerHidden()) bed->UnhidePlayer();
    else if (detection.IsHidden()) detection.UnhideFromSpot();
    else if (bed && bed->IsPlayerInside()) bed->HidePlayer();
    else if (detection.NearbyHideSpot()) detection.HideInSpot();
}

void DesktopControls::ToggleTorch(GameManager& manager) {
    const engine::GameObject* torch = manager.FlashLight.Get();
    if (torch && torch->activeSelf()) manager.FlashOff();
    else manager.FlashOn();
}

// firingGun is set only after the press went through, so a gun that refused it is never sent an
// unmatched release.
void DesktopControls::PressFire(engine::Component& gun) {
    if (!CallOperation(gun, "OnShootButtonDown")) {
        world().log().Warning("DesktopControls: '" + gun.name() + "' has no OnShootButtonDown operation; not firing");
        return;
    }
    firingGun = &gun;
}

// Does nothing when no gun is held, so Update can call it on every stopped frame. The reference is
// cleared before the call, so a handler that leads back here does not send the release twice.
void DesktopControls::ReleaseFire() {
    engine::Component* gun = firingGun.Get();
    firingGun.Reset();
    if (gun) CallOperation(*gun, "OnShootButtonUp");
}

// Compares with the mode the input reports, not with cursorLocked, so a capture lost to other code
// is taken back at the next LateUpdate while play runs.
void DesktopControls::SetCursor(bool captured) {
    engine::Input& input = world().input();
    engine::CursorLockMode wanted = captured ? engine::CursorLockMode::Locked : engine::CursorLockMode::None;
    if (input.cursorLockMode() != wanted) input.SetCursorLockMode(wanted);
    cursorLocked = captured;
}

} // namespace zorvik
