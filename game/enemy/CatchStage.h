#pragma once
// What the enemy shows when its catch ends, in place of a bare fail panel: it stages the catch
// cutscene where the cat was caught and plays it.
//
// The enemy's catch stops time right after showing its fail reference, and the cutscene's stages
// wait in game time, so chained directly the cutscene would stand at its first stage for good.
// The stage therefore lets one frame pass (the catch has stopped time by then), lets time run for
// the cutscene, and stops it again once the cutscene's fail panel is up, as after any catch.
// Hiding the stage (the enemy's day reset hides its fail reference) ends the cutscene, which puts
// the live enemy and the player back, and takes that fail panel down.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Sequence.h"

#include <vector>

namespace zorvik {

class CatchCutscene;

class CatchStage : public engine::Component {
public:
    engine::Ref<CatchCutscene> cutscene;
    // Optional: the camera that films the catch. It is placed above and behind the caught cat,
    // pulled in where a wall or ceiling is closer, looks at the enemy's head and shoulders for the
    // strike and turns down to the dead cat when it appears.
    engine::Ref<engine::Transform> stageCamera;
    float cameraBack = 1.4f;
    float cameraHeight = 1.25f;
    float lookHeight = 1.6f; // above the enemy's feet
    // Optional: what has no place in a cutscene besides the play interface: hidden while it plays,
    // shown again when the stage is hidden. The play interface itself (the counters, the task and
    // goal lines, the indicators and bars, the controls: everything on the fail panel's canvas but
    // the play panels) is hidden the same way without being listed.
    std::vector<engine::Ref<engine::GameObject>> hideWhilePlaying;
    // How far the camera keeps from the wall or ceiling it was pulled in by.
    static constexpr float kWallMargin = 0.15f;

    // Whether the cutscene is playing with time let run by the stage.
    bool IsPlaying() const { return playing; }

    static void Reflect(engine::TypeBuilder<CatchStage>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Sequence Play();
    // Puts the cutscene where the catch happened: the dead cat on the floor under the player, the
    // enemy's copy where the enemy stands, facing the cat, and the camera behind the cat.
    void PlaceAtCatch();
    void PlaceCamera(engine::Vec3 catFloor, engine::Vec3 toEnemy, engine::Vec3 enemyAt);
    void LookAtDeadCat();
    // The free distance from `origin` along `direction` up to `maxDistance`, ignoring triggers and
    // the enemy's and the player's own colliders.
    float FreeDistance(engine::Vec3 origin, engine::Vec3 direction, float maxDistance) const;
    void HideForCutscene(engine::GameObject* object);
    // Hides what is shown of the play interface, keeping the play panels (the fail panel comes up
    // at the end of the cutscene).
    void HidePlayInterface();

    bool playing = false;
    bool failPanelRaised = false; // the cutscene brought the fail panel up: ours to take down
    std::vector<engine::Ref<engine::GameObject>> hiddenHere; // to show again
};

} // namespace zorvik
