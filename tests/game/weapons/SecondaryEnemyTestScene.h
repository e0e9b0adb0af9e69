#pragma once
// A small arena for the secondary-enemy suites: a 20 x 20 floor (top at y = 0) baked into a
// navigation mesh, the player, and enemies built as the scenes build them, with an animator whose
// controller has the "Attack" and "Die" triggers and no transitions, so a trigger stays readable
// until the test resets it.

#include "engine/anim/Animator.h"
#include "engine/app/EngineTypes.h"
#include "support/AudioTestKit.h"
#include "support/MemoryAssets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/UiImage.h"
#include "game/weapons/RegisterWeaponsTypes.h"
#include "support/TestWorld.h"

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::weaponstest {

using engine::GameObject;
using engine::Vec3;
using engine::testing::TestWorld;

inline constexpr const char* kProbeController = R"({
  "parameters": [ { "name": "Attack", "type": "trigger" }, { "name": "Die", "type": "trigger" } ],
  "states": [ { "name": "Idle" } ],
  "defaultState": "Idle",
  "transitions": []
})";
inline constexpr const char* kProbeControllerPath = "anim/Probe.controller.json";

struct EnemyParts {
    GameObject* object = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    engine::Animator* animator = nullptr;
};

struct Arena {
    TestWorld tw;
    GameObject* player = nullptr;

    explicit Arena(Vec3 playerAt = {6, 0, 6}, uint32_t seed = 1) : tw(Options(seed)) {
        engine::RegisterEngineTypes();
        RegisterWeaponsTypes();
        auto assets = std::make_unique<engine::testing::MemoryAssets>();
        assets->files[kProbeControllerPath] = kProbeController;
        tw->SetAssetSource(std::move(assets));
        GameObject& floor = tw.Create("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
        engine::NavigationWorld::Of(tw.world()).Bake();
        player = &tw.Create("Player");
        player->SetTag("Player");
        player->transform().SetPosition(playerAt);
    }

    static engine::WorldOptions Options(uint32_t seed) {
        engine::WorldOptions options;
        options.seed = seed;
        return options;
    }

    // An enemy object with an agent and the probe animator; the caller adds its behaviour.
    EnemyParts Enemy(Vec3 at, std::string name = "Enemy") {
        GameObject& o = tw.Create(std::move(name));
        o.transform().SetPosition(at);
        EnemyParts parts{&o, o.AddComponent<engine::NavMeshAgent>(), o.AddComponent<engine::Animator>()};
        parts.animator->controller = kProbeControllerPath;
        return parts;
    }

    engine::UiImage* HealthBar() {
        auto* bar = tw.Create("HealthBar").AddComponent<engine::UiImage>();
        bar->type = engine::ImageType::Filled;
        return bar;
    }

    double Now() { return tw->time().time(); }
    // Runs frames for `seconds` of game time at the default frame length.
    void Run(double seconds) { tw.Frames(static_cast<int>(std::lround(seconds / TestWorld::kFrameSeconds))); }
    // Runs frames until the game time reaches `time`.
    void RunUntil(double time) {
        while (!engine::Time::HasReached(Now(), time)) tw.Frame();
    }
    void MovePlayer(Vec3 to) { player->transform().SetPosition(to); }
};

// Whether the trigger was fired since the last look; clears it for the next one.
inline bool TakeTrigger(engine::Animator& animator, std::string_view name) {
    bool set = animator.GetBool(name);
    animator.ResetTrigger(name);
    return set;
}

// Loads scene text into the arena's world and commits it; false with the first error.
inline bool LoadInto(TestWorld& tw, std::string_view text, std::string& error) {
    error = tw.LoadSceneText(text);
    return error.empty();
}

} // namespace zorvik::weaponstest
