#pragma once
// A stand-in interface button for scenario scripts: counts pointer events and can load a scene
// when clicked, as a menu button would.

#include "engine/core/Component.h"
#include "engine/core/PointerTarget.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"

#include <string>

namespace engine::testing {

class ScenarioButton : public Component, public PointerTarget {
public:
    int downs = 0;
    int ups = 0;
    int clicks = 0;
    std::string loadScene; // loaded on click when set

    static void Reflect(TypeBuilder<ScenarioButton>& t) {
        t.Field("downs", &ScenarioButton::downs)
            .Field("ups", &ScenarioButton::ups)
            .Field("clicks", &ScenarioButton::clicks)
            .Field("loadScene", &ScenarioButton::loadScene);
    }

    void OnPointerDown() override { ++downs; }
    void OnPointerUp() override { ++ups; }
    void OnPointerClick() override {
        ++clicks;
        world().log().Info("button '" + name() + "' clicked");
        if (!loadScene.empty()) world().scenes().LoadScene(loadScene);
    }
};

} // namespace engine::testing
