// The laser gun in a real physics world: the fire loop while the button is held, the beam's two
// points on a hit and a miss, damage only to a living enemy, the short-lived impact effect, and
// loading from a scene file with the fire button bound to press and release.

#include "engine/app/EngineTypes.h"
#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/scene/SceneFile.h"
#include "engine/ui/Button.h"
#include "game/GameTypes.h"
#include "game/enemy/Hexmora.h"
#include "game/weapons/LaserGun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::testing::TestWorld;

// Compares each axis on its own and does not stop the test on a mismatch. The default tolerance
// absorbs the rounding of float transforms and ray hits.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A camera at the origin looking down +Z with the gun in view below and right of the centre.
struct Range {
    // The order matters: types are registered and the test clips installed before objects use
    // them, and the closing frame lets the components start, so that a test can fire at once.
    Range() {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        engine::audiotest::UseTestClips(tw.world());
        engine::PhysicsWorld::Of(tw.world());

        GameObject& view = tw.Create("Camera");
        view.SetTag("MainCamera");
        camera = view.AddComponent<engine::Camera>();
        GameObject& gunObject = tw.Create("Gun", &view);
        gunObject.transform().SetLocalPosition({0.2f, -0.2f, 0.4f});
        muzzle = &tw.Create("Muzzle", &gunObject).transform();
        // With the camera at the origin, the muzzle ends up at (0.2, -0.2, 0.7). It lies off the
        // view axis, so a beam starting at the camera instead of the muzzle would be noticed.
        muzzle->SetLocalPosition({0, 0, 0.3f});
        line = tw.Create("Beam", &gunObject).AddComponent<engine::LineRenderer>();
        // The beam starts hidden, so a test that finds it enabled knows that a shot turned it on.
        line->SetEnabled(false);
        sound = gunObject.AddComponent<engine::AudioSource>();
        sound->clip = "sounds/half-second.wav";
        // Playing on awake would add to the play count, and Shots() relies on that count being 0
        // before the first shot.
        sound->playOnAwake = false;
        spark = &tw.Create("Spark", nullptr, false);
        spark->AddComponent<engine::ParticleBurst>();

        gun = gunObject.AddComponent<LaserGun>();
        gun->firePoint = muzzle;
        gun->laserLine = line;
        gun->shootSound = sound;
        gun->impactEffect = spark;
        tw.Frame();
    }

    // A 1-unit box centred on the view axis at distance `z`.
    GameObject& Target(const std::string& name, const std::string& tag, float z) {
        // The near face lies half a unit before the centre, so a box at z = 5 is hit at z = 4.5.
        GameObject& o = engine::physicstest::Box(tw, name, {0, 0, z});
        o.SetTag(tag);
        return o;
    }
    Hexmora& Enemy(float z, const std::string& tag = "Enemy") {
        GameObject& o = Target("Hexmora", tag, z);
        // The enemy component goes on the same object as the collider and the tag. Callers run a
        // frame afterwards so that it starts before it is shot.
        return *o.AddComponent<Hexmora>();
    }
    // Shots are counted through the sound, so this stays at 0 when a test takes the sound away
    // from the gun, even though the gun still fires.
    int Shots() const { return sound->playCount(); }
    void Tap() {
        // No frame passes between press and release, so the one shot of a tap has to be fired
        // inside the press call itself.
        gun->OnShootButtonDown();
        gun->OnShootButtonUp();
    }
    // Active copies of the impact effect (the template itself is switched off).
    size_t Sparks() { return tw->FindObjectsOfType<engine::ParticleBurst>().size(); }
    engine::Ray ViewRay() const { return camera->ViewportPointToRay({0.5f, 0.5f, 0}); }

    // Declared first and therefore destroyed last. The pointers below refer to objects owned by
    // this world and are valid only as long as it lives.
    TestWorld tw;
    engine::Camera* camera = nullptr;
    engine::Transform* muzzle = nullptr;
    engine::LineRenderer* line = nullptr;
    engine::AudioSource* sound = nullptr;
    GameObject* spark = nullptr;
    LaserGun* gun = nullptr;
};

// Each case holds the button for a number of frames, counts the shots, then runs on after the
// release to show that a wait still pending fires nothing.
TEST(LaserGunTest, HoldingFiresOncePerDurationAndTheReleaseEndsTheLoopWithoutAnotherShot) {
    struct Case {
        float laserDuration;
        double frameSeconds;
        int heldFrames;
        int shots; // while held; a wait ends in the first frame at or after its end
    };
    // In the last case 0.05f is slightly larger than the double 0.05, so one frame per shot needs
    // a time comparison with some tolerance. A strict one would fire every second frame and give 6
    // shots instead of 11.
    const Case cases[] = {
        {0.05f, 0.02, 30, 11}, // shots 0.06 s apart: frames 0, 3, 6 ... 30
        {0.05f, 0.02, 2, 1},   // released before the first wait ends
        {0.25f, 0.125, 8, 5},  // a wait ending exactly on a frame: frames 0, 2, 4, 6, 8
        {0.05f, 0.05, 10, 11}, // a frame per shot: the cap of 20 shots a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.laserDuration << ", frames of " << c.frameSeconds
                                        << ", held " << c.heldFrames);
        // A new range for each case keeps play counts and waiting loops from leaking into the next
        // one.
        Range r;
        r.gun->laserDuration = c.laserDuration;
        r.gun->OnShootButtonDown();
        EXPECT_TRUE(r.gun->IsFiring());
        EXPECT_EQ(r.Shots(), 1) << "the first shot goes at the press";
        r.tw.Frames(c.heldFrames, c.frameSeconds);
        EXPECT_EQ(r.Shots(), c.shots);
        r.gun->OnShootButtonUp();
        EXPECT_FALSE(r.gun->IsFiring());
        // Twenty frames are far longer than the laser duration in each case, so a loop still
        // waiting at the release gets its chance to wake and must end without firing.
        r.tw.Frames(20, c.frameSeconds);
        EXPECT_EQ(r.Shots(), c.shots) << "no shot after the release";
    }
}

TEST(LaserGunTest, ATapFiresExactlyOneShot) {
    Range r;
    r.Tap();
    r.tw.Frames(30);
    EXPECT_EQ(r.Shots(), 1);
    EXPECT_FALSE(r.gun->IsFiring());
}

// A second press does not replace the loop already running, so the fire rate doubles. By frame 9
// the first loop has fired 4 times and the second 3 times, which makes 7, and a single release
// ends both.
TEST(LaserGunTest, APressWhileAnEarlierLoopWaitsStartsASecondLoopUntilTheRelease) {
    Range r;
    r.gun->OnShootButtonDown(); // shots at frames 0, 3, 6, 9
    r.tw.Frame();
    r.gun->OnShootButtonDown(); // a second loop: shots at frames 1, 4, 7
    r.tw.Frames(8);
    EXPECT_EQ(r.Shots(), 7);
    r.gun->OnShootButtonUp();
    r.tw.Frames(10);
    EXPECT_EQ(r.Shots(), 7) << "both loops end at their next step";
}

// Covers a hit, misses with a long and a short range, a target beyond the range, and one just
// inside it.
TEST(LaserGunTest, TheBeamRunsFromTheMuzzleToTheHitOrTheFullRangeAndHidesAfterTheDuration) {
    struct Case {
        float targetDistance; // 0: nothing in view
        float laserRange;
        bool hit;
    };
    for (Case c : {Case{6, 100, true}, Case{0, 100, false}, Case{0, 8, false}, Case{20, 8, false}, Case{6, 8, true}}) {
        SCOPED_TRACE(testing::Message() << "target at " << c.targetDistance << ", range " << c.laserRange);
        Range r;
        r.gun->laserRange = c.laserRange;
        if (c.targetDistance > 0) r.Target("Wall", "Untagged", c.targetDistance);
        engine::Ray ray = r.ViewRay();
        r.Tap();

        // Asserted, because the two reads below need both points to exist.
        ASSERT_EQ(r.line->positionCount(), 2);
        ExpectNear(r.line->GetPosition(0), r.muzzle->position());
        // A hit ends on the near face, so a target at 6 gives z = 5.5. A miss is measured along
        // the view ray from the ray's own origin, not from the muzzle.
        Vec3 end = c.hit ? Vec3{0, 0, c.targetDistance - 0.5f} : ray.origin + ray.direction * c.laserRange;
        ExpectNear(r.line->GetPosition(1), end);
        EXPECT_TRUE(r.line->enabled());
        EXPECT_EQ(r.Shots(), 1) << "a miss still plays the sound";

        // The button is already released here, so hiding the beam must not depend on it being
        // held. With a duration of 0.05 s the beam survives 0.04 s and is gone at 0.06 s.
        r.tw.Frames(2); // 0.04 s
        EXPECT_TRUE(r.line->enabled());
        r.tw.Frame(); // 0.06 s
        EXPECT_FALSE(r.line->enabled());
    }
}

// Damage needs both the tag and a living enemy, while the impact effect needs only a hit. The 90
// is the starting health of 100 less the gun's default damage of 10.
TEST(LaserGunTest, OnlyALivingEnemyTaggedEnemyTakesTheDamageAndEveryHitSpawnsTheImpact) {
    struct Case {
        const char* tag;
        bool alive;
        int health;
    };
    for (Case c :
         {Case{"Enemy", true, 90}, Case{"Untagged", true, 100}, Case{"Player", true, 100}, Case{"Enemy", false, 100}}) {
        SCOPED_TRACE(testing::Message() << c.tag << ", alive " << c.alive);
        Range r;
        Hexmora& enemy = r.Enemy(5, c.tag);
        r.tw.Frame();
        // Set after the frame in which the enemy starts. Health stays at 100, so the last case
        // shows that the gun goes by this flag and not by the health left.
        enemy.isAlive = c.alive;
        r.Tap();
        EXPECT_EQ(enemy.CurrentHealth(), c.health);
        EXPECT_EQ(r.Sparks(), 1u);
    }
}

TEST(LaserGunTest, AnEnemyTaggedColliderWithoutTheEnemyOnItIsJustAWall) {
    Range r;
    r.Target("Statue", "Enemy", 5);
    // The tag alone promises no enemy component. The shot must treat the box as a plain surface,
    // with beam end and impact as usual and no warning.
    r.gun->damageAmount = 1000;
    r.Tap();
    ExpectNear(r.line->GetPosition(1), {0, 0, 4.5f});
    EXPECT_EQ(r.Sparks(), 1u);
    EXPECT_TRUE(r.tw.Warnings().empty());
}

TEST(LaserGunTest, HoldingOnALivingEnemyTakesDamageAmountPerShot) {
    Range r;
    Hexmora& enemy = r.Enemy(5);
    r.gun->damageAmount = 7;
    r.tw.Frame();
    r.gun->OnShootButtonDown();
    r.tw.Frames(6); // shots at frames 0, 3, 6
    r.gun->OnShootButtonUp();
    r.tw.Frames(10);
    EXPECT_EQ(r.Shots(), 3);
    // Three shots of 7 leave 79, so damage follows the field on the gun and is applied once per
    // shot.
    EXPECT_EQ(enemy.CurrentHealth(), 100 - 3 * 7);
}

TEST(LaserGunTest, TheImpactEffectFacesAlongTheSurfaceNormalAndGoesAHundredthOfASecondLater) {
    Range r;
    r.Target("Wall", "Untagged", 5);
    r.Tap();
    // The search skips inactive objects, so the switched-off template is not counted and the
    // single result has to be the copy.
    std::vector<engine::ParticleBurst*> sparks = r.tw->FindObjectsOfType<engine::ParticleBurst>();
    ASSERT_EQ(sparks.size(), 1u);
    engine::Transform& copy = sparks[0]->transform();
    EXPECT_NE(&copy.gameObject(), r.spark);
    ExpectNear(copy.position(), {0, 0, 4.5f});
    // The face that was hit looks back at the camera, so its normal, and with it the copy's
    // forward direction, is -Z.
    ExpectNear(copy.forward(), {0, 0, -1});

    // A default frame of 0.02 s would already step over the effect's whole life of 0.01 s. Frames
    // of 0.004 s show it alive at 0.008 s and gone at 0.012 s.
    r.tw.Frames(2, 0.004); // 0.008 s
    EXPECT_EQ(r.Sparks(), 1u);
    r.tw.Frame(0.004); // 0.012 s
    EXPECT_EQ(r.Sparks(), 0u);
    EXPECT_FALSE(r.spark->activeSelf()) << "the template stays as it was";
    EXPECT_EQ(r.tw->FindByPath("Spark"), r.spark);
}

TEST(LaserGunTest, AMissSpawnsNoImpact) {
    Range r;
    r.Tap();
    EXPECT_EQ(r.Sparks(), 0u);
}

// All four optional references are cleared. The enemy is still hit without a fire point, because
// the aim comes from the camera and the muzzle only places the beam.
TEST(LaserGunTest, WithoutSoundEffectOrBeamAShotStillDamagesQuietly) {
    Range r;
    r.gun->shootSound.Reset();
    r.gun->impactEffect.Reset();
    r.gun->laserLine.Reset();
    r.gun->firePoint.Reset();
    Hexmora& enemy = r.Enemy(5);
    r.tw.Frame();
    // Clearing the log here leaves only warnings caused by the shot for the check at the end.
    r.tw.log().Clear();
    r.Tap();
    r.tw.Frames(5);
    EXPECT_EQ(enemy.CurrentHealth(), 90);
    EXPECT_EQ(r.Shots(), 0);
    EXPECT_EQ(r.Sparks(), 0u);
    EXPECT_TRUE(r.tw.Warnings().empty());
}

TEST(LaserGunTest, WithoutAMainCameraItWarnsOnceAndDoesNotFire) {
    Range r;
    Hexmora& enemy = r.Enemy(5);
    r.tw.Frame();
    r.tw.log().Clear();
    r.camera->SetEnabled(false);
    r.gun->OnShootButtonDown();
    // Ten frames leave time for attempts at frames 0, 3, 6 and 9, so a warning for each attempt
    // would give 4 instead of 1.
    r.tw.Frames(10);
    r.gun->OnShootButtonUp();
    EXPECT_EQ(enemy.CurrentHealth(), 100);
    EXPECT_EQ(r.Shots(), 0);
    EXPECT_EQ(r.tw.log().Count(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(r.tw.log().Contains(engine::LogLevel::Warning, "no main camera"));
}

TEST(LaserGunTest, PuttingTheGunAwayWhileFiringHidesTheBeamAndStopsFiring) {
    Range r;
    r.gun->OnShootButtonDown();
    ASSERT_TRUE(r.line->enabled());
    // The release is never sent, so switching the object off must itself end the firing and hide
    // the beam, which would otherwise stay visible with nothing left to hide it.
    r.gun->gameObject().SetActive(false);
    EXPECT_FALSE(r.gun->IsFiring());
    EXPECT_FALSE(r.line->enabled());
    r.gun->gameObject().SetActive(true);
    // Switching the gun back on must not revive the old loop. Ten frames would be enough for
    // further shots, yet the count stays at the one from the press.
    r.tw.Frames(10);
    EXPECT_EQ(r.Shots(), 1);
    EXPECT_FALSE(r.line->enabled());
}

// The world is built from scene text alone, so this checks the reflected field and operation names
// as well as the gun. Renaming one breaks scenes that use it.
TEST(LaserGunTest, LoadsFromASceneFileWithTheFireButtonBoundToPressAndRelease) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    constexpr const char* kScene = R"({"objects": [
      {"id": "gun", "name": "Gun", "components": [
         {"type": "LaserGun", "fields": {"firePoint": "muzzle", "laserLine": "beam", "laserRange": 30,
                                         "laserDuration": 0.1, "damageAmount": 25}}],
       "children": [{"id": "muzzle", "name": "Muzzle"},
                    {"id": "beam", "name": "Beam", "components": [{"type": "LineRenderer"}]}]},
      {"id": "fire", "name": "Fire", "components": [{"type": "Button", "fields": {
         "onPress": [{"target": "gun", "component": "LaserGun", "operation": "OnShootButtonDown"}],
         "onRelease": [{"target": "gun", "component": "LaserGun", "operation": "OnShootButtonUp"}]}}]},
      {"id": "plain", "name": "Plain", "components": [{"type": "LaserGun"}]}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(kScene, "guns.json"), "");

    LaserGun* gun = tw->Find("Gun")->GetComponent<LaserGun>();
    ASSERT_NE(gun, nullptr);
    // Scene fields name objects by id, and each id is resolved to what the field holds: a
    // transform for the fire point, a line renderer for the beam. Fields left out stay null.
    EXPECT_EQ(gun->firePoint.Get(), &tw->Find("Gun/Muzzle")->transform());
    EXPECT_EQ(gun->laserLine.Get(), tw->Find("Gun/Beam")->GetComponent<engine::LineRenderer>());
    EXPECT_EQ(gun->shootSound.Get(), nullptr);
    EXPECT_EQ(gun->impactEffect.Get(), nullptr);
    EXPECT_FLOAT_EQ(gun->laserRange, 30);
    EXPECT_FLOAT_EQ(gun->laserDuration, 0.1f);
    EXPECT_EQ(gun->damageAmount, 25);

    // This gun sets no fields, so the values below pin the defaults that scenes get when they
    // leave them out.
    LaserGun* plain = tw->Find("Plain")->GetComponent<LaserGun>();
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->laserRange, 100);
    EXPECT_FLOAT_EQ(plain->laserDuration, 0.05f);
    EXPECT_EQ(plain->damageAmount, 10);
    EXPECT_FALSE(plain->IsFiring());

    auto* button = tw->Find("Fire")->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    tw.Frame();
    button->OnPointerDown();
    // The scene has no camera to aim with, so the test looks only at the firing state, which the
    // press sets even when no shot can go.
    EXPECT_TRUE(gun->IsFiring());
    button->OnPointerUp();
    EXPECT_FALSE(gun->IsFiring());
}

} // namespace
} // namespace zorvik
