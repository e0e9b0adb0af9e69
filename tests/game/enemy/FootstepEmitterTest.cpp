// Footsteps heard through the house: a step per stride walked, longer strides when running,
// nothing while standing, teleported or stopped in time.
#include "EnemyTestScene.h"
#include "game/enemy/FootstepEmitter.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

using engine::Vec3;
using engine::testing::TestWorld;

struct Walker {
    TestWorld tw;
    engine::GameObject* object = nullptr;
    engine::AudioSource* source = nullptr;
    FootstepEmitter* steps = nullptr;

    Walker() {
        enemytest::UseEnemyContent(tw.world());
        object = &tw.Create("Walker", nullptr, false);
        source = object->AddComponent<engine::AudioSource>();
        source->clip = "sounds/loop.wav";
        source->playOnAwake = false;
        source->spatialBlend = 1;
        steps = object->AddComponent<FootstepEmitter>();
        steps->strideLength = 0.8f;
        steps->runSpeed = 2;
        steps->runStrideLength = 1.2f;
        object->SetActive(true);
        tw.Frame();
    }

    // Walks along x at `speed` units/s for `seconds`, one frame at a time.
    void Walk(float speed, double seconds) {
        int frames = static_cast<int>(std::lround(seconds / TestWorld::kFrameSeconds));
        for (int i = 0; i < frames; ++i) {
            Vec3 p = object->transform().position();
            object->transform().SetPosition(p + Vec3{speed * static_cast<float>(TestWorld::kFrameSeconds), 0, 0});
            tw.Frame();
        }
    }
};

TEST(FootstepEmitterTest, OneStepPerStrideWalkedOrRun) {
    struct Case {
        const char* what;
        float speed;
        double seconds;
        int steps;
    };
    // The first step comes half a stride in; then one per stride.
    const Case cases[] = {
        {"walking 4 m", 1.0f, 4.0, 5}, // 0.4, 1.2, 2.0, 2.8, 3.6
        {"running 6 m", 3.0f, 2.0, 5}, // 0.6, 1.8, 3.0, 4.2, 5.4
        {"standing", 0.0f, 3.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walker w;
        w.Walk(c.speed, c.seconds);
        EXPECT_EQ(w.steps->StepsPlayed(), c.steps);
        EXPECT_EQ(w.source->playCount(), c.steps) << "each step is a one-shot from the 3D source";
    }
}

TEST(FootstepEmitterTest, ATeleportOrStoppedTimeMakesNoStep) {
    Walker w;
    w.object->transform().SetPosition({12, 0, 0}); // a day reset puts it across the house
    w.tw.Frame();
    EXPECT_EQ(w.steps->StepsPlayed(), 0);

    w.tw->time().SetTimeScale(0);
    w.Walk(1.0f, 2.0); // only a script moves things while time stands still
    EXPECT_EQ(w.steps->StepsPlayed(), 0);
}

TEST(FootstepEmitterTest, WithoutASourceItWarnsOnceAndStaysSilent) {
    TestWorld tw;
    engine::GameObject& o = tw.Create("Walker");
    o.AddComponent<FootstepEmitter>();
    tw.Frame();
    for (int i = 0; i < 200; ++i) {
        o.transform().SetPosition(o.transform().position() + Vec3{0.02f, 0, 0});
        tw.Frame();
    }
    int warnings = 0;
    for (const std::string& line : tw.Warnings())
        if (line.find("no audio source") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace zorvik
