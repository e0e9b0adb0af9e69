#pragma once
// A small play scene for the enemy tests: a 20 x 20 floor (top at y = 0) with a wall across its
// middle (x = -0.5..0.5, z = -6..6), the enemy with its agent, animator, panels, texts, health
// bar and sounds, and the player root with a kinematic body and its scanner.

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "support/MemoryAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/enemy/Hexmora.h"
#include "game/interaction/HideSpot.h"
#include "game/interaction/PlayerDetection.h"
#include "support/TestWorld.h"

#include <cmath>
#include <memory>
#include <string>

namespace zorvik::enemytest {

using engine::GameObject;
using engine::Vec3;
using engine::testing::TestWorld;

// The enemy with its physics callbacks reachable, so a test can hand it a contact of any speed.
class HexmoraProbe : public Hexmora {
public:
    using Hexmora::OnCollisionEnter;
    using Hexmora::OnCollisionStay;
    using Hexmora::OnTriggerEnter;
};

inline constexpr const char* kEnemyController = R"({
  "parameters": [],
  "states": [ { "name": "Idle" }, { "name": "Walk" }, { "name": "Hit" } ],
  "defaultState": "Idle",
  "transitions": []
})";

inline constexpr const char* kCutsceneController = R"({
  "parameters": [ { "name": "Attack", "type": "bool" }, { "name": "MeleAttack", "type": "trigger" } ],
  "states": [ { "name": "Stand" }, { "name": "Strike" } ],
  "defaultState": "Stand",
  "transitions": []
})";

// Content every enemy test can use: the two controllers and a looping music clip.
inline void UseEnemyContent(engine::World& world) {
    auto assets = std::make_unique<engine::testing::MemoryAssets>();
    assets->files["anim/Hexmora.controller.json"] = kEnemyController;
    assets->files["anim/Cutscene.controller.json"] = kCutsceneController;
    assets->files["sounds/loop.wav"] = engine::audiotest::MakeWav(1.0);
    world.SetAssetSource(std::move(assets));
}

inline float GroundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

struct EnemyScene {
    TestWorld tw;
    GameObject* enemyObject = nullptr;
    HexmoraProbe* enemy = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    engine::Animator* animator = nullptr;
    engine::Rigidbody* enemyBody = nullptr;
    GameObject* playerObject = nullptr;
    PlayerDetection* detection = nullptr;
    GameObject* bloodPanel = nullptr;
    GameObject* failPanel = nullptr;
    GameObject* bloodParticles = nullptr;
    engine::Text* safeText = nullptr;
    engine::Text* timerText = nullptr;
    engine::Slider* healthBar = nullptr;
    engine::AudioSource* chaseSound = nullptr;
    engine::AudioSource* bgSound = nullptr;
    engine::AudioSource* hitSound = nullptr;
    engine::AudioSource* dieSound = nullptr;

    // `enemyBodyOn` gives the enemy a kinematic body and a capsule, for contact tests.
    explicit EnemyScene(Vec3 enemyAt = {-7, 0, -7}, Vec3 playerAt = {7, 0, 7}, bool enemyBodyOn = false,
                        uint32_t seed = 1)
        : tw(Options(seed)) {
        UseEnemyContent(tw.world());
        Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        Box("Wall", {0, 1.5f, 0}, {1, 3, 12});

        bloodPanel = &tw.Create("BloodPanel");
        failPanel = &tw.Create("FailPanel");
        bloodParticles = &tw.Create("BloodParticles", nullptr, false);
        safeText = tw.Create("SafeText").AddComponent<engine::Text>();
        timerText = tw.Create("TimerText").AddComponent<engine::Text>();
        healthBar = tw.Create("HealthBar").AddComponent<engine::Slider>();
        chaseSound = Sound("ChaseSound");
        bgSound = Sound("BgSound");
        hitSound = Sound("HitSound");
        dieSound = Sound("DieSound");

        playerObject = &tw.Create("Player");
        playerObject->SetTag("Player");
        playerObject->transform().SetPosition(playerAt);
        auto* playerBody = playerObject->AddComponent<engine::Rigidbody>();
        playerBody->isKinematic = true;
        auto* playerCapsule = playerObject->AddComponent<engine::CapsuleCollider>();
        playerCapsule->radius = 0.2f;
        playerCapsule->height = 0.6f;
        playerCapsule->center = {0, 0.3f, 0};
        detection = playerObject->AddComponent<PlayerDetection>();

        enemyObject = &tw.Create("Hexmora", nullptr, false);
        enemyObject->SetTag("Enemy");
        enemyObject->transform().SetPosition(enemyAt);
        agent = enemyObject->AddComponent<engine::NavMeshAgent>();
        if (enemyBodyOn) {
            enemyBody = enemyObject->AddComponent<engine::Rigidbody>();
            enemyBody->isKinematic = true;
            auto* capsule = enemyObject->AddComponent<engine::CapsuleCollider>();
            capsule->radius = 0.4f;
            capsule->height = 1.8f;
            capsule->center = {0, 0.9f, 0};
        }
        GameObject& body = tw.Create("Body", enemyObject);
        animator = body.AddComponent<engine::Animator>();
        animator->controller = "anim/Hexmora.controller.json";
        enemy = enemyObject->AddComponent<HexmoraProbe>();
        enemy->player = &playerObject->transform();
        enemy->failPanel = failPanel;
        enemy->BloodPanel = bloodPanel;
        enemy->BloodParticles = bloodParticles;
        enemy->safeText = safeText;
        enemy->timerText = timerText;
        enemy->healthBar = healthBar;
        enemy->ChaseSound = chaseSound;
        enemy->BgSound = bgSound;
        enemy->HitSound = hitSound;
        enemy->DieSound = dieSound;
    }

    static engine::WorldOptions Options(uint32_t seed) {
        engine::WorldOptions options;
        options.seed = seed;
        return options;
    }

    GameObject& Box(const char* name, Vec3 position, Vec3 size) {
        GameObject& o = tw.Create(name);
        o.transform().SetPosition(position);
        o.AddComponent<engine::BoxCollider>()->size = size;
        return o;
    }

    engine::AudioSource* Sound(const char* name) {
        GameObject& o = tw.Create(name, nullptr, false);
        auto* s = o.AddComponent<engine::AudioSource>();
        s->clip = "sounds/loop.wav";
        s->loop = true;
        s->playOnAwake = false;
        o.SetActive(true);
        return s;
    }

    // Activates the enemy (after the test changed its fields) and runs its first frame.
    void Begin() {
        enemyObject->SetActive(true);
        tw.Frame();
    }

    double Now() { return tw->time().time(); }
    // Runs frames for `seconds` of game time at the default frame length.
    void Run(double seconds) { tw.Frames(static_cast<int>(std::lround(seconds / TestWorld::kFrameSeconds))); }
    engine::NavigationWorld& Nav() { return engine::NavigationWorld::Of(tw.world()); }
    Vec3 EnemyAt() const { return enemyObject->transform().position(); }
    Vec3 PlayerAt() const { return playerObject->transform().position(); }
    float Ground() const { return GroundDistance(EnemyAt(), PlayerAt()); }
    // Keeps the enemy from wandering on its own during a test.
    void NoWander() {
        enemy->wanderWaitMin = 1000;
        enemy->wanderWaitMax = 1000;
    }

    // A hiding spot at `at`, with its search point at `searchAt`, the player inside it.
    HideSpot* HidePlayerInSpot(Vec3 at, Vec3 searchAt) {
        GameObject& spotObject = tw.Create("Wardrobe");
        spotObject.transform().SetPosition(at);
        GameObject& searchPoint = tw.Create("SearchPoint", &spotObject);
        searchPoint.transform().SetPosition(searchAt);
        auto* spot = spotObject.AddComponent<HideSpot>();
        spot->hexmoraSearchPoint = &searchPoint.transform();
        detection->SetNearbyHideSpot(spot);
        detection->HideInSpot();
        return spot;
    }
};

} // namespace zorvik::enemytest
