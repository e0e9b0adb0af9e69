// A scene carries its own on-screen controls in its "touch" settings section; the device input
// takes them on every scene load and falls back to the default layout without (or with a broken) one.

#include "engine/core/AssetSource.h"
#include "engine/input/InputDevices.h"
#include "engine/input/TouchLayout.h"
#include "engine/scene/SceneManager.h"
#include "support/MemoryAssets.h"
#include "support/TestWorld.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
namespace {

using testing::MemoryAssets;
using testing::TestWorld;

// Loads small scenes from memory and checks which touch layout the world's InputDevices hold
// afterwards. Scene wraps a settings text into a scene, SceneRig registers the results under short
// names, and Load switches between them. The devices may be asked for before or after a load and
// must end up with the scene's layout either way, so the tests cover both orders. Where a default
// layout is expected after a change, Play is loaded first, so the default cannot be left over from
// an earlier state.
std::string Scene(const std::string& settings) {
    return R"({ "objects": [{ "name": "Thing" }])" +
           (settings.empty() ? std::string() : R"(, "settings": )" + settings) + " }";
}

// Plain: no settings. Nav: settings without a touch section. Play: its own layout. The broken
// ones: a wrong type deep inside, an unknown field, a section that is not an object.
struct SceneRig {
    // Sets up assets and build list but loads nothing and does not ask for the devices, which
    // leaves that order to the test.
    SceneRig() {
        tw->SetAssetSource(std::make_unique<MemoryAssets>(std::map<std::string, std::string, std::less<>>{
            {"scenes/Plain.json", Scene("")},
            {"scenes/Nav.json", Scene(R"({ "navigation": { "agentRadius": 0.3 } })")},
            {"scenes/Play.json", Scene(R"({ "touch": {
                 "floatingJoystick": true,
                 "joystick": { "x": 0.0, "y": 0.0, "width": 0.3, "height": 0.5 },
                 "lookSensitivity": [120, 70],
                 "buttons": [ { "name": "Fire", "rect": { "x": 0.8, "y": 0.1, "width": 0.15, "height": 0.2 }, "key": 323 } ] } })")},
            {"scenes/BadType.json",
             Scene(R"({ "touch": { "buttons": [ { "name": "Fire", "rect": { "x": "left" }, "key": 323 } ] } })")},
            {"scenes/BadField.json", Scene(R"({ "touch": { "joystik": { "x": 0.1 } } })")},
            {"scenes/NotObject.json", Scene(R"({ "touch": true })")},
        }));
        // The paths must match the keys of the asset map above. The short names are what Load
        // takes and what the warnings quote.
        tw->scenes().SetBuildList({{"Plain", "scenes/Plain.json"},
                                   {"Nav", "scenes/Nav.json"},
                                   {"Play", "scenes/Play.json"},
                                   {"BadType", "scenes/BadType.json"},
                                   {"BadField", "scenes/BadField.json"},
                                   {"NotObject", "scenes/NotObject.json"}});
    }
    // A failed ASSERT leaves only this function: the test is marked as failed but goes on with the
    // scene it had.
    void Load(const char* name) { ASSERT_TRUE(tw->scenes().LoadSceneImmediate(name)) << name; }
    InputDevices& devices() { return InputDevices::Of(tw.world()); }
    // Compares a few telling fields with a newly made TouchLayout, not the whole layout. The sizes
    // are compared before buttons[0] is read, which still relies on the default layout having at
    // least one button.
    bool IsDefault() {
        const TouchLayout& l = devices().touchLayout();
        TouchLayout d;
        return l.floatingJoystick == d.floatingJoystick && l.joystick.width == d.joystick.width &&
               l.lookSensitivity == d.lookSensitivity && l.buttons.size() == d.buttons.size() &&
               l.buttons[0].name == d.buttons[0].name;
    }
    TestWorld tw;
};

void ExpectPlayLayout(const TouchLayout& l) {
    EXPECT_TRUE(l.floatingJoystick);
    EXPECT_FLOAT_EQ(l.joystick.width, 0.3f);
    EXPECT_FLOAT_EQ(l.joystick.height, 0.5f);
    EXPECT_EQ(l.lookSensitivity, Vec2(120, 70));
    // Stops here on a wrong count, because the lines below read buttons[0].
    ASSERT_EQ(l.buttons.size(), 1u);
    EXPECT_EQ(l.buttons[0].name, "Fire");
    EXPECT_EQ(l.buttons[0].key, KeyCode::Mouse0);
    EXPECT_FLOAT_EQ(l.lookArea.width, TouchLayout{}.lookArea.width)
        << "fields the scene leaves out keep their defaults";
}

TEST(SceneTouchLayoutTest, AScenesTouchSectionIsTheLayoutAndOtherScenesGetTheDefault) {
    SceneRig rig;
    // Called only so that the devices are there before the load; the next test leaves this out.
    rig.devices();
    rig.Load("Play");
    ExpectPlayLayout(rig.devices().touchLayout());

    // A button the scene placed holds its key.
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 1;
    // Fire spans x 0.8 to 0.95 and, counted from the bottom, y 0.1 to 0.3. SDL counts y from the
    // top, so 1 - 0.2 puts the finger at height 0.2, inside the button.
    e.tfinger.x = 0.85f;
    e.tfinger.y = 1.0f - 0.2f;
    rig.devices().HandleEvent(e);
    rig.tw.Frame();
    EXPECT_TRUE(rig.tw->input().GetKeyDown(KeyCode::Mouse0));

    rig.Load("Nav");
    EXPECT_TRUE(rig.IsDefault()) << "a scene without the section gets the default layout";
    EXPECT_EQ(rig.devices().touchControls().fingerCount(), 0) << "the finger on the old layout is lifted";
    // The lifted finger's key is let go for readers only when the next frame begins.
    rig.tw.Frame();
    EXPECT_FALSE(rig.tw->input().GetKey(KeyCode::Mouse0));
    rig.Load("Play");
    rig.Load("Plain");
    EXPECT_TRUE(rig.IsDefault());
    EXPECT_TRUE(rig.tw.Warnings().empty());
}

TEST(SceneTouchLayoutTest, DevicesMadeAfterTheSceneLoadedStillTakeItsLayout) {
    SceneRig rig;
    rig.Load("Play");
    ExpectPlayLayout(rig.devices().touchLayout());
}

TEST(SceneTouchLayoutTest, ABrokenSectionIsReportedByFieldAndTheDefaultKept) {
    struct Case {
        const char* scene;
        const char* names; // what the warning must say about where
    };
    // The expected text walks down to the faulty value, with list elements counted from 0.
    for (Case c : {Case{"BadType", "field 'buttons', element 0, field 'rect', field 'x'"},
                   Case{"BadField", "field 'joystik'"}, Case{"NotObject", "expected an object"}}) {
        SCOPED_TRACE(c.scene);
        SceneRig rig;
        rig.devices();
        rig.Load("Play");
        // Leaves only what the broken scene's load reports. That load must itself succeed, as Load
        // asserts: a bad touch section costs the scene its layout and nothing else.
        rig.tw.log().Clear();
        rig.Load(c.scene);
        EXPECT_TRUE(rig.IsDefault());
        EXPECT_TRUE(rig.tw.log().Contains(LogLevel::Warning, std::string("scene '") + c.scene + "' settings 'touch'"));
        EXPECT_TRUE(rig.tw.log().Contains(LogLevel::Warning, c.names))
            << (rig.tw.Warnings().empty() ? "" : rig.tw.Warnings()[0]);
    }
}

} // namespace
} // namespace engine
