/*
 * Plays a two-stage scene when enabled: the live enemy and player give way to a striking copy, the
 * copy to the dead cat, and then the GameManager's fail panel is raised. OnEnable starts the
 * sequence only if HasEverything finds the references and a GameManager. OnDisable can come at
 * either stage, so it sets the objects outright instead of undoing steps.
 */
#include "game/enemy/CatchCutscene.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/gameplay/GameManager.h"

namespace zorvik {

namespace {

void SetShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    engine::GameObject* o = object.Get();
    // Objects on their way out (a scene unloading) are left alone.
    if (o && !o->IsDestroyPending() && o->activeSelf() != shown) o->SetActive(shown);
}

} // namespace

void CatchCutscene::Reflect(engine::TypeBuilder<CatchCutscene>& t) {
    t.Field("DeadCat", &CatchCutscene::DeadCat)
        .Field("HexmoraCutScene", &CatchCutscene::HexmoraCutScene)
        .Field("animator", &CatchCutscene::animator)
        .Field("Hexmora", &CatchCutscene::Hexmora)
        .Field("Player", &CatchCutscene::Player)
        .Field("HexmoraHitSound", &CatchCutscene::HexmoraHitSound)
        .Field("CatDeadSound", &CatchCutscene::CatDeadSound);
}

void CatchCutscene::OnEnable() {
    if (!HasEverything()) return;
    StartSequence(DeadCutScene());
}

void CatchCutscene::OnDisable() {
    SetShown(DeadCat, false);
    SetShown(HexmoraCutScene, false);
    SetShown(Hexmora, true);
    SetShown(Player, true);
}

// Checked before anything is hidden. A refusal leaves Player shown, and CatchStage::Play takes
// that as the sign that the cutscene will not run.
bool CatchCutscene::HasEverything() const {
    bool ok = DeadCat && HexmoraCutScene && animator && Hexmora && Player && HexmoraHitSound && CatDeadSound;
    if (!ok) {
        world().log().Warning("CatchCutscene '" + name() +
                              "' is missing a reference; the catch cutscene does not play.");
        return false;
    }
    if (!GameManager::instance) {
        world().log().Warning("CatchCutscene '" + name() + "' found no GameManager; the catch cutscene does not play.");
        return false;
    }
    return true;
}

engine::Sequence CatchCutscene::DeadCutScene() {
    SetShown(Hexmora, false);
    SetShown(Player, false);
    SetShown(HexmoraCutScene, true);
    if (animator) {
        animator->SetBool("Attack", true);
        animator->SetTrigger("MeleAttack");
    }
    if (HexmoraHitSound) HexmoraHitSound->Play();
    co_await engine::WaitSeconds(kStageSeconds);

    SetShown(DeadCat, true);
    SetShown(HexmoraCutScene, false);
    if (CatDeadSound) CatDeadSound->Play();
    co_await engine::WaitSeconds(kStageSeconds);

    // Looked up again because two stages of 2 seconds have passed since HasEverything checked it,
    // and the manager may be gone by now.
    if (GameManager* manager = GameManager::instance.Get()) {
        if (manager->FailPanel) manager->FailPanel->SetActive(true);
        else world().log().Warning("CatchCutscene '" + name() + "': the GameManager has no FailPanel.");
    }
    // Only the dead cat goes here; the enemy and player stay hidden behind the panel until
    // OnDisable.
    SetShown(DeadCat, false);
}

} // namespace zorvik
