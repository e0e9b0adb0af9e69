/*
 * Spawns copies of a template along two paths that both end in SpawnEnemyAt, which holds the
 * checks on the template. The start step walks the spawn points in order, while a respawn request
 * starts a timed sequence that picks one point at random. Each request runs its own sequence, so
 * two requests wait side by side and can add two enemies.
 */
#include "game/weapons/EnemyRespawner.h"

#include "engine/core/Random.h"
#include "engine/core/World.h"

#include <string>

namespace zorvik {

void EnemyRespawner::Reflect(engine::TypeBuilder<EnemyRespawner>& t) {
    t.Field("enemyPrefab", &EnemyRespawner::enemyPrefab)
        .Field("spawnPoints", &EnemyRespawner::spawnPoints)
        .Field("numberOfEnemiesToSpawn", &EnemyRespawner::numberOfEnemiesToSpawn)
        .Operation("SpawnInitialEnemies", &EnemyRespawner::SpawnInitialEnemies)
        .Operation("SpawnEnemyAt", &EnemyRespawner::SpawnEnemyAt)
        .Operation("Respawn", &EnemyRespawner::RespawnFromBinding);
}

void EnemyRespawner::Awake() { instance = this; }

void EnemyRespawner::Start() { SpawnInitialEnemies(); }

void EnemyRespawner::SpawnInitialEnemies() {
    // With 3 enemies and 2 points, indices 0 and 1 spawn and index 2 only logs. Points past the
    // requested number stay unused here, but a respawn can still pick them.
    for (int i = 0; i < numberOfEnemiesToSpawn; ++i) {
        // An empty entry counts as a missing point.
        engine::Transform* point = i < static_cast<int>(spawnPoints.size()) ? spawnPoints[static_cast<size_t>(i)].Get()
                                                                            : nullptr;
        if (!point) {
            world().log().Warning("Not enough spawn points for the number of enemies.");
            continue;
        }
        SpawnEnemyAt(point->position());
    }
}

void EnemyRespawner::SpawnEnemyAt(engine::Vec3 position) {
    engine::GameObject* prefab = enemyPrefab.Get();
    if (!prefab) {
        world().log().Warning("EnemyRespawner on '" + name() + "' has no enemyPrefab; nothing is spawned.");
        return;
    }
    // A template holding the respawner would copy the respawner too, and every copy would spawn more.
    if (transform().IsChildOf(prefab->transform())) {
        world().log().Warning("EnemyRespawner on '" + name() + "': enemyPrefab '" + prefab->name() +
                              "' holds the respawner itself; nothing is spawned.");
        return;
    }
    engine::GameObject* copy = world().Instantiate(*prefab, position, engine::Quat::Identity(), &gameObject());
    // The template may be switched off in the scene, so the copy is activated explicitly.
    if (copy) copy->SetActive(true);
}

void EnemyRespawner::Respawn(engine::GameObject* /*oldEnemy*/) { StartSequence(RespawnSequence()); }

engine::Sequence EnemyRespawner::RespawnSequence() {
    co_await engine::WaitSeconds(kRespawnSeconds);
    // Tested after the wait, because the list is read only now; an empty one has no index to draw.
    if (spawnPoints.empty()) {
        world().log().Warning("EnemyRespawner on '" + name() + "' has no spawn points; nothing is respawned.");
        co_return;
    }
    // With three points the index must fall in 0..2, so this relies on RangeInt leaving out its
    // upper end.
    int index = world().random().RangeInt(0, static_cast<int>(spawnPoints.size()));
    engine::Transform* point = spawnPoints[static_cast<size_t>(index)].Get();
    // An empty entry is not drawn again: this request ends without an enemy.
    if (!point) {
        world().log().Warning("EnemyRespawner on '" + name() + "': spawn point " + std::to_string(index) +
                              " is empty; nothing is respawned.");
        co_return;
    }
    SpawnEnemyAt(point->position());
}

} // namespace zorvik
