#pragma once
// Fills a scene with secondary enemies: copies of one template at its spawn points when the scene
// starts, and one more at a random point ten seconds after it is asked to respawn.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Sequence.h"

#include <vector>

namespace zorvik {

class EnemyRespawner : public engine::Component {
public:
    static constexpr float kRespawnSeconds = 10.0f;

    // The last respawner created.
    static inline engine::Ref<EnemyRespawner> instance;

    engine::Ref<engine::GameObject> enemyPrefab;
    std::vector<engine::Ref<engine::Transform>> spawnPoints;
    int numberOfEnemiesToSpawn = 3;

    // One enemy at each of the first `numberOfEnemiesToSpawn` points; a warning per missing point.
    void SpawnInitialEnemies();
    // An active copy of the template at `position`, unrotated, as a child of the respawner.
    void SpawnEnemyAt(engine::Vec3 position);
    // After 10 s, one enemy at a point picked at random; `oldEnemy` is not used.
    void Respawn(engine::GameObject* oldEnemy);

    static void Reflect(engine::TypeBuilder<EnemyRespawner>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Sequence RespawnSequence();
    // The reflected form: a binding has no enemy to pass, and the argument is unused anyway.
    void RespawnFromBinding() { Respawn(nullptr); }
};

} // namespace zorvik
