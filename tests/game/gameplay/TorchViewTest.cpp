// The torch never leaves the view black: with the house's player pressed against a plain wall in
// the dark, the beam (and its spill) light the whole frame, not a disc off in one corner.
#include "engine/app/EngineTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Image.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "game/GameTypes.h"
#include "support/OffscreenGl.h"
#include "support/TestPaths.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zorvik {
namespace {

using engine::Vec3;

TEST(TorchViewTest, PressedAgainstAWallTheTorchLightsTheWholeView) {
    constexpr int kWidth = 320, kHeight = 180;
    std::string why;
    std::unique_ptr<engine::Window> window = engine::testing::OpenOffscreenWindow(false, kWidth, kHeight, why);
    if (!window) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::WorldOptions options;
    options.contentDirectory = engine::testing::TestsDirectory().parent_path() / "content";
    {
        engine::testing::TestWorld tw(options);
        auto& renderer = tw->AddSubsystem(std::make_unique<engine::Renderer>(tw.world(), *window));
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        engine::RenderSettings settings;
        settings.ambientColor = {0, 0, 0, 1}; // nothing but the torch
        renderer.SetSettings(settings);
        // A wall across +z with its face at z = 0.16 from the player's root (the body's radius),
        // and a floor, both a plain light plaster.
        ASSERT_EQ(tw.LoadSceneText(R"({"objects": [
            {"template": "templates/Player.json", "id": "player", "name": "Player", "position": [0, 0.55, 0]},
            {"name": "Wall", "position": [0, 1.5, 0.26], "scale": [6, 3, 0.2], "components": [
                {"type": "MeshRenderer", "fields": {"mesh": "builtin:cube", "material": {"color": [0.7, 0.68, 0.64]}}},
                {"type": "BoxCollider"}]},
            {"name": "Floor", "position": [0, -0.05, 0], "scale": [6, 0.1, 6], "components": [
                {"type": "MeshRenderer", "fields": {"mesh": "builtin:cube", "material": {"color": [0.5, 0.45, 0.4]}}},
                {"type": "BoxCollider"}]}]})"),
                  "");
        tw.Frames(3);
        engine::Image image;
        renderer.RequestCapture([&](const engine::Image& i) { image = i; });
        tw.Frame();
        ASSERT_EQ(image.width, kWidth);

        int black = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                engine::Color c = image.Pixel(x, y);
                if (c.r + c.g + c.b < 0.06f) ++black;
            }
        double blackShare = static_cast<double>(black) / (kWidth * kHeight);
        EXPECT_LT(blackShare, 0.02) << "a share of " << blackShare << " of the view is black";
        // The middle of the view, where the crosshair aims, is the best lit.
        engine::Color centre = image.Pixel(kWidth / 2, kHeight / 2);
        engine::Color corner = image.Pixel(2, 2);
        EXPECT_GT(centre.r + centre.g + centre.b, corner.r + corner.g + corner.b);
    }
}

} // namespace
} // namespace zorvik
