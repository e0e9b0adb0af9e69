// What the cat holds stays out of the way: with the house's player and play interface at
// 1280x720, every item the house has, held at the hand point, covers at most a tenth of the view,
// leaves the crosshair clear and lies under no on-screen button or control.
#include "engine/app/EngineTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/InterfaceSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/GameTypes.h"
#include "support/TestPaths.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::Vec3;
using engine::testing::TestWorld;

struct ViewRect {
    float x0 = 1, y0 = 1, x1 = 0, y1 = 0; // viewport units, origin bottom-left
    float Area() const { return std::max(0.0f, x1 - x0) * std::max(0.0f, y1 - y0); }
    bool Overlaps(const ViewRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    bool Contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

engine::WorldOptions HouseContent() {
    engine::WorldOptions options;
    options.contentDirectory = engine::testing::TestsDirectory().parent_path() / "content";
    return options;
}

// The part of the view the object's meshes take: their bounds' corners seen by the camera,
// clipped to the view.
ViewRect Covered(const engine::Camera& camera, engine::GameObject& object) {
    ViewRect r;
    for (engine::MeshRenderer* renderer : object.GetComponentsInChildren<engine::MeshRenderer>()) {
        std::string shape = renderer->mesh.substr(renderer->mesh.find(':') + 1);
        std::optional<engine::MeshData> mesh = engine::MakeBuiltinMesh(shape);
        if (!mesh) {
            ADD_FAILURE() << "an item drawn with " << renderer->mesh << ", which this check cannot measure";
            continue;
        }
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        for (Vec3 p : mesh->positions) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        for (int corner = 0; corner < 8; ++corner) {
            Vec3 local{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
            Vec3 v = camera.WorldToViewportPoint(renderer->transform().TransformPoint(local));
            EXPECT_GT(v.z, camera.nearClipPlane) << "all of it in front of the camera";
            r.x0 = std::min(r.x0, std::clamp(v.x, 0.0f, 1.0f));
            r.x1 = std::max(r.x1, std::clamp(v.x, 0.0f, 1.0f));
            r.y0 = std::min(r.y0, std::clamp(v.y, 0.0f, 1.0f));
            r.y1 = std::max(r.y1, std::clamp(v.y, 0.0f, 1.0f));
        }
    }
    return r;
}

TEST(HeldItemViewTest, EveryHeldItemCoversLittleOfTheViewAndNoControl) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw(HouseContent());
    const std::vector<std::string> items = {"Vase", "Plate", "Bottle", "Book", "ToyBox", "Ball", "Pot"};
    std::string scene = R"({"objects": [
        {"template": "templates/Player.json", "id": "player", "name": "Player"},
        {"template": "templates/PlayHUD.json", "id": "hud", "name": "Play HUD"})";
    for (const std::string& item : items)
        scene += R"(, {"template": "templates/)" + item + R"(.json", "name": ")" + item +
                 R"(", "position": [0, -50, 0]})";
    scene += "]}";
    ASSERT_EQ(tw.LoadSceneText(scene), "");
    engine::InterfaceSystem& ui = engine::InterfaceSystem::Of(tw.world());
    ui.SetScreenSize({1280, 720});
    tw.Frame();
    ui.UpdateLayout();

    engine::GameObject* player = tw->Find("Player");
    ASSERT_TRUE(player);
    auto* camera = player->GetComponentInChildren<engine::Camera>();
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->aspect(), 1280.0f / 720.0f);
    engine::Transform* hold = player->transform().Find("Camera Joint/Player Camera/Hold Position");
    ASSERT_TRUE(hold);

    // Every button and touch control of the play interface, shown or not.
    std::vector<std::pair<std::string, ViewRect>> controls;
    engine::GameObject* hud = tw->Find("Play HUD");
    ASSERT_TRUE(hud);
    for (const char* group : {"Action Buttons", "Touch Controls"})
        for (engine::Transform* t : hud->transform().Find(group)->children()) {
            if (t->gameObject().name() == "Look Area") continue; // the whole right half, by design under everything
            const engine::UiRect& r = t->gameObject().GetComponent<engine::RectTransform>()->rect();
            controls.push_back(
                {t->gameObject().name(), {r.x / 1280, r.y / 720, (r.x + r.width) / 1280, (r.y + r.height) / 720}});
        }
    ASSERT_GT(controls.size(), 10u);

    for (const std::string& name : items) {
        SCOPED_TRACE(name);
        engine::GameObject* item = tw->Find(name);
        ASSERT_TRUE(item);
        // As the scanner holds it: on the hand point, no offset, no turn.
        item->transform().SetParent(hold);
        item->transform().SetLocalPosition({});
        item->transform().SetLocalRotation(engine::Quat::Identity());
        ViewRect covered = Covered(*camera, *item);
        EXPECT_LE(covered.Area(), 0.10f) << "at most a tenth of the view";
        EXPECT_FALSE(covered.Contains(0.5f, 0.5f)) << "the crosshair stays clear";
        for (const auto& [control, rect] : controls) EXPECT_FALSE(covered.Overlaps(rect)) << "under " << control;
        item->transform().SetParent(nullptr);
        item->transform().SetPosition({0, -50, 0});
    }
}

} // namespace
} // namespace zorvik
