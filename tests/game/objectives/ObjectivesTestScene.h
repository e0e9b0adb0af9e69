#pragma once
// Scenes held in memory for the objectives tests: a test writes a scene's JSON, loads it into a
// headless world, and loads it again to play a return visit against the same settings store.

#include "engine/app/EngineTypes.h"
#include "engine/core/AssetSource.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "support/MemoryAssets.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorvik::objectivestest {

using engine::testing::MemoryAssets;

class SceneHarness {
public:
    SceneHarness() {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        auto assets = std::make_unique<MemoryAssets>();
        assets_ = assets.get();
        tw_->SetAssetSource(std::move(assets));
    }

    engine::testing::TestWorld& tw() { return tw_; }
    engine::World& world() { return tw_.world(); }
    engine::SettingsStore& store() { return tw_->settings(); }

    // Loads `json` as the scene "Play" (a second call replaces the first scene, like a restart).
    // No frame runs: the caller sees the state right after the creation steps.
    bool Load(const std::string& json) {
        assets_->files["scenes/Play.json"] = json;
        tw_->scenes().SetBuildList({{"Play", "scenes/Play.json"}});
        bool ok = tw_->scenes().LoadSceneImmediate("Play");
        EXPECT_TRUE(ok) << AllLog();
        return ok;
    }
    // Loads and runs one frame, so every start step has run.
    bool LoadAndStart(const std::string& json) {
        if (!Load(json)) return false;
        tw_.Frame();
        return true;
    }

    // By path from a root, or else by name anywhere (items move under rack points), inactive too.
    engine::GameObject* Object(std::string_view path) {
        if (engine::GameObject* o = tw_.world().FindByPath(path, true)) return o;
        for (engine::GameObject* root : tw_.world().roots())
            if (engine::GameObject* o = FindNamed(root->transform(), path)) return o;
        return nullptr;
    }
    template <class T>
    T* Get(std::string_view path) {
        engine::GameObject* o = Object(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    std::string AllLog() {
        std::string out;
        for (const engine::LogRecord& r : tw_.log().Records()) out += r.message + "\n";
        return out;
    }
    bool Warned(std::string_view fragment) { return tw_.log().Contains(engine::LogLevel::Warning, fragment); }

private:
    static engine::GameObject* FindNamed(engine::Transform& t, std::string_view name) {
        if (t.gameObject().name() == name) return &t.gameObject();
        for (engine::Transform* child : t.children())
            if (engine::GameObject* o = FindNamed(*child, name)) return o;
        return nullptr;
    }

    engine::testing::TestWorld tw_;
    MemoryAssets* assets_ = nullptr;
};

} // namespace zorvik::objectivestest
