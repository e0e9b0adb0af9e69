/*
 * Stages a catch and runs time for it. OnEnable poses the cutscene's objects and the camera from
 * where the live enemy and player stand, then starts Play, which hides the interface, activates
 * the cutscene and waits on what it shows: first the dead cat, then the fail panel. What was
 * hidden is recorded in hiddenHere and a raised panel in failPanelRaised, so OnDisable can undo
 * just that. If the cutscene can't run, the fail panel is raised directly.
 */
#include "game/enemy/CatchStage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Canvas.h"
#include "game/enemy/CatchCutscene.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"

#include <algorithm>

namespace zorvik {

using engine::Vec3;

namespace {

Vec3 Flat(Vec3 v) { return {v.x, 0, v.z}; }

// The root itself counts as well as what lies below it; a null root contains nothing.
bool IsWithin(const engine::Transform& t, const engine::GameObject* root) {
    return root && (&t == &root->transform() || t.IsChildOf(root->transform()));
}

engine::GameObject* FailPanelOf(GameManager* manager) { return manager ? manager->FailPanel.Get() : nullptr; }

// Also true once there is no fail panel to wait for.
bool FailPanelUp() {
    engine::GameObject* failPanel = FailPanelOf(GameManager::instance.Get());
    return !failPanel || failPanel->activeInHierarchy();
}

} // namespace

void CatchStage::Reflect(engine::TypeBuilder<CatchStage>& t) {
    t.Field("cutscene", &CatchStage::cutscene)
        .Field("stageCamera", &CatchStage::stageCamera)
        .Field("cameraBack", &CatchStage::cameraBack)
        .Field("cameraHeight", &CatchStage::cameraHeight)
        .Field("lookHeight", &CatchStage::lookHeight)
        .Field("hideWhilePlaying", &CatchStage::hideWhilePlaying)
        .Property("playing", &CatchStage::IsPlaying);
}

void CatchStage::OnEnable() {
    failPanelRaised = false;
    engine::GameObject* failPanel = FailPanelOf(GameManager::instance.Get());
    if (!cutscene || !failPanel) {
        // Without the cutscene the catch still has to end play visibly.
        world().log().Warning("CatchStage '" + name() + "' has no " +
                              (cutscene ? "GameManager fail panel" : "cutscene") +
                              "; the catch ends without its cutscene.");
        // Only a panel that was down is raised and marked, so OnDisable leaves alone one that was
        // already up.
        if (failPanel && !failPanel->activeSelf()) {
            failPanel->SetActive(true);
            failPanelRaised = true;
        }
        return;
    }
    // The live enemy and the player are still where the catch happened: stage it there now.
    PlaceAtCatch();
    StartSequence(Play());
}

void CatchStage::OnDisable() {
    // Play goes first, so that its waits can't react to the changes made below.
    StopAllSequences();
    playing = false;
    if (CatchCutscene* c = cutscene.Get()) {
        engine::GameObject& o = c->gameObject();
        if (o.activeSelf() && !o.IsDestroyPending()) o.SetActive(false);
    }
    for (const engine::Ref<engine::GameObject>& hidden : hiddenHere)
        if (engine::GameObject* o = hidden.Get(); o && !o->IsDestroyPending()) o->SetActive(true);
    hiddenHere.clear();
    if (failPanelRaised) {
        engine::GameObject* failPanel = FailPanelOf(GameManager::instance.Get());
        if (failPanel && failPanel->activeSelf() && !failPanel->IsDestroyPending()) failPanel->SetActive(false);
        failPanelRaised = false;
    }
}

engine::Sequence CatchStage::Play() {
    // Shown from inside the enemy's catch, which stops time right after: start once it has.
    co_await engine::WaitFrame();
    // Read after the wait, since the cutscene may have been destroyed during that frame.
    CatchCutscene* c = cutscene.Get();
    if (!c) co_return;

    playing = true;
    world().time().SetTimeScale(1);
    for (const engine::Ref<engine::GameObject>& ref : hideWhilePlaying) HideForCutscene(ref.Get());
    HidePlayInterface();
    engine::GameObject& cutsceneObject = c->gameObject();
    // Re-activation restarts the cutscene, so a stale run can't be left holding the stage.
    if (cutsceneObject.activeSelf()) cutsceneObject.SetActive(false);
    cutsceneObject.SetActive(true);
    // This relies on the cutscene having hidden the player by the time SetActive returns, which it
    // does before its first wait.
    if (c->Player && c->Player->activeSelf()) {
        // The cutscene refused to play (it said why): end play on the fail panel as a catch does.
        playing = false;
        if (engine::GameObject* failPanel = FailPanelOf(GameManager::instance.Get());
            failPanel && !failPanel->activeSelf()) {
            failPanel->SetActive(true);
            failPanelRaised = true;
        }
        world().time().SetTimeScale(0);
        co_return;
    }

    // The second stage is the dead cat: the camera turns down to it.
    co_await engine::WaitUntil([this] {
        // The wait also ends when the cutscene or its cat is gone or the panel is already up, so
        // it never depends on the cat alone.
        CatchCutscene* cut = cutscene.Get();
        engine::GameObject* dead = cut ? cut->DeadCat.Get() : nullptr;
        return !dead || dead->activeInHierarchy() || FailPanelUp();
    });
    LookAtDeadCat();

    co_await engine::WaitUntil(FailPanelUp);
    playing = false;
    // Set although the cutscene raised the panel, so that OnDisable takes it down with the stage.
    failPanelRaised = true;
    world().time().SetTimeScale(0);
}

// Something already hidden is not recorded, so OnDisable won't show what was hidden before the
// catch. An object met twice, once in hideWhilePlaying and once on the canvas, is recorded once,
// because it is inactive the second time.
void CatchStage::HideForCutscene(engine::GameObject* object) {
    if (!object || !object->activeSelf()) return;
    object->SetActive(false);
    hiddenHere.emplace_back(object);
}

// Goes by the direct children of the canvas that holds the fail panel: a child is hidden unless it
// is a play panel or has one below it. A child that wraps both PausePanel and a counter therefore
// stays shown with its counter. Without a fail panel or a canvas above it, nothing is hidden.
void CatchStage::HidePlayInterface() {
    GameManager* manager = GameManager::instance.Get();
    engine::GameObject* failPanel = FailPanelOf(manager);
    const auto* canvas = failPanel ? failPanel->GetComponentInParent<engine::Canvas>(true) : nullptr;
    if (!canvas) return;
    // The manager can't be null here: the canvas was found through its fail panel.
    const engine::GameObject* panels[] = {failPanel,
                                          manager->PausePanel.Get(),
                                          manager->HitPanel.Get(),
                                          manager->CompletePanel.Get(),
                                          manager->BlackBlinkPanel.Get(),
                                          manager->AdPopupPanel.Get(),
                                          manager->LevelUp.Get()};
    auto holdsPanel = [&](const engine::GameObject& o) {
        for (const engine::GameObject* panel : panels)
            if (panel && (panel == &o || panel->transform().IsChildOf(o.transform()))) return true;
        return false;
    };
    // Collected first, so that whatever hiding a part sets off can't disturb the walk over the
    // children.
    std::vector<engine::GameObject*> parts;
    for (engine::Transform* child : canvas->transform().children()) parts.push_back(&child->gameObject());
    for (engine::GameObject* part : parts)
        if (!holdsPanel(*part)) HideForCutscene(part);
}

void CatchStage::PlaceAtCatch() {
    // OnEnable has already made sure that the cutscene is set.
    CatchCutscene& c = *cutscene;
    engine::GameObject* enemyObject = c.Hexmora.Get();
    engine::GameObject* playerObject = c.Player.Get();
    if (!enemyObject || !playerObject) return; // the cutscene itself warns about missing parts

    Vec3 enemyAt = enemyObject->transform().position();
    Vec3 catFloor = playerObject->transform().position();
    catFloor.y = enemyAt.y;
    // Without a Hexmora component the cat lies at the player's x and z, at the enemy's height;
    // with one, at the floor point the enemy itself would walk to.
    if (Hexmora* enemy = enemyObject->GetComponent<Hexmora>()) catFloor = enemy->GetPlayerFloorTarget();

    // The direction on the ground from cat to enemy. Closer than 0.01 units (1e-4 is its square)
    // there is no usable direction, so the reverse of the enemy's facing serves, and +z if that is
    // vertical. Normalized thus never gets a zero vector.
    Vec3 toEnemy = Flat(enemyAt - catFloor);
    if (toEnemy.LengthSquared() < 1e-4f) toEnemy = Flat(-enemyObject->transform().forward());
    if (toEnemy.LengthSquared() < 1e-4f) toEnemy = Vec3{0, 0, 1};
    toEnemy = toEnemy.Normalized();

    if (engine::GameObject* deadCat = c.DeadCat.Get()) {
        deadCat->transform().SetPosition(catFloor);
        deadCat->transform().SetRotation(engine::Quat::LookRotation(toEnemy));
    }
    if (engine::GameObject* copy = c.HexmoraCutScene.Get()) {
        copy->transform().SetPosition(enemyAt);
        // The two face each other: with the enemy at z = 3 and the cat at z = 0, the cat looks
        // along +z and the copy along -z.
        copy->transform().SetRotation(engine::Quat::LookRotation(-toEnemy));
    }
    PlaceCamera(catFloor, toEnemy, enemyAt);
}

void CatchStage::LookAtDeadCat() {
    engine::Transform* camera = stageCamera.Get();
    CatchCutscene* c = cutscene.Get();
    engine::GameObject* dead = c ? c->DeadCat.Get() : nullptr;
    // Play's wait can also end without a visible cat; the camera then keeps looking at the enemy.
    if (camera && dead && dead->activeInHierarchy()) camera->LookAt(dead->transform().position() + Vec3::Up() * 0.1f);
}

void CatchStage::PlaceCamera(Vec3 catFloor, Vec3 toEnemy, Vec3 enemyAt) {
    engine::Transform* camera = stageCamera.Get();
    if (!camera) return;
    // Up first (a shelf or low ceiling over the cat), then back, away from the enemy.
    Vec3 floorUp = catFloor + Vec3::Up() * 0.1f;
    // The ray is longer by the margin so that a ceiling just above the camera counts too. With the
    // default height of 1.25 and nothing overhead, 0.1 + 1.30 - 0.15 gives 1.25; a ceiling 0.9
    // above the floor gives 0.9 - 0.15 = 0.75.
    float height = 0.1f + FreeDistance(floorUp, Vec3::Up(), std::max(0.0f, cameraHeight - 0.1f) + kWallMargin);
    height = std::max(0.1f, height - kWallMargin);
    Vec3 above = catFloor + Vec3::Up() * height;
    float back = FreeDistance(above, -toEnemy, cameraBack + kWallMargin);
    // A wall 1.0 behind gives 0.85 instead of 1.4; one closer than the margin gives 0, which
    // leaves the camera straight above the cat.
    back = std::max(0.0f, back - kWallMargin);
    camera->SetPosition(above - toEnemy * back);
    camera->LookAt(enemyAt + Vec3::Up() * lookHeight);
}

// All hits are taken, not just the first, because the first may be the enemy, the player or a
// cutscene prop, which are skipped. The nearest of the rest counts, or maxDistance if there is
// none.
float CatchStage::FreeDistance(Vec3 origin, Vec3 direction, float maxDistance) const {
    if (maxDistance <= 0) return 0;
    const CatchCutscene& c = *cutscene;
    float nearest = maxDistance;
    for (const engine::RaycastHit& hit :
         engine::PhysicsWorld::Of(world()).RaycastAll(origin, direction, maxDistance, engine::PhysicsWorld::kAllLayers,
                                                      engine::QueryTriggerInteraction::Ignore)) {
        if (!hit.collider) continue;
        const engine::Transform& t = hit.collider->transform();
        if (IsWithin(t, c.Hexmora.Get()) || IsWithin(t, c.Player.Get()) || IsWithin(t, &c.gameObject())) continue;
        nearest = std::min(nearest, hit.distance);
    }
    return nearest;
}

} // namespace zorvik
