#include "game/objectives/HexmoraHitDetector.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/objectives/HexmoraHitManager.h"

namespace zorvik {

void HexmoraHitDetector::Start() {
    if (!levelManager) levelManager = world().FindObjectOfType<LevelManager>();
}

void HexmoraHitDetector::OnCollisionEnter(const engine::Collision& collision) {
    // The item is the other body (what was thrown) or the collider that touched.
    const engine::GameObject* body = collision.gameObject;
    const engine::GameObject* touched = collision.collider ? &collision.collider->gameObject() : nullptr;
    bool item = (body && body->CompareTag(kItemTag)) || (touched && touched->CompareTag(kItemTag));
    if (!item) return;
    if (HexmoraHitManager* manager = HexmoraHitManager::instance.Get()) manager->RegisterHit();
}

} // namespace zorvik
