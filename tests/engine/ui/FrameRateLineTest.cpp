// The F3 frame-rate line: hidden until asked for, F3 shows and hides it, the choice is stored,
// and the figures are frames and real seconds over each half second.
#include "support/ScratchDir.h"
#include "support/TestWorld.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/services/SettingsStore.h"
#include "engine/ui/FrameRateLine.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using testing::ScratchDir;
using testing::TestWorld;

constexpr double kFrame = 0.0625; // exact in binary, so eight of them make the half second

// Pressed in one frame, let go in the next.
void TapKey(TestWorld& w, KeyCode key) {
    w->input().SetKeyHeld(key, true);
    w.Frame(kFrame);
    w->input().SetKeyHeld(key, false);
    w.Frame(kFrame);
}

TEST(FrameRateLineTest, FormatsFramesPerSecondAndFrameTime) {
    struct Case {
        int frames;
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{30, 0.5, "60 fps  16.7 ms"}, Case{5, 0.5, "10 fps  100.0 ms"},
                          Case{120, 0.5, "240 fps  4.2 ms"}, Case{0, 0.5, "-- fps"}, Case{10, 0, "-- fps"}})
        EXPECT_EQ(FrameRateLine::Format(c.frames, c.seconds), c.text) << c.frames << " frames in " << c.seconds << " s";
}

TEST(FrameRateLineTest, F3ShowsAndHidesTheLineAndTheChoiceIsKept) {
    ScratchDir data;
    ASSERT_TRUE(data.Valid());
    WorldOptions options;
    options.dataDirectory = data.Path();
    {
        TestWorld w(options);
        FrameRateLine& line = FrameRateLine::Create(w.world());
        GameObject* backing = w->FindByPath("Frame Rate Line/Backing");
        ASSERT_TRUE(backing);
        EXPECT_FALSE(line.shown()) << "hidden until asked for";
        EXPECT_FALSE(backing->activeSelf());

        TapKey(w, KeyCode::F3);
        EXPECT_TRUE(line.shown());
        EXPECT_TRUE(backing->activeSelf());
        EXPECT_EQ(w->settings().GetInt(FrameRateLine::kSettingKey, -1), 1);

        // The frame after the press and seven more make the first half second: 16 fps, 62.5 ms.
        EXPECT_EQ(line.line(), "");
        w.Frames(6, kFrame);
        EXPECT_EQ(line.line(), "");
        w.Frame(kFrame);
        EXPECT_EQ(line.line(), "16 fps  62.5 ms");
        Text* label = backing->GetComponentInChildren<Text>();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text, line.line());

        TapKey(w, KeyCode::F3);
        TapKey(w, KeyCode::F3);
        EXPECT_TRUE(line.shown());
        w->settings().Flush();
    }
    TestWorld again(options);
    FrameRateLine& line = FrameRateLine::Create(again.world());
    EXPECT_TRUE(line.shown()) << "the stored choice holds in the next run";
    TapKey(again, KeyCode::F3);
    EXPECT_FALSE(line.shown());
    EXPECT_EQ(again->settings().GetInt(FrameRateLine::kSettingKey, -1), 0);
}

TEST(FrameRateLineTest, SurvivesSceneChanges) {
    TestWorld w;
    FrameRateLine& line = FrameRateLine::Create(w.world());
    line.SetShown(true);
    w.Create("Floor");
    w->DestroySceneObjects();
    w.Frames(2);
    GameObject* root = w->FindByPath("Frame Rate Line");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->scene(), kPersistentScene);
    EXPECT_FALSE(w->FindByPath("Floor"));
    EXPECT_TRUE(line.shown());
}

} // namespace
} // namespace engine
