// The rendering components in a headless world: scene files with them load, particles simulate
// deterministically on scaled time, lines and the free-look walker behave.
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/FreeLookCamera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleBurst.h"
#include "engine/app/EngineTypes.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "support/TestWorld.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

using ::testing::HasSubstr;

// Steps rendering components in worlds that open no window and checks their state rather than
// pixels. A test builds its own world, adds objects, sets component fields, runs frames and reads
// the results back. The options built here point a world at the real content folder and fix its
// seed, for the scene load and the seed comparison; the other tests take a default world. The
// particle tests share a fixture that fills in a burst before its object wakes.
WorldOptions RealContent(uint32_t seed = 1) {
    WorldOptions options;
    options.seed = seed;
    options.contentDirectory = ZORVIK_CONTENT_DIR;
    return options;
}

TEST(RenderComponentsTest, TheSampleRoomLoadsHeadless) {
    RegisterEngineTypes(); // the sample room holds physics, audio and interface parts too
    testing::TestWorld world(RealContent());
    ASSERT_TRUE(world->scenes().LoadBuildList());
    ASSERT_TRUE(world->scenes().LoadSceneImmediate("SampleRoom"));
    world.Frame();
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(world.Warnings().empty()) << world.Warnings().front();

    Camera* main = Camera::main(world.world());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->gameObject().name(), "Player Camera");
    EXPECT_EQ(main->pixelWidth(), Camera::kDefaultPixelWidth) << "headless rays use the default view size";
    Light* torch = world->Find("Player Camera/Torch")->GetComponent<Light>();
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->type, LightType::Spot);
    EXPECT_TRUE(torch->shadows);
    MeshRenderer* floor = world->Find("Room/Floor")->GetComponent<MeshRenderer>();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->mesh, "builtin:plane");
    EXPECT_EQ(floor->material.texture, "textures/Floorboards.png");
    EXPECT_EQ(floor->material.textureScale, Vec2(3, 4));
    LineRenderer* laser = world->Find("Laser")->GetComponent<LineRenderer>();
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->positionCount(), 2);
    EXPECT_NE(world->Find("Furniture/Small Crate")->GetComponent<Outline>(), nullptr);
    ParticleBurst* sparks = world->Find("Sparks")->GetComponent<ParticleBurst>();
    ASSERT_NE(sparks, nullptr);
    EXPECT_TRUE(sparks->isPlaying()) << "plays when it wakes";

    std::vector<std::string> errors;
    // The settings come from the active scene, so this has to follow the load above.
    RenderSettings settings = RenderSettings::FromSceneSettings(world->scenes().GetActiveSceneSettings(), errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(settings.fog);
    EXPECT_FLOAT_EQ(settings.fogEnd, 14);
}

TEST(RenderComponentsTest, RenderSettingsFallBackToDefaults) {
    // One vector serves both calls. It is checked to be empty after the first, so the single error
    // counted at the end belongs to the second.
    std::vector<std::string> errors;
    RenderSettings none = RenderSettings::FromSceneSettings(DataValue(), errors);
    EXPECT_FALSE(none.fog);
    EXPECT_TRUE(errors.empty());

    // The fog value is well formed and only fogEnd has the wrong type. Keeping the good fields and
    // dropping the bad one would give fog = true and fail the check below.
    DataValue bad = ParseDataText(R"({"render": {"fog": true, "fogEnd": "far"}})").value;
    RenderSettings broken = RenderSettings::FromSceneSettings(bad, errors);
    EXPECT_FALSE(broken.fog) << "a malformed section is taken as a whole or not at all";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("fogEnd"));
}

class ParticleBurstTest : public ::testing::Test {
protected:
    // The object starts inactive because playOnAwake is read when it wakes: the fields must be set
    // before SetActive(true), or the burst would start with the defaults. The returned reference
    // points into the world passed in and must not outlive it.
    ParticleBurst& MakeBurst(testing::TestWorld& w, bool playOnAwake = true) {
        GameObject& object = w.Create("Sparks", nullptr, false);
        object.transform().SetPosition({1, 2, 3});
        auto* burst = object.AddComponent<ParticleBurst>();
        burst->count = 25;
        burst->speed = 4;
        burst->lifetime = 1;
        burst->playOnAwake = playOnAwake;
        object.SetActive(true);
        return *burst;
    }
};

TEST_F(ParticleBurstTest, TheSameSeedGivesTheSameBurst) {
    testing::TestWorld a(RealContent(42)), b(RealContent(42)), c(RealContent(43));
    ParticleBurst& pa = MakeBurst(a);
    ParticleBurst& pb = MakeBurst(b);
    ParticleBurst& pc = MakeBurst(c);
    // Ten frames of 0.02 s make 0.2 s, well under the shortest lifetime of 0.7 s, so the 25
    // particles are still there to compare.
    a.Frames(10);
    b.Frames(10);
    c.Frames(10);
    ASSERT_EQ(pa.particles().size(), 25u);
    ASSERT_EQ(pb.particles().size(), 25u);
    bool differs = false;
    for (size_t i = 0; i < 25; ++i) {
        EXPECT_EQ(pa.particles()[i].position, pb.particles()[i].position);
        // One particle in a different place is enough; the two seeds need not disagree on each of
        // them.
        differs = differs || !(pa.particles()[i].position == pc.particles()[i].position);
    }
    EXPECT_TRUE(differs) << "another seed, another burst";
}

TEST_F(ParticleBurstTest, ParticlesFlyOnScaledTimeAndFade) {
    testing::TestWorld w;
    ParticleBurst& burst = MakeBurst(w);
    ASSERT_TRUE(burst.isPlaying());
    for (const auto& p : burst.particles()) {
        // Speed is drawn between half and the whole of the set 4, lifetime between 0.7 and 1 times
        // the set 1. The 1e-4 allows for float rounding.
        float speed = p.velocity.Length();
        EXPECT_GE(speed, 2.0f - 1e-4f);
        EXPECT_LE(speed, 4.0f + 1e-4f);
        EXPECT_GE(p.lifetime, 0.7f - 1e-4f);
        EXPECT_LE(p.lifetime, 1.0f + 1e-4f);
    }
    // A copy, since the burst's own list changes as frames run.
    std::vector<ParticleBurst::Particle> before = burst.particles();
    w->time().SetTimeScale(0);
    // These frames would be 0.4 s of unscaled time, enough for the slowest particle to move 0.8
    // units.
    w.Frames(20);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(burst.particles()[i].position, before[i].position) << "paused time freezes them";
    w->time().SetTimeScale(1);
    w.Frame(0.1);
    const auto& p = burst.particles()[0];
    // Straight-line motion, so it holds only while gravity keeps its default. Nothing has died
    // after 0.1 s, so index 0 is still the same particle.
    Vec3 expected = before[0].position + before[0].velocity * 0.1f;
    EXPECT_NEAR(Distance(p.position, expected), 0, 1e-4f);
    w.Frames(60); // 1.2 s: every particle has lived out its time
    EXPECT_TRUE(burst.particles().empty());
    EXPECT_FALSE(burst.isPlaying());
}

TEST_F(ParticleBurstTest, SpreadGravityLoopAndStop) {
    testing::TestWorld w;
    ParticleBurst& burst = MakeBurst(w, false);
    EXPECT_FALSE(burst.isPlaying()) << "not told to play on awake";
    // Spread, gravity and direction are set before Play, which gives the particles their
    // velocities at once, with no frame in between.
    burst.spread = 0;
    burst.gravity = 1;
    burst.transform().SetEulerAngles({0, 90, 0}); // forward is +X
    burst.Play();
    for (const auto& p : burst.particles()) {
        Vec3 d = p.velocity.Normalized();
        EXPECT_NEAR(d.x, 1, 1e-4f);
    }
    float vy = burst.particles()[0].velocity.y;
    w.Frame(0.1);
    // 1 x 9.81 x 0.1 s = 0.981 taken off the vertical speed in one step.
    EXPECT_NEAR(burst.particles()[0].velocity.y, vy - 0.981f, 1e-4f) << "gravity pulls";

    burst.loop = true;
    // 0.1 s + 60 x 0.02 s = 1.3 s, past the longest lifetime of 1 s, so particles found now come
    // from a later round.
    w.Frames(60);
    EXPECT_TRUE(burst.isPlaying()) << "a looping burst starts over";
    EXPECT_FALSE(burst.particles().empty());
    burst.Stop();
    EXPECT_TRUE(burst.particles().empty());
    // The count is limited when Play runs; the field itself accepts the large number.
    burst.count = 1'000'000;
    burst.Play();
    EXPECT_EQ(burst.particles().size(), static_cast<size_t>(ParticleBurst::kMaxCount));
    // A count below zero starts nothing, even though the Play before it had filled the burst to
    // the cap.
    burst.count = -4;
    burst.Play();
    EXPECT_FALSE(burst.isPlaying());
}

TEST(LineRendererTest, PointsCanBeSetAndFollowTheObjectInLocalSpace) {
    testing::TestWorld w;
    GameObject& object = w.Create("Beam");
    auto* line = object.AddComponent<LineRenderer>();
    // A new line has two points, so 0 and 1 are the valid indices below.
    EXPECT_EQ(line->positionCount(), 2);
    line->SetPosition(1, {0, 0, 5});
    line->SetPosition(2, {9, 9, 9}); // out of range: ignored
    line->SetPosition(-1, {9, 9, 9});
    EXPECT_EQ(line->GetPosition(1), Vec3(0, 0, 5));
    // Reading past the end gives the zero vector instead of failing.
    EXPECT_EQ(line->GetPosition(7), Vec3());
    line->SetPositionCount(3);
    // The added point is zero, not the {9, 9, 9} that was written to index 2 while it was out of
    // range.
    EXPECT_EQ(line->GetPosition(2), Vec3());
    line->SetPositionCount(-2);
    EXPECT_EQ(line->positionCount(), 0);

    line->SetPositions({{0, 0, 1}, {0, 0, 2}});
    object.transform().SetPosition({10, 0, 0});
    EXPECT_EQ(line->WorldPositions()[0], Vec3(0, 0, 1)) << "world-space points ignore the object";
    line->useWorldSpace = false;
    EXPECT_EQ(line->WorldPositions()[0], Vec3(10, 0, 1));
}

TEST(FreeLookCameraTest, LooksAndWalksByTheAxes) {
    testing::TestWorld w;
    GameObject& object = w.Create("Eye");
    object.transform().SetPosition({0, 1.6f, 0});
    auto* look = object.AddComponent<FreeLookCamera>();
    // Equal minimum and maximum y pin the eye at 1.6, while x and z may range from -2 to 2.
    look->boundsMin = {-2, 1.6f, -2};
    look->boundsMax = {2, 1.6f, 2};
    w.Frame();
    EXPECT_EQ(w->input().cursorLockMode(), CursorLockMode::Locked);

    Input& input = w->input();
    // 45 x 2 degrees = 90. A delta counts for one frame; if it were applied again, the walk below
    // would leave the X axis.
    input.AddAxisDelta("Mouse X", 45); // 90 degrees at the default sensitivity
    w.Frame();
    EXPECT_NEAR(look->yaw(), 90, 1e-3f);
    Vec3 f = object.transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-4f);

    // A negative delta raises the pitch, which stops at 85.
    input.AddAxisDelta("Mouse Y", -100); // far beyond the pitch limit
    w.Frame();
    EXPECT_NEAR(look->pitch(), 85, 1e-3f);

    input.SetAxis("Vertical", 1);
    // 2.5 m would be covered, but the bounds stop it at 2. Walking along the pitched view would
    // give only 2.5 x cos 85 = 0.22 m, so reaching the bound also shows the level movement.
    w.Frames(10, 0.1); // one second at 2.5 m/s along +X, level despite the pitch
    Vec3 p = object.transform().position();
    EXPECT_NEAR(p.x, 2, 1e-3f) << "stopped by the bounds";
    EXPECT_NEAR(p.y, 1.6f, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-3f);
    // Unlike a delta, an axis holds its value across frames, so it is set back to zero to leave
    // pure strafing.
    input.SetAxis("Vertical", 0);
    input.SetAxis("Horizontal", -1);
    // 4 x 0.1 s x 2.5 m/s = 1 m, inside the bound of 2.
    w.Frames(4, 0.1);
    EXPECT_NEAR(object.transform().position().z, 1, 1e-3f) << "strafing left of +X is +Z";
}

} // namespace
} // namespace engine
