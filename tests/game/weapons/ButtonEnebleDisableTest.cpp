// The fire button follows the gun object: shown while it is active, hidden while it is not.

#include "engine/app/EngineTypes.h"
#include "engine/core/Reflection.h"
#include "engine/scene/SceneFile.h"
#include "game/GameTypes.h"
#include "game/weapons/ButtonEnebleDisable.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::testing::TestWorld;

// Walks one gun through a series of switches, both its own and its parent's, and compares the
// button after each.
TEST(ButtonEnebleDisableTest, TheFireButtonIsShownExactlyWhileTheGunIsActive) {
    TestWorld tw;
    GameObject& button = tw.Create("FireButton", nullptr, false);
    GameObject& holder = tw.Create("Hand");
    // Created inactive, so the link to the button is set before the component is first enabled.
    GameObject& gun = tw.Create("Gun", &holder, false);
    gun.AddComponent<ButtonEnebleDisable>()->FireButton = &button;
    tw.Frame();
    EXPECT_FALSE(button.activeSelf()) << "an unarmed player sees no fire button";

    struct Step {
        GameObject* object;
        bool active;
        bool shown;
    };
    // The steps run in order in one world, each from the state the last one left. In the last two
    // the gun's own flag stays on and only its parent is switched, so the button must follow
    // whether the gun is active in the scene and not just that flag.
    const Step steps[] = {
        {&gun, true, true},    {&gun, false, false},
        {&gun, true, true},    {&holder, false, false}, // the gun goes inactive with its parent
        {&holder, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.object->name() << " active " << s.active);
        s.object->SetActive(s.active);
        tw.Frame();
        EXPECT_EQ(button.activeSelf(), s.shown);
    }
}

// No frame is run: switching the gun on must show the button at once.
TEST(ButtonEnebleDisableTest, AGunActiveFromTheStartShowsTheButton) {
    TestWorld tw;
    GameObject& button = tw.Create("FireButton", nullptr, false);
    GameObject& gun = tw.Create("Gun", nullptr, false);
    gun.AddComponent<ButtonEnebleDisable>()->FireButton = &button;
    gun.SetActive(true);
    EXPECT_TRUE(button.activeSelf());
}

// The link is empty through enabling, disabling and enabling again, and that must cause neither a
// crash nor a warning.
TEST(ButtonEnebleDisableTest, WithoutAButtonNothingHappens) {
    TestWorld tw;
    GameObject& gun = tw.Create("Gun");
    gun.AddComponent<ButtonEnebleDisable>();
    gun.SetActive(false);
    gun.SetActive(true);
    tw.Frame();
    EXPECT_TRUE(tw.Warnings().empty());
    EXPECT_TRUE(gun.activeSelf());
}

// Scene files refer to the type and its field by these strings, so the spelling must stay as it is
// or saved scenes no longer load.
TEST(ButtonEnebleDisableTest, LoadsFromASceneFileByItsExactName) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    constexpr const char* kScene = R"({"objects": [
      {"id": "fire", "name": "Fire", "active": false},
      {"id": "gun", "name": "Gun", "components": [{"type": "ButtonEnebleDisable", "fields": {"FireButton": "fire"}}]}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(kScene, "gun.json"), "");

    auto* toggle = tw->Find("Gun")->GetComponent<ButtonEnebleDisable>();
    ASSERT_NE(toggle, nullptr);
    GameObject* fire = tw->FindByPath("Fire");
    EXPECT_EQ(toggle->FireButton.Get(), fire);
    EXPECT_TRUE(fire->activeSelf()) << "the gun is active in the scene, so its button shows";
}

} // namespace
} // namespace zorvik
