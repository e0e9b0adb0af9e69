// The joystick mover: moves its object in its own axes by the stick, with footsteps while the
// stick is pushed, and does nothing in a scene without touch controls.

#include "game/gameplay/PlayerMovement.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"
#include "engine/input/TouchLayout.h"
#include "support/AudioTestKit.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using engine::Vec2;
using engine::Vec3;
using engine::testing::TestWorld;

// Runs a joystick-driven mover through whole world frames. Each test builds a MoverRig, sets the
// stick on the world's input, steps frames and then reads the object's position and its footstep
// source. The rig's touch layout decides whether the mover gets a joystick, so it is installed
// before the object is activated. Expected distances are a speed of 5 units per second times the
// frame length.
constexpr float kDt = static_cast<float>(TestWorld::kFrameSeconds);

struct MoverRig {
    explicit MoverRig(bool touchControls = true, bool touchEnabled = true) {
        engine::AudioSystem::Of(tw.world());
        engine::audiotest::UseTestClips(tw.world());
        if (touchControls) {
            engine::InputDevices& devices = engine::InputDevices::Of(tw.world());
            engine::TouchLayout layout;
            layout.enabled = touchEnabled;
            devices.SetTouchLayout(layout);
        }
        // Created inactive so that the clip, the loop flag and the mover's source are all set
        // before the components wake.
        object = &tw.Create("Mover", nullptr, false);
        // Turned away from the world axes on purpose: a mover that used world axes would go along
        // z for a forward stick and fail.
        object->transform().SetLocalEulerAngles({0, 90, 0});
        steps = object->AddComponent<engine::AudioSource>();
        steps->clip = "sounds/one-second.wav";
        steps->loop = true;
        steps->playOnAwake = false;
        mover = object->AddComponent<PlayerMovement>();
        mover->footstepAudio = steps;
        object->SetActive(true);
        tw.Frame();
    }

    TestWorld tw;
    engine::GameObject* object = nullptr;
    engine::AudioSource* steps = nullptr;
    PlayerMovement* mover = nullptr;
};

TEST(PlayerMovementTest, TheStickMovesTheObjectInItsOwnAxes) {
    struct Case {
        Vec2 stick;
        Vec3 perFrame; // the object faces +x (yaw 90): stick forward goes +x, stick right goes -z
    };
    for (Case c :
         {Case{{0, 1}, {5 * kDt, 0, 0}}, Case{{1, 0}, {0, 0, -5 * kDt}}, Case{{0, -0.5f}, {-2.5f * kDt, 0, 0}}}) {
        SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
        MoverRig r;
        ASSERT_NE(r.mover->joystick, nullptr);
        r.tw->input().SetJoystick(c.stick);
        r.tw.Frames(10);
        Vec3 p = r.object->transform().position();
        // With 0.02 s frames a full stick gives 10 * 5 * 0.02 = 1 unit, and the half stick back
        // gives -0.5.
        EXPECT_NEAR(p.x, c.perFrame.x * 10, 1e-4f);
        EXPECT_NEAR(p.y, 0, 1e-6f);
        EXPECT_NEAR(p.z, c.perFrame.z * 10, 1e-4f);
    }
}

TEST(PlayerMovementTest, FootstepsPlayWhileTheStickIsPushedAndStopWhenItRests) {
    MoverRig r;
    EXPECT_FALSE(r.steps->isPlaying());
    r.tw->input().SetJoystick({0, 0.5f});
    r.tw.Frame();
    EXPECT_TRUE(r.steps->isPlaying());
    // Restarting the clip in each frame would bring this time back to the start. Five more frames
    // are about 0.1 s, too short for the loop to wrap.
    double into = r.steps->time();
    r.tw.Frames(5);
    EXPECT_GT(r.steps->time(), into) << "not restarted every frame";
    r.tw->input().SetJoystick({0.05f, 0.05f}); // inside the threshold
    r.tw.Frame();
    EXPECT_FALSE(r.steps->isPlaying());
    r.tw->input().SetJoystick({0.2f, 0});
    r.tw.Frame();
    EXPECT_TRUE(r.steps->isPlaying());
}

TEST(PlayerMovementTest, WithoutTouchControlsNothingMoves) {
    // The first pass has no touch layout at all, the second has one that is disabled. Both must
    // leave the joystick null.
    for (bool devices : {false, true}) {
        SCOPED_TRACE(devices);
        MoverRig r(devices, /*touchEnabled=*/false);
        EXPECT_EQ(r.mover->joystick, nullptr);
        r.tw->input().SetJoystick({0, 1});
        r.tw.Frames(5);
        EXPECT_EQ(r.object->transform().position(), (Vec3{0, 0, 0}));
        EXPECT_FALSE(r.steps->isPlaying());
    }
}

TEST(PlayerMovementTest, AMissingFootstepSourceStillMoves) {
    MoverRig r;
    r.mover->footstepAudio = nullptr;
    r.tw->input().SetJoystick({0, 1});
    r.tw.Frames(2);
    EXPECT_NEAR(r.object->transform().position().x, 10 * kDt, 1e-4f);
}

} // namespace
} // namespace zorvik
