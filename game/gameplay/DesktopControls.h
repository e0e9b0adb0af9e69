#pragma once
// Keyboard and mouse play, placed once in a play scene: the mouse is captured while the game runs
// and freed while time stands still (pause, fail, complete and ad panels) or the task chain's
// success panel is up, so their buttons can be clicked; Esc pauses and resumes; keys stand in for the on-screen action
// buttons a captured mouse cannot click; the left button fires the player's laser gun while held.
//
// Gamepads need no bindings of their own: the input layer turns X into E (pick or door), the
// right shoulder into Q (throw), the right stick's click into R (put), Y into H (hide or come
// out), Back into F (torch), Start into Escape (pause) and the right trigger into the left mouse
// button (fire).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/input/KeyCode.h"

#include <string_view>

namespace zorvik {

class GameManager;
class PlayerDetection;

class DesktopControls : public engine::Component {
public:
    // The component type the fire button drives, reached through its reflected operations.
    static constexpr std::string_view kGunType = "LaserGun";

    engine::KeyCode pauseKey = engine::KeyCode::Escape;
    engine::KeyCode interactKey = engine::KeyCode::E; // pick the aimed item, else use the aimed door
    engine::KeyCode throwKey = engine::KeyCode::Q;
    engine::KeyCode putKey = engine::KeyCode::R;  // onto the rack the player stands at
    engine::KeyCode hideKey = engine::KeyCode::H; // hide or come out: hiding spot or bed
    engine::KeyCode torchKey = engine::KeyCode::F;
    engine::KeyCode fireKey = engine::KeyCode::Mouse0;
    // The scanner the action keys drive; taken from the GameManager's player when unset.
    engine::Ref<PlayerDetection> playerDetection;

    // Whether a gun was sent the press and not yet the release.
    bool IsFiring() const { return static_cast<bool>(firingGun); }

    static void Reflect(engine::TypeBuilder<DesktopControls>& t);

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    bool IsPaused(const GameManager& manager) const;
    PlayerDetection* Detection(const GameManager& manager);
    engine::Component* FindGun(const GameManager& manager, const PlayerDetection* detection) const;
    void Interact(PlayerDetection& detection);
    void ToggleHide(PlayerDetection& detection);
    void ToggleTorch(GameManager& manager);
    void PressFire(engine::Component& gun);
    void ReleaseFire();
    void SetCursor(bool captured);

    engine::Ref<engine::Component> firingGun;
    bool pausedHere = false;   // the last pause was ours (for scenes without a pause panel)
    bool cursorLocked = false; // we captured the mouse, so it is ours to free
};

} // namespace zorvik
