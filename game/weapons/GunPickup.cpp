#include "game/weapons/GunPickup.h"

#include "engine/physics/Collider.h"
#include "game/interaction/PlayerDetection.h"
#include "game/objectives/TaskManager.h"

namespace zorvik {

void GunPickup::Reflect(engine::TypeBuilder<GunPickup>& t) {
    t.Field("gunUIOrWeapon", &GunPickup::gunUIOrWeapon).Property("picked", &GunPickup::IsPicked);
}

void GunPickup::OnTriggerEnter(engine::Collider& other) {
    if (picked) return;
    // The player is whatever carries the interaction scanner; a thrown item brushing past is not.
    if (!other.gameObject().GetComponentInParent<PlayerDetection>(true)) return;

    picked = true;
    if (engine::GameObject* gun = gunUIOrWeapon.Get()) gun->SetActive(true);
    if (TaskManager* tasks = TaskManager::Instance.Get()) tasks->OnGunPicked();
    gameObject().SetActive(false);
}

} // namespace zorvik
