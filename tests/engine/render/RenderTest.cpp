// Offscreen renders of small scenes, checked by their real pixels, once with a GL 3.3 core context
// and once with GLES 3.0 (the same shaders behind the other header). Skipped, with the reason,
// where no offscreen GL context can be had.
#include "support/OffscreenGl.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/Renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace engine {
namespace {

using ::testing::HasSubstr;

// Draws small scenes into an offscreen window and checks the pixels read back together with the
// renderer's counters. The fixture opens the window, then builds a world with a renderer and one
// camera on top of it, and the test bodies add shapes and lamps. Draw asks for a capture and steps
// the world once; At turns a world point into the pixel to look at. The counters describe the
// latest frame, so they are read before the next Draw.
constexpr int kWidth = 320;
constexpr int kHeight = 180;
// Its brightness is (0.1 + 0.2 + 0.6) / 3 = 0.3, between the limits used for dark (below 0.1) and
// lit (above 0.5) faces, so a sample that misses its box and hits the sky fails either check.
const Color kClear{0.1f, 0.2f, 0.6f, 1};

// A plain mean of the three channels, without weights for the eye; alpha is left out. Pure red
// gives 0.33.
float Brightness(Color c) { return (c.r + c.g + c.b) / 3; }

Material Textured(std::string texture) {
    Material m;
    m.texture = std::move(texture);
    return m;
}

// Without lighting the set colour reaches the pixel as it is, so a test can compare it directly
// and needs no lamp.
Material Unlit(Color color) {
    Material m;
    m.color = color;
    m.unlit = true;
    return m;
}

// Compares channel by channel and leaves alpha out. Channels run from 0 to 1, so a tolerance of
// 0.02 is about 5 steps of 255.
void ExpectColor(Color actual, Color expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
    EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
    EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
}

// The parameter picks the context: true for GLES, false for desktop GL core.
class RenderTest : public ::testing::TestWithParam<bool> {
protected:
    // The window comes first because the renderer needs its context, and because a machine without
    // one skips here before a folder or world is made. A skip leaves SetUp at once and the test
    // body does not run, but TearDown still does.
    void SetUp() override {
        std::string why;
        window_ = testing::OpenOffscreenWindow(GetParam(), kWidth, kHeight, why);
        if (!window_) GTEST_SKIP() << "no offscreen GL context on this machine: " << why;
        // The process id keeps test processes running side by side apart. Tests within one process
        // get the same path, so each has to leave it removed for the next.
        content_ = std::filesystem::path(::testing::TempDir()) / ("zorvik-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(content_);
        WorldOptions options;
        options.contentDirectory = content_;
        world_ = std::make_unique<World>(options);
        // Attached before the renderer is made, so messages from its start-up count in the tests
        // that expect no warnings.
        log_ = std::make_unique<LogCapture>(world_->log());
        // The world owns the renderer; the fixture keeps a plain pointer, valid until world_ is
        // reset.
        renderer_ = &world_->AddSubsystem(std::make_unique<Renderer>(*world_, *window_));
        ASSERT_TRUE(renderer_->ok()) << renderer_->error();
        RenderSettings settings;
        // Low enough that a white face reached by no lamp stays under the 0.1 brightness the tests
        // call dark.
        settings.ambientColor = {0.02f, 0.02f, 0.02f, 1};
        renderer_->SetSettings(settings);
        GameObject& eye = world_->CreateObject("Camera");
        // Unrotated, the camera looks along +Z. A unit cube at z = 0 shows it the face at z =
        // -0.5, which is why many sample points use that depth.
        eye.transform().SetPosition({0, 1, -5});
        camera_ = eye.AddComponent<Camera>();
        camera_->backgroundColor = kClear;
    }
    // Releases in the reverse order of SetUp. It also runs after a skip, when these pointers are
    // null and content_ is empty, hence the check before removing the folder.
    void TearDown() override {
        log_.reset();
        world_.reset(); // the renderer's GL objects go while the context stands
        window_.reset();
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        if (!content_.empty()) std::filesystem::remove_all(content_, ec);
    }

    // Runs one frame and returns what it drew.
    Image Draw() {
        Image image;
        // Must come before the step that draws the frame. The callback fills the local image
        // during that step; if it did not run, the image would stay empty and the size checks
        // below would fail.
        renderer_->RequestCapture([&](const Image& i) { image = i; });
        world_->Step(1.0 / 60);
        EXPECT_EQ(image.width, kWidth);
        EXPECT_EQ(image.height, kHeight);
        return image;
    }
    // The pixel where a world point lands, found with the camera's own maths.
    Color At(const Image& image, Vec3 point) const {
        // Uses the camera as it stands now, so it must not have moved since the image was drawn.
        Vec3 s = camera_->WorldToScreenPoint(point);
        // Screen y counts up from the bottom while image rows count down from the top. The middle
        // of the view, y = 90, is row 180 - 1 - 90 = 89.
        return image.Pixel(static_cast<int>(s.x), kHeight - 1 - static_cast<int>(s.y));
    }
    // The built-in cube has unit size and is centred on the position, so scale gives its edge
    // lengths. The returned component belongs to its object in the world.
    MeshRenderer& Shape(const std::string& name, const std::string& mesh, Vec3 position, Vec3 scale = {1, 1, 1},
                        Material material = {}) {
        GameObject& object = world_->CreateObject(name);
        object.transform().SetPosition(position);
        object.transform().SetLocalScale(scale);
        auto* renderer = object.AddComponent<MeshRenderer>();
        renderer->mesh = mesh;
        renderer->material = material;
        return *renderer;
    }
    // Returns the light so that a caller can go on to set its colour; it too belongs to the world.
    Light& PointLight(Vec3 position, float range, float intensity) {
        GameObject& object = world_->CreateObject("Lamp");
        object.transform().SetPosition(position);
        auto* light = object.AddComponent<Light>();
        light->type = LightType::Point;
        light->range = range;
        light->intensity = intensity;
        return *light;
    }

    // Declared before the world so that it would also be destroyed after it, in line with the
    // order TearDown uses.
    std::unique_ptr<Window> window_;
    std::filesystem::path content_;
    std::unique_ptr<World> world_;
    std::unique_ptr<LogCapture> log_;
    // Neither pointer owns anything; both point into world_.
    Renderer* renderer_ = nullptr;
    Camera* camera_ = nullptr;
};

// The context's name becomes part of the test's name, so a failure or a skip shows which of the
// two it concerns.
INSTANTIATE_TEST_SUITE_P(Contexts, RenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles3" : "Gl33Core"; });

TEST_P(RenderTest, LitBoxesTheLineAndTheClearColour) {
    // Two white boxes; a lamp close in front of the left one reaches only it.
    Shape("Lit box", "builtin:cube", {-1.5f, 1, 0});
    Shape("Dark box", "builtin:cube", {1.5f, 1, 0});
    // The lamp is 0.8 in front of the left box's face. The nearest point of the right box is 2.5
    // to the side and 0.8 deeper, about 2.62 away and just outside the range of 2.5.
    PointLight({-1.5f, 1, -1.3f}, 2.5f, 2);
    GameObject& beam = world_->CreateObject("Beam");
    auto* line = beam.AddComponent<LineRenderer>();
    // Runs below the boxes, whose undersides are at y = 0.5, so nothing hides it.
    line->SetPositions({{-3, 0.2f, 0}, {3, 0.2f, 0}});
    line->width = 0.12f;
    line->color = {1, 0, 0, 1};
    Image image = Draw();

    Color lit = At(image, {-1.5f, 1, -0.5f});
    Color dark = At(image, {1.5f, 1, -0.5f});
    EXPECT_GT(Brightness(lit), 0.5f) << "the lit face";
    EXPECT_LT(Brightness(dark), 0.1f) << "ambient light only";
    EXPECT_GT(Brightness(lit), Brightness(dark) + 0.4f);
    ExpectColor(At(image, {0, 0.2f, 0}), {1, 0, 0, 1}, 0.05f, "the line's colour where it runs");
    ExpectColor(image.Pixel(2, 2), kClear, 0.02f, "empty top-left corner");
    ExpectColor(image.Pixel(kWidth - 3, 2), kClear, 0.02f, "empty top-right corner");
    // The dark box's left edge falls where the camera says: inside is box, a little outside is sky.
    // (Its left side shows too, so its outline on screen is the side's far edge.)
    ExpectColor(At(image, {0.7f, 1.3f, -0.5f}), kClear, 0.02f, "just left of the dark box");
    // Screen offset follows x divided by the depth from the camera at z = -5. The box's far left
    // edge lies at 1.0 / 5.5 = 0.18 and its near one at 1.0 / 4.5 = 0.22. The sample at 0.7 / 4.5
    // = 0.16 therefore falls outside, and this one at 1.1 / 4.5 = 0.24 falls on the front face.
    EXPECT_LT(Brightness(At(image, {1.1f, 1.3f, -0.5f})), 0.1f);

    const RenderStats& stats = renderer_->stats();
    EXPECT_EQ(stats.cameras, 1);
    EXPECT_EQ(stats.lines, 1);
    EXPECT_EQ(stats.lights, 1);
    EXPECT_EQ(stats.meshesDrawn, 2);
    // 50 in all: the cubes count twice, the line's two triangles once, as it takes no part in the
    // pre-pass.
    EXPECT_EQ(stats.triangles, 2 * (2 * 12) + 2) << "two cubes (depth pre-pass and shading) and the line's strip";
    EXPECT_EQ(log_->Count(LogLevel::Warning) + log_->Count(LogLevel::Error), 0);
}

TEST_P(RenderTest, EqualMeshesAndMaterialsShareOneCall) {
    Material grey;
    grey.color = {0.5f, 0.5f, 0.5f, 1};
    Material red;
    red.color = {1, 0, 0, 1};
    for (int i = 0; i < 5; ++i)
        Shape("Grey " + std::to_string(i), "builtin:cube", {-2.0f + i, 0, 3}, {0.5f, 0.5f, 0.5f}, grey);
    for (int i = 0; i < 3; ++i)
        Shape("Red " + std::to_string(i), "builtin:cube", {-1.0f + i, 2, 3}, {0.5f, 0.5f, 0.5f}, red);
    // Shares the grey material but not the mesh, so it cannot join the cubes' batch.
    Shape("Ball", "builtin:sphere", {0, 1, 3}, {1, 1, 1}, grey);
    Shape("Behind", "builtin:cube", {0, 1, -20}, {1, 1, 1}, grey);
    MeshRenderer& hidden = Shape("Other layer", "builtin:cube", {2, 1, 3}, {1, 1, 1}, grey);
    hidden.gameObject().SetLayer(5);
    // Clears one bit and leaves the others set, so objects on the other layers stay visible.
    camera_->cullingMask = ~(1 << 5);
    MeshRenderer& off = Shape("Switched off", "builtin:cube", {0, 1, 3}, {1, 1, 1}, red);
    // A disabled renderer is counted neither as drawn nor as culled: of the 12 shapes made here, 9
    // + 2 = 11 show up in the counters.
    off.SetEnabled(false);
    Draw();

    const RenderStats& stats = renderer_->stats();
    EXPECT_EQ(stats.batches, 3) << "grey cubes, red cubes, the grey ball";
    // Three shading batches plus two pre-pass calls, one for the cubes of both colours and one for
    // the ball.
    EXPECT_EQ(stats.drawCalls, 3 + 2) << "and the depth pre-pass: one call per mesh, whatever the material";
    EXPECT_EQ(stats.meshesDrawn, 9);
    EXPECT_EQ(stats.meshesCulled, 2) << "the cube behind the camera and the one on a hidden layer";
    // 8 cubes of 12 triangles and a ball of 720 make 816, drawn twice: 1632.
    EXPECT_EQ(stats.triangles, 2 * (8 * 12 + 720));
}

TEST_P(RenderTest, EachBoxIsLitOnlyByTheLightsThatReachIt) {
    // A dim directional light goes first in the light table, and lamps that reach neither box sit
    // in view, so a box reading the wrong table entry would show the wrong colour.
    GameObject& sun = world_->CreateObject("Sun");
    auto* directional = sun.AddComponent<Light>();
    directional->type = LightType::Directional;
    directional->intensity = 0.05f;
    // At height 3 with a range of 0.5 these reach down to y = 2.5, while the box tops are at 1.5.
    for (int i = 0; i < 3; ++i) PointLight({-1.0f + i, 3, 0}, 0.5f, 3).color = {0, 0, 1, 1};
    // Range 1.5, and the other box begins 2.5 to the side, so each of these two lamps reaches just
    // one box.
    PointLight({-1.5f, 1, -1.2f}, 1.5f, 3).color = {1, 0, 0, 1};
    PointLight({1.5f, 1, -1.2f}, 1.5f, 3).color = {0, 1, 0, 1};
    Shape("Left box", "builtin:cube", {-1.5f, 1, 0});
    Shape("Right box", "builtin:cube", {1.5f, 1, 0});
    Image image = Draw();

    Color left = At(image, {-1.5f, 1, -0.5f}), right = At(image, {1.5f, 1, -0.5f});
    EXPECT_GT(left.r, 0.3f) << "the red lamp before the left box";
    EXPECT_LT(left.g, 0.1f);
    EXPECT_GT(right.g, 0.3f) << "the green lamp before the right box";
    EXPECT_LT(right.r, 0.1f);
    EXPECT_LT(left.b, 0.1f) << "the blue lamps reach neither box";
    EXPECT_LT(right.b, 0.1f);
    // The directional light is left out of this count, though it is among the 1 + 3 + 2 = 6 lights
    // below.
    EXPECT_EQ(renderer_->stats().objectLights, 2) << "one lamp for each box";
    EXPECT_EQ(renderer_->stats().lights, 6);
}

TEST_P(RenderTest, TheOutlineIsSwitchedPerObject) {
    Material white;
    white.unlit = true;
    MeshRenderer& box = Shape("Pickup", "builtin:cube", {0, 1, 0}, {1, 1, 1}, white);
    auto* outline = box.gameObject().AddComponent<Outline>();
    outline->color = {0, 1, 0, 1};
    outline->width = 0.25f;
    // The box ends at x = 0.5, so this point lies 0.08 outside it, and 0.3 is well within.
    const Vec3 rim{0.58f, 1, -0.5f}; // just beyond the box's right edge
    const Vec3 inside{0.3f, 1, -0.5f};

    Image on = Draw();
    // Kept as a number, because the next Draw replaces the counters.
    int callsOn = renderer_->stats().drawCalls;
    ExpectColor(At(on, rim), {0, 1, 0, 1}, 0.05f, "the rim while on");
    ExpectColor(At(on, inside), {1, 1, 1, 1}, 0.02f, "the box itself is untouched");

    outline->SetEnabled(false);
    Image off = Draw();
    ExpectColor(At(off, rim), kClear, 0.02f, "no rim while off");
    EXPECT_EQ(renderer_->stats().drawCalls, callsOn - 2) << "marking and hull passes are gone";
}

TEST_P(RenderTest, FogFadesDistantThingsToItsColour) {
    Material white;
    white.unlit = true;
    Shape("Near", "builtin:cube", {-1, 1, 0}, {1, 1, 1}, white);
    Shape("Far", "builtin:cube", {12, 1, 40}, {6, 6, 6}, white);
    // Starts from a copy of the current settings, so the dim ambient light stays; the change takes
    // effect through SetSettings.
    RenderSettings settings = renderer_->settings();
    settings.fog = true;
    settings.fogColor = {0.3f, 0, 0.3f, 1};
    settings.fogStart = 8;
    settings.fogEnd = 30;
    renderer_->SetSettings(settings);
    Image image = Draw();
    // This face is 4.5 in front of the camera, short of the fog's start at 8. The far one is at a
    // depth of 42, beyond its end at 30.
    ExpectColor(At(image, {-1, 1, -0.5f}), {1, 1, 1, 1}, 0.03f, "before the fog starts");
    ExpectColor(At(image, {12, 1, 37}), {0.3f, 0, 0.3f, 1}, 0.03f, "past the fog's end");
    ExpectColor(image.Pixel(2, 2), kClear, 0.02f, "the sky is the camera's, not the fog's");
}

TEST_P(RenderTest, TransparentSurfacesBlendOverWhatIsBehind) {
    Material glass;
    glass.color = {1, 0, 0, 0.5f};
    glass.unlit = true;
    glass.transparent = true;
    Shape("Glass", "builtin:quad", {0, 1, 0}, {2, 2, 1}, glass);
    Image image = Draw();
    // Half of {1, 0, 0} plus half of {0.1, 0.2, 0.6} gives {0.55, 0.1, 0.3}.
    ExpectColor(At(image, {0, 1, 0}), {0.55f, 0.1f, 0.3f, 1}, 0.03f, "half red over the blue sky");
}

TEST_P(RenderTest, TexturesShowTheRightWayUp) {
    // Left half red, right half green, top rows blue: one look tells orientation and mirroring.
    Image picture;
    picture.width = 8;
    picture.height = 8;
    picture.pixels.resize(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Four bytes per pixel, rows from the top: y = 0 is the picture's first row.
            uint8_t* p = &picture.pixels[static_cast<size_t>((y * 8 + x) * 4)];
            p[0] = y >= 2 && x < 4 ? 255 : 0;
            p[1] = y >= 2 && x >= 4 ? 255 : 0;
            p[2] = y < 2 ? 255 : 0;
            p[3] = 255;
        }
    std::string error;
    // Saved into the world's content folder before the frame is drawn, since the material names
    // the file relative to it.
    ASSERT_TRUE(picture.SavePng((content_ / "Sign.png").string(), error)) << error;
    Material sign;
    sign.texture = "Sign.png";
    sign.unlit = true;
    // The quad spans y from -1 to 3. The blue rows, 2 of 8, cover its top quarter from 2 to 3, so
    // the sample at 2.7 hits blue and those at 0.5 hit the halves below.
    Shape("Sign", "builtin:quad", {0, 1, 0}, {4, 4, 1}, sign);
    // Reaches from x = -3 to -2, where the sign begins, so it covers none of the sampled points.
    Shape("Broken", "builtin:quad", {-2.5f, -0.5f, 0}, {1, 1, 1}, Textured("missing.png"));
    Image image = Draw();
    ExpectColor(At(image, {-1, 0.5f, 0}), {1, 0, 0, 1}, 0.05f, "left half");
    ExpectColor(At(image, {1, 0.5f, 0}), {0, 1, 0, 1}, 0.05f, "right half");
    ExpectColor(At(image, {0.5f, 2.7f, 0}), {0, 0, 1, 1}, 0.05f, "the top rows are at the top");
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, "missing.png")) << "a missing texture is reported and drawn white";
}

TEST_P(RenderTest, GltfModelsDrawAndBrokenMeshesAreReportedOnce) {
    std::ifstream gltf(std::filesystem::path(ZORVIK_CONTENT_DIR) / "meshes/Table.gltf");
    ASSERT_TRUE(gltf) << "content/meshes/Table.gltf";
    // A glTF file refers to its buffer and images by relative path, so the three are copied side
    // by side. copy_file refuses to overwrite, so the folder must not still hold them from an
    // earlier test.
    for (const char* file : {"Table.gltf", "Table.bin", "TableWood.png"})
        std::filesystem::copy_file(std::filesystem::path(ZORVIK_CONTENT_DIR) / "meshes" / file, content_ / file);
    PointLight({0, 2, -2}, 8, 3);
    Shape("Table", "Table.gltf", {0, 0, 0});
    // A name with the built-in prefix that matches no shape gives a warning; a file that cannot be
    // read, as in the next line, gives an error.
    Shape("Nothing", "builtin:teapot", {0, 0, 0});
    Shape("Unreadable", "nothing.gltf", {0, 0, 0});
    Image first = Draw();
    // Exactly the table's 120 triangles, so the two broken meshes add nothing to the frame.
    EXPECT_EQ(renderer_->stats().triangles, 2 * 60)
        << "the table: a top and four legs, 5 x 12 triangles, depth then shading";
    EXPECT_GT(Brightness(At(first, {0, 0.77f, -0.2f})), 0.1f) << "the lit table top";
    // A second frame, to show that a failed mesh is remembered and not reported again.
    Draw();
    EXPECT_EQ(log_->Count(LogLevel::Warning), 1) << "the unknown built-in shape, once";
    EXPECT_EQ(log_->Count(LogLevel::Error), 1) << "the unreadable file, once";
    EXPECT_TRUE(log_->Contains("builtin:teapot"));
    EXPECT_TRUE(log_->Contains("nothing.gltf"));
}

TEST_P(RenderTest, TheTorchCastsADimShadow) {
    // A spot light above looks down on a floor with a box between them.
    Shape("Floor", "builtin:plane", {0, 0, 0});
    Shape("Box", "builtin:cube", {0, 1.5f, 0}, {1, 0.2f, 1});
    GameObject& torch = world_->CreateObject("Torch");
    torch.transform().SetPosition({0, 4, 0});
    torch.transform().SetEulerAngles({90, 0, 0});
    auto* light = torch.AddComponent<Light>();
    light->type = LightType::Spot;
    // A 90 degree cone from height 4 lights a circle of radius 4 on the floor, which takes in both
    // sample points.
    light->spotAngle = 90;
    light->range = 10;
    light->intensity = 3;
    // The camera sees under the box: its line of sight to the shaded point passes the box's height
    // at about z = -1, in front of the near edge at -0.5.
    camera_->transform().SetPosition({0, 6, -3});
    camera_->transform().SetEulerAngles({60, 0, 0});

    // The box top, 2.4 below the torch, throws a shadow reaching 0.5 x 4 / 2.4 = 0.83 from the
    // centre. The first point is inside that, and x = 1.6 is outside.
    const Vec3 underBox{0, 0, -0.3f}, open{1.6f, 0, -0.3f};
    Image without = Draw();
    EXPECT_FALSE(renderer_->stats().shadowMap);
    light->shadows = true;
    light->shadowStrength = 0.6f;
    Image with = Draw();
    EXPECT_TRUE(renderer_->stats().shadowMap);
    // Dividing by the same pixel without the shadow cancels distance and angle, leaving the
    // shadow's effect alone. Strength 0.6 leaves 1 - 0.6 = 0.4, and the ambient light lifts it
    // slightly.
    float ratio = Brightness(At(with, underBox)) / Brightness(At(without, underBox));
    EXPECT_NEAR(ratio, 0.4f, 0.12f) << "the shadow takes away its strength of the light";
    EXPECT_NEAR(Brightness(At(with, open)), Brightness(At(without, open)), 0.03f) << "no shadow in the open";
}

TEST_P(RenderTest, QualityScalesTheSceneUnderAFullSizeInterfaceAndTrimsShadowsLightsAndFog) {
    Shape("Box", "builtin:cube", {0, 1, 0}, {1, 1, 1}, Unlit({1, 1, 0, 1}));
    Shape("Lit box", "builtin:cube", {-2, 1, 0});
    PointLight({-2.8f, 1, -1}, 3, 2);
    PointLight({-1.2f, 1, -1}, 3, 2);
    int overlayWidth = 0, overlayHeight = 0;
    // Stays registered for the rest of the test and writes the size of each frame's overlay into
    // these locals.
    renderer_->AddOverlayPass([&](const OverlayContext& context) {
        overlayWidth = context.width;
        overlayHeight = context.height;
    });
    RenderQuality full;
    renderer_->SetQuality(full);
    Image sharp = Draw();
    EXPECT_EQ(renderer_->stats().sceneWidth, kWidth);
    // Both lamps are also within range of the yellow box, but it is unlit and so adds nothing to
    // this count.
    EXPECT_EQ(renderer_->stats().objectLights, 2) << "both lamps reach the lit box";

    // Half scale in each direction, 160 x 90, one lamp per mesh, and both shadows and fog switched
    // off.
    RenderQuality low{0.5f, false, 1, false};
    renderer_->SetQuality(low);
    Image scaled = Draw();
    EXPECT_EQ(renderer_->stats().sceneWidth, kWidth / 2);
    EXPECT_EQ(renderer_->stats().sceneHeight, kHeight / 2);
    EXPECT_EQ(overlayWidth, kWidth) << "the interface is drawn at the window's full size";
    EXPECT_EQ(overlayHeight, kHeight);
    // Scaled up, the scene still fills the window where the camera says it is.
    ExpectColor(At(scaled, {0, 1, -0.5f}), {1, 1, 0, 1}, 0.02f, "the box's middle");
    ExpectColor(scaled.Pixel(2, 2), kClear, 0.02f, "empty corner");
    ExpectColor(At(scaled, {0.8f, 1.3f, -0.5f}), kClear, 0.05f, "just right of the box");
    EXPECT_EQ(renderer_->stats().objectLights, 1) << "one lamp per mesh at this quality";

    // Shadows off: no shadow pass even with a shadow-casting torch. Fog off: the far box keeps its colour.
    GameObject& torch = world_->CreateObject("Torch");
    torch.transform().SetPosition({0, 4, -2});
    torch.transform().SetEulerAngles({90, 0, 0});
    auto* spot = torch.AddComponent<Light>();
    spot->type = LightType::Spot;
    spot->shadows = true;
    Shape("Far box", "builtin:cube", {3, 1, 20}, {2, 2, 2}, Unlit({0, 1, 0, 1}));
    // Fresh settings without the fixture's dim ambient light. That does not matter to the far box,
    // which is unlit.
    RenderSettings foggy;
    foggy.fog = true;
    foggy.fogColor = {0, 0, 0, 1};
    foggy.fogStart = 5;
    foggy.fogEnd = 10;
    renderer_->SetSettings(foggy);
    Image clear = Draw();
    EXPECT_FALSE(renderer_->stats().shadowMap);
    // The face is at a depth of 24, far past the fog's end at 10, so with fog it would be black.
    ExpectColor(At(clear, {3, 1, 19}), {0, 1, 0, 1}, 0.05f, "no fog at this quality");
    // Nothing but the quality changes between the two frames: the torch and the fog settings had
    // stayed in place and take effect again.
    renderer_->SetQuality(full);
    Image fogged = Draw();
    EXPECT_TRUE(renderer_->stats().shadowMap);
    ExpectColor(At(fogged, {3, 1, 19}), {0, 0, 0, 1}, 0.05f, "fogged at full quality");
    EXPECT_EQ(log_->Count(LogLevel::Warning) + log_->Count(LogLevel::Error), 0);
}

TEST_P(RenderTest, ScreenshotsAreWrittenAsPng) {
    Shape("Box", "builtin:cube", {0, 1, 0}, {1, 1, 1}, Unlit({1, 1, 0, 1}));
    std::string path = (content_ / "shot.png").string();
    bool answered = false, written = false;
    Image captured;
    // Both requests are made before the same step, so they receive the same frame and the pixels
    // can be compared exactly; PNG loses nothing.
    renderer_->RequestCapture([&](const Image& i) { captured = i; });
    renderer_->RequestScreenshot(path, [&](bool ok, const std::string&) {
        answered = true;
        written = ok;
    });
    world_->Step(1.0 / 60);
    ASSERT_TRUE(answered && written);
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::string error;
    std::optional<Image> read = Image::Decode(bytes.str(), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->pixels, captured.pixels) << "the file holds the frame, rows top first";
    EXPECT_TRUE(log_->Contains(LogLevel::Info, "shot.png written (320x180)"));

    // The missing folder is not created; the callback gets the failure. As written is still true
    // from the first shot, it turns false only if this callback runs.
    renderer_->RequestScreenshot((content_ / "no/such/folder/x.png").string(),
                                 [&](bool ok, const std::string& message) {
                                     written = ok;
                                     EXPECT_THAT(message, HasSubstr("does not exist"));
                                 });
    world_->Step(1.0 / 60);
    EXPECT_FALSE(written);
}

TEST_P(RenderTest, ParticlesAndCamerasDraw) {
    GameObject& sparks = world_->CreateObject("Sparks");
    sparks.transform().SetPosition({0, 1, 0});
    auto* burst = sparks.AddComponent<ParticleBurst>();
    burst->count = 12;
    // Almost at rest, so the particles are still together at the sampled centre when the frame is
    // drawn.
    burst->speed = 0.001f;
    burst->size = 0.5f;
    burst->color = {1, 1, 0, 1};
    // Called after the fields are set, because Play creates the particles from them.
    burst->Play();
    Image image = Draw();
    EXPECT_EQ(renderer_->stats().particles, 12);
    Color centre = At(image, {0, 1, 0});
    EXPECT_GT(centre.r, 0.8f);
    EXPECT_GT(centre.g, 0.8f);

    camera_->SetEnabled(false);
    Image none = Draw();
    // The background colour belongs to the camera, so without one the frame is black and not
    // kClear.
    ExpectColor(none.Pixel(kWidth / 2, kHeight / 2), {0, 0, 0, 1}, 0.01f, "no camera draws black");
    EXPECT_EQ(renderer_->stats().cameras, 0);
}

TEST_P(RenderTest, ShadersStartWithTheContextsHeader) {
    // rfind with position 0 can match only at the very start, so a result of 0 means the header
    // begins with this line.
    EXPECT_EQ(window_->ShaderHeader().rfind(GetParam() ? "#version 300 es\n" : "#version 330 core\n", 0), 0u);
    EXPECT_TRUE(window_->isOffscreen());
    EXPECT_THAT(window_->description(), HasSubstr(GetParam() ? "OpenGL ES" : "Core"));
}

} // namespace
} // namespace engine
