/*
 * Start looks up the health component and the shared Hexmora instance once; after that, collisions
 * with "Item" objects update the recorded speed.
 */
#include "game/weapons/HexmoraEnemy.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/enemy/Hexmora.h"
#include "game/weapons/EnemyHealth.h"

namespace zorvik {

void HexmoraEnemy::Reflect(engine::TypeBuilder<HexmoraEnemy>& t) {
    // The links are found at start, so scene files have nothing to set.
    t.Property("lastItemImpactSpeed", &HexmoraEnemy::LastItemImpactSpeed);
}

void HexmoraEnemy::Start() {
    enemyHealth = GetComponent<EnemyHealth>();
    hexmoraSpawner = Hexmora::instance;
    if (!enemyHealth) world().log().Warning("HexmoraEnemy on '" + name() + "' has no EnemyHealth on the same object.");
}

void HexmoraEnemy::OnCollisionEnter(const engine::Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Item")) return;
    // Length drops the direction, and the newest hit overwrites the last, so a light touch after a
    // hard throw leaves the smaller number.
    lastItemImpactSpeed = collision.relativeVelocity.Length();
}

} // namespace zorvik
