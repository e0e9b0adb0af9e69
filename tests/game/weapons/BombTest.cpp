// Bombs in a real physics world: still until thrown, the fuse, the push and the destruction of
// items and other bombs around the blast (whose fuses end with them), the effect and sound, and
// the bomb's own removal after the blast.

#include "engine/app/EngineTypes.h"
#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/render/ParticleBurst.h"
#include "engine/scene/SceneFile.h"
#include "game/GameTypes.h"
#include "game/weapons/Bomb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;
using engine::physicstest::Body;
using engine::physicstest::Box;
using engine::testing::TestWorld;

// Compares axis by axis, so a failure names the axis that is off.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// No gravity unless asked for, a blast effect template (switched off) and a speaker for the bang.
struct Yard {
    Yard() {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        engine::audiotest::UseTestClips(tw.world());
        // Without gravity a released bomb or crate stays where it was put, which keeps the
        // distances to the blast exact.
        engine::PhysicsWorld::Of(tw.world()).SetGravity({0, 0, 0});
        effect = &tw.Create("Blast", nullptr, false);
        effect->AddComponent<engine::ParticleBurst>();
        speaker = tw.Create("Speaker").AddComponent<engine::AudioSource>();
        speaker->clip = "sounds/half-second.wav";
        // The play count then holds nothing but bangs.
        speaker->playOnAwake = false;
    }

    // Puts a complete bomb into the world. The object is switched on last, so the Bomb component
    // wakes with its collider, body, effect and sound in place. Fuse, force and delay can still be
    // changed on the result before the throw. The reference dies with the object, so tests that
    // outlive a bomb look it up by path or hold a Ref.
    Bomb& MakeBomb(const std::string& name, Vec3 at, float mass = 1) {
        GameObject& o = tw.Create(name, nullptr, false);
        o.SetTag("Bomb");
        o.transform().SetPosition(at);
        o.AddComponent<engine::SphereCollider>()->radius = 0.1f;
        o.AddComponent<Rigidbody>()->mass = mass;
        auto* bomb = o.AddComponent<Bomb>();
        bomb->blastEffect = effect;
        bomb->BlastSound = speaker;
        o.SetActive(true);
        return *bomb;
    }
    // A box 0.2 across with a body of mass 1, so the speed it gains equals force times time.
    Rigidbody& Crate(const std::string& name, const std::string& tag, Vec3 at) {
        GameObject& o = Box(tw, name, at, {0.2f, 0.2f, 0.2f});
        o.SetTag(tag);
        return Body(o, 1, false);
    }
    // Frames of 0.25 s: the default fuse of 2 s runs out on the eighth.
    void Quarters(int count) { tw.Frames(count, 0.25); }
    // Counts the running copies only: the switched-off template also has a ParticleBurst but is
    // not found, so the count is 0 before a blast.
    size_t Effects() { return tw->FindObjectsOfType<engine::ParticleBurst>().size(); }
    // A running total that does not drop when a bomb is removed, so two blasts in one test give 2.
    int Bangs() const { return speaker->playCount(); }

    TestWorld tw;
    GameObject* effect = nullptr;
    engine::AudioSource* speaker = nullptr;
};

// Follows one bomb from creation to the hand and out of it again, checking what each step does to
// its parent, placement, body and fuse.
TEST(BombTest, ItLiesStillUntilThrownAndIsHeldAtTheHandPoint) {
    Yard y;
    Bomb& bomb = y.MakeBomb("Bomb", {1, 0, 0});
    Rigidbody& rb = *bomb.GetComponent<Rigidbody>();
    // MakeBomb leaves this flag alone, so it was the Bomb component that set it.
    EXPECT_TRUE(rb.isKinematic) << "kinematic from creation";

    GameObject& hand = y.tw.Create("Hand");
    hand.transform().SetPosition({0, 1, 0});
    // The turn makes the rotation checks count: in the hand the local rotation must be identity,
    // and after the throw the world rotation must still be the hand's 90 degrees.
    hand.transform().SetEulerAngles({0, 90, 0});
    bomb.PickUp(&hand.transform());
    EXPECT_TRUE(rb.isKinematic);
    EXPECT_EQ(bomb.transform().parent(), &hand.transform());
    ExpectNear(bomb.transform().localPosition(), {0, 0, 0});
    EXPECT_EQ(bomb.transform().localRotation(), engine::Quat::Identity());
    // Physics runs for a few frames and must not pull the bomb out of the hand.
    y.tw.Frames(5);
    ExpectNear(bomb.transform().position(), {0, 1, 0});
    EXPECT_FALSE(bomb.IsFuseRunning());

    // A zero direction lets go without an impulse, so the bomb can be checked where the hand left
    // it.
    bomb.Throw({0, 0, 0});
    EXPECT_EQ(bomb.transform().parent(), nullptr);
    ExpectNear(bomb.transform().position(), {0, 1, 0});
    EXPECT_NEAR(engine::Angle(bomb.transform().rotation(), hand.transform().rotation()), 0, 0.01f)
        << "world placement kept";
    EXPECT_FALSE(rb.isKinematic);
    EXPECT_TRUE(bomb.IsFuseRunning());
}

TEST(BombTest, TheThrowGivesAnImpulseAlongTheNormalisedDirection) {
    struct Case {
        Vec3 direction;
        float throwForce;
        float mass;
        Vec3 velocity;
    };
    // The length of the direction does not matter: (0, 0, 5) throws like (0, 0, 1). (3, 0, 4) has
    // length 5, so the impulse is 10 x (0.6, 0, 0.8), and mass 2 halves it to (3, 0, 4). A
    // direction that is zero or too short to normalise gives no impulse at all.
    const Case cases[] = {
        {{0, 0, 1}, 20, 1, {0, 0, 20}}, {{0, 0, 5}, 20, 1, {0, 0, 20}},       {{3, 0, 4}, 10, 2, {3, 0, 4}},
        {{0, 0, 0}, 20, 1, {0, 0, 0}},  {{0, 0, 0.00001f}, 20, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A held bomb has a parent and has sat kinematic for some frames, and neither may change
        // the throw.
        for (bool fromTheHand : {false, true}) {
            SCOPED_TRACE(testing::Message() << "direction " << c.direction.x << "," << c.direction.y << ","
                                            << c.direction.z << (fromTheHand ? ", from the hand" : ", from the floor"));
            Yard y;
            Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0}, c.mass);
            bomb.throwForce = c.throwForce;
            GameObject& hand = y.tw.Create("Hand");
            hand.transform().SetPosition({0, 0, 0});
            y.tw.Frame();
            if (fromTheHand) {
                bomb.PickUp(&hand.transform());
                y.tw.Frames(3);
            }
            bomb.Throw(c.direction);
            // The impulse turns into speed in this frame's physics step: at speed 20 the bomb
            // travels 20 x 0.02 = 0.4.
            y.tw.Frame();
            Rigidbody& rb = *bomb.GetComponent<Rigidbody>();
            ExpectNear(rb.velocity, c.velocity, 0.01f);
            ExpectNear(bomb.transform().position(), c.velocity * 0.02f, 0.01f); // one physics step of flight
        }
    }
}

// Landing must not set the bomb off or hold it back, so some cases throw it down at a floor that
// it reaches well before the fuse ends.
TEST(BombTest, ItBlowsExactlyWhenTheFuseRunsOutWhereverItLands) {
    struct Case {
        float blastDelay;
        double frameSeconds;
        int framesToBlow;
        bool atTheFloor;
    };
    // The blast comes in the first frame that reaches the fuse time: 2 / 0.25 is frame 8, while 1
    // / 0.3 is 3.33 and so frame 4. In the last case 0.3f is a hair above 0.3, yet the fifteenth
    // frame of 0.02 s must still count as reaching it.
    const Case cases[] = {
        {2, 0.25, 8, false}, {2, 0.25, 8, true}, {0.5f, 0.125, 4, false}, {1, 0.3, 4, false}, {0.3f, 0.02, 15, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fuse " << c.blastDelay << ", frames of " << c.frameSeconds
                                        << (c.atTheFloor ? ", thrown at the floor" : ""));
        Yard y;
        if (c.atTheFloor) {
            engine::PhysicsWorld::Of(y.tw.world()).SetGravity({0, -9.81f, 0});
            engine::physicstest::Floor(y.tw);
        }
        Bomb& bomb = y.MakeBomb("Bomb", {0, 0.5f, 0});
        bomb.blastDelay = c.blastDelay;
        // Gravity may already be on here, but the bomb is kinematic until thrown and keeps its
        // height.
        y.tw.Frame();
        bomb.Throw(c.atTheFloor ? Vec3{0, -1, 0} : Vec3{0, 0, 1});
        // Stops one frame before the blast is due, so an early blast fails here and a late one
        // after the next frame.
        y.tw.Frames(c.framesToBlow - 1, c.frameSeconds);
        EXPECT_FALSE(bomb.HasBlown());
        EXPECT_EQ(y.Effects(), 0u);
        y.tw.Frame(c.frameSeconds);
        EXPECT_TRUE(bomb.HasBlown());
        EXPECT_EQ(y.Effects(), 1u);
    }
}

// One blast at the origin with something of each kind both inside and outside its reach. Bodies
// are pushed, while objects tagged Item or Bomb are destroyed, whether a bomb there was thrown or
// not.
TEST(BombTest, TheBlastPushesBodiesWithinItsRadiusAndDestroysItemsAndBombsThere) {
    Yard y;
    Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0});
    // Boxes 0.2 across: the near ones reach 0.4 from the blast point, into the 0.6 sphere.
    Rigidbody& crate = y.Crate("Crate", "Untagged", {0.5f, 0, 0});
    Rigidbody& enemy = y.Crate("Enemy", "Enemy", {0, 0.5f, 0});
    Rigidbody& farCrate = y.Crate("FarCrate", "Untagged", {2, 0, 0});
    y.Crate("Cup", "Item", {0, 0, 0.5f});
    y.Crate("FarCup", "Item", {0, 0, 2});
    Box(y.tw, "Vase", {0, -0.5f, 0}, {0.2f, 0.2f, 0.2f}).SetTag("Item"); // no body: destroyed all the same
    Bomb& lying = y.MakeBomb("LyingBomb", {-0.5f, 0, 0});
    Bomb& burning = y.MakeBomb("BurningBomb", {0, 0, -0.5f});
    // Longer than the default 2 s, so this bomb is still burning when the first one blows.
    burning.blastDelay = 3;
    // A Ref turns empty when its object is destroyed, which the plain references above cannot
    // show.
    engine::Ref<Bomb> lyingRef(&lying);
    engine::Ref<Bomb> burningRef(&burning);
    y.tw.Frame();
    // Thrown with no direction, both bombs burn where they lie and the distances hold.
    bomb.Throw({0, 0, 0});
    burning.Throw({0, 0, 0});

    y.Quarters(8);
    ASSERT_TRUE(bomb.HasBlown());
    EXPECT_EQ(y.tw->FindByPath("Cup"), nullptr);
    EXPECT_EQ(y.tw->FindByPath("Vase"), nullptr);
    EXPECT_EQ(y.tw->FindByPath("LyingBomb"), nullptr);
    EXPECT_EQ(y.tw->FindByPath("BurningBomb"), nullptr);
    EXPECT_FALSE(lyingRef);
    EXPECT_FALSE(burningRef);
    EXPECT_NE(y.tw->FindByPath("FarCup"), nullptr);
    EXPECT_NE(y.tw->FindByPath("Crate"), nullptr) << "other bodies are only pushed";
    EXPECT_NE(y.tw->FindByPath("Enemy"), nullptr);
    EXPECT_NE(y.tw->FindByPath("Bomb"), nullptr) << "the bomb itself stays until its removal";

    y.tw.Frame(0.02); // the push acts over the next physics step
    // Full force at the blast point, none at the radius: 500 x (1 - 0.4 / 0.6) over one 0.02 s step.
    const float pushed = 500 * (1 - 0.4f / 0.6f) * 0.02f;
    // The sum comes to about 3.33, directed straight away from the blast along the axis each box
    // sits on.
    ExpectNear(crate.velocity, {pushed, 0, 0}, 0.05f);
    ExpectNear(enemy.velocity, {0, pushed, 0}, 0.05f);
    ExpectNear(farCrate.velocity, {0, 0, 0});
    ExpectNear(bomb.GetComponent<Rigidbody>()->velocity, {0, 0, 0}); // no push on the bomb's own body

    // BurningBomb would have blown one second after the first blast, and these three seconds go
    // well beyond that.
    y.Quarters(12); // past the burning bomb's own fuse
    EXPECT_EQ(y.Bangs(), 1) << "a destroyed bomb never blows";
}

// The blast reaches both child boxes, but they belong to one body. A push for each collider would
// double its speed to about 6.67.
TEST(BombTest, ABodyMadeOfSeveralCollidersIsPushedOnce) {
    Yard y;
    Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0});
    GameObject& crate = y.tw.Create("Crate");
    crate.transform().SetPosition({0.5f, 0, 0});
    Rigidbody& body = Body(crate, 1, false);
    // Lid and base are shifted by equal amounts up and down, and both still reach to 0.4 from the
    // blast at its height, so the expected push is that of a single crate.
    Box(y.tw, "Lid", {0.5f, 0.02f, 0}, {0.2f, 0.2f, 0.2f}, &crate);
    Box(y.tw, "Base", {0.5f, -0.02f, 0}, {0.2f, 0.2f, 0.2f}, &crate);
    y.tw.Frame();
    bomb.Throw({0, 0, 0});
    y.Quarters(8);
    ASSERT_TRUE(bomb.HasBlown());
    y.tw.Frame(0.02);
    EXPECT_NEAR(body.velocity.Length(), 500 * (1 - 0.4f / 0.6f) * 0.02f, 0.05f);
}

TEST(BombTest, TheEffectAndSoundComeWithTheBlastAndGoWithTheBombAfterTheDelay) {
    struct Case {
        float destroyDelayAfterBlast;
        int framesToRemoval; // frames of 0.25 s after the blast
    };
    // A delay of 2 s is eight quarters and 0.5 s is two. A delay of 0 still takes one more frame:
    // the bomb outlives the frame it blows in.
    for (Case c : {Case{2, 8}, Case{0.5f, 2}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << "removal delay " << c.destroyDelayAfterBlast);
        Yard y;
        Bomb& bomb = y.MakeBomb("Bomb", {1, 2, 3});
        // The bomb is turned so that the effect can be seen to take its position but not its
        // rotation.
        bomb.transform().SetEulerAngles({0, 45, 0});
        bomb.destroyDelayAfterBlast = c.destroyDelayAfterBlast;
        y.tw.Frame();
        bomb.Throw({0, 0, 0});
        y.Quarters(8);
        ASSERT_TRUE(bomb.HasBlown());
        GameObject* effect = bomb.EffectInstance();
        ASSERT_NE(effect, nullptr);
        // The blast must run on a copy. Using the template itself would destroy it together with
        // the first bomb.
        EXPECT_NE(effect, y.effect);
        // The template is switched off, so the copy has to be switched on after it is made.
        EXPECT_TRUE(effect->activeSelf());
        ExpectNear(effect->transform().position(), {1, 2, 3});
        EXPECT_EQ(effect->transform().rotation(), engine::Quat::Identity());
        EXPECT_EQ(y.Bangs(), 1);
        engine::Ref<GameObject> effectRef(effect);

        // For a delay of 0 this runs no frames, and the checks below see the world as the blast
        // left it.
        y.Quarters(c.framesToRemoval - 1);
        EXPECT_TRUE(effectRef);
        EXPECT_NE(y.tw->FindByPath("Bomb"), nullptr);
        y.Quarters(1);
        EXPECT_FALSE(effectRef);
        EXPECT_EQ(y.tw->FindByPath("Bomb"), nullptr);
        EXPECT_EQ(y.tw->FindByPath("Blast"), y.effect) << "the template stays";
        EXPECT_EQ(y.Bangs(), 1);
    }
}

// The sound depends on the effect: BlastSound is still set here, yet without an effect nothing
// plays.
TEST(BombTest, WithoutAnEffectThereIsNoSoundButThePushAndDestructionStillHappen) {
    Yard y;
    Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0});
    bomb.blastEffect.Reset();
    Rigidbody& crate = y.Crate("Crate", "Untagged", {0.5f, 0, 0});
    y.Crate("Cup", "Item", {0, 0, 0.5f});
    y.tw.Frame();
    bomb.Throw({0, 0, 0});
    y.Quarters(8);
    ASSERT_TRUE(bomb.HasBlown());
    EXPECT_EQ(bomb.EffectInstance(), nullptr);
    EXPECT_EQ(y.Effects(), 0u);
    EXPECT_EQ(y.Bangs(), 0);
    EXPECT_EQ(y.tw->FindByPath("Cup"), nullptr);
    y.tw.Frame(0.02);
    // A loose bound, as the exact speed of about 3.33 is checked elsewhere; this only shows that
    // the push came.
    EXPECT_GT(crate.velocity.x, 1);
    // The default removal delay of 2 s applies with no effect to remove.
    y.Quarters(8);
    EXPECT_EQ(y.tw->FindByPath("Bomb"), nullptr);
}

TEST(BombTest, AnEffectWithoutASoundBlowsSilentlyWithAWarning) {
    Yard y;
    Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0});
    bomb.BlastSound.Reset();
    y.tw.Frame();
    bomb.Throw({0, 0, 0});
    y.Quarters(8);
    EXPECT_TRUE(bomb.HasBlown());
    EXPECT_NE(bomb.EffectInstance(), nullptr);
    EXPECT_EQ(y.Bangs(), 0);
    EXPECT_TRUE(y.tw.log().Contains(engine::LogLevel::Warning, "no BlastSound"));
}

// Both fuses end in the same frame, and the bombs lie 0.3 apart, inside each other's blast radius.
// Whichever goes first destroys the other, whose blast must then not come although it was due.
TEST(BombTest, OfTwoBombsBlowingInTheSameFrameOnlyTheFirstBlows) {
    Yard y;
    Bomb& a = y.MakeBomb("A", {0, 0, 0});
    Bomb& b = y.MakeBomb("B", {0.3f, 0, 0});
    y.tw.Frame();
    a.Throw({0, 0, 0});
    b.Throw({0, 0, 0});
    y.Quarters(7);
    EXPECT_FALSE(a.HasBlown());
    EXPECT_FALSE(b.HasBlown());
    y.Quarters(1);
    EXPECT_EQ(y.Effects(), 1u);
    EXPECT_EQ(y.Bangs(), 1);
    // Counts the survivors instead of naming one, so the test does not depend on which bomb is
    // handled first.
    int left = (y.tw->FindByPath("A") ? 1 : 0) + (y.tw->FindByPath("B") ? 1 : 0);
    EXPECT_EQ(left, 1) << "the one that blew took the other";
    // Two seconds later the survivor and its effect go too, and no second bang has been added.
    y.Quarters(8);
    EXPECT_EQ(y.tw->FindByPath("A"), nullptr);
    EXPECT_EQ(y.tw->FindByPath("B"), nullptr);
    EXPECT_EQ(y.Effects(), 0u);
    EXPECT_EQ(y.Bangs(), 1);
}

// A bomb normally removes its effect at the end of its own delay. When another blast destroys it
// first, that delay never ends, so the effect has to go along with the bomb.
TEST(BombTest, ABlownBombTakenByAnotherBlastWhileItLingersTakesItsEffectAlong) {
    Yard y;
    Bomb& lingering = y.MakeBomb("Lingering", {0, 0, 0});
    // Long enough to linger through the newcomer's fuse: that blast comes about 2.25 s after this
    // one.
    lingering.destroyDelayAfterBlast = 5;
    y.tw.Frame();
    lingering.Throw({0, 0, 0});
    y.Quarters(8);
    ASSERT_TRUE(lingering.HasBlown());
    engine::Ref<GameObject> lingeringEffect(lingering.EffectInstance());
    ASSERT_TRUE(lingeringEffect);

    Bomb& newcomer = y.MakeBomb("Newcomer", {0.3f, 0, 0});
    y.tw.Frame(0.25);
    newcomer.Throw({0, 0, 0});
    y.Quarters(8);
    ASSERT_TRUE(newcomer.HasBlown());
    EXPECT_EQ(y.tw->FindByPath("Lingering"), nullptr);
    EXPECT_FALSE(lingeringEffect) << "nothing else would remove its effect";
    EXPECT_NE(newcomer.EffectInstance(), nullptr);
    // The one effect left is the newcomer's own.
    EXPECT_EQ(y.Effects(), 1u);
    EXPECT_EQ(y.Bangs(), 2);
}

// Picking the bomb up does not stop the fuse and a second throw does not restart it. The second
// throw comes at 1.5 s, so a restarted fuse would end at 3.5 s instead of 2 s.
TEST(BombTest, ThrownAgainWhileTheFuseBurnsItStillBlowsOnceAtTheFirstThrowsTime) {
    Yard y;
    Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0});
    GameObject& hand = y.tw.Create("Hand");
    y.tw.Frame();
    bomb.Throw({0, 0, 0});
    y.Quarters(4);
    bomb.PickUp(&hand.transform());
    y.Quarters(2);
    bomb.Throw({0, 0, 0});
    y.Quarters(1);
    EXPECT_FALSE(bomb.HasBlown());
    y.Quarters(1); // 2 s after the first throw
    EXPECT_TRUE(bomb.HasBlown());
    // 1.75 s of the 2 s removal delay, so the bomb is still there to be picked up.
    y.Quarters(7);
    bomb.PickUp(&hand.transform()); // the blown bomb, picked up while it lingers
    // Throwing a blown bomb lights no new fuse and does not put off its removal, which comes one
    // quarter later as planned.
    bomb.Throw({0, 0, 0});
    y.Quarters(1);
    EXPECT_EQ(y.tw->FindByPath("Bomb"), nullptr);
    EXPECT_EQ(y.Bangs(), 1);
    EXPECT_EQ(y.Effects(), 0u);
}

TEST(BombTest, ABombDestroyedBeforeItsFuseRunsOutNeverBlows) {
    // Destroyed halfway, or in the very frame the fuse runs out (the object is still there then).
    for (int quarters : {4, 7}) {
        SCOPED_TRACE(testing::Message() << "destroyed after " << quarters << " quarters");
        Yard y;
        Bomb& bomb = y.MakeBomb("Bomb", {0, 0, 0});
        // Its near side is 0.4 from the bomb, so a blast that came after all would show in its
        // speed.
        Rigidbody& crate = y.Crate("Crate", "Untagged", {0.5f, 0, 0});
        y.tw.Frame();
        bomb.Throw({0, 0, 0});
        y.Quarters(quarters);
        y.tw->Destroy(&bomb.gameObject());
        // Three seconds, well past the end of the fuse in both cases.
        y.Quarters(12);
        EXPECT_EQ(y.Effects(), 0u);
        EXPECT_EQ(y.Bangs(), 0);
        ExpectNear(crate.velocity, {0, 0, 0});
    }
}

// The body is needed only to move the bomb. Without one the throw gives no flight but still lights
// the fuse, and the blast works from where the object stands.
TEST(BombTest, WithoutABodyItWarnsAndStillBlows) {
    Yard y;
    GameObject& o = y.tw.Create("Bomb");
    o.SetTag("Bomb");
    // The object is already active, so the warning is there as soon as the component is added.
    auto* bomb = o.AddComponent<Bomb>();
    EXPECT_TRUE(y.tw.log().Contains(engine::LogLevel::Warning, "no Rigidbody"));
    y.Crate("Cup", "Item", {0, 0, 0.5f});
    y.tw.Frame();
    bomb->Throw({0, 0, 1});
    y.Quarters(8);
    EXPECT_TRUE(bomb->HasBlown());
    EXPECT_EQ(y.tw->FindByPath("Cup"), nullptr);
}

TEST(BombTest, LoadsFromASceneFileWithDefaultsForWhatIsLeftOut) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    constexpr const char* kScene = R"({"objects": [
      {"id": "blast", "name": "Blast", "active": false},
      {"id": "bomb", "name": "Bomb", "tag": "Bomb", "components": [
         {"type": "SphereCollider", "fields": {"radius": 0.1}},
         {"type": "Rigidbody"},
         {"type": "AudioSource", "fields": {"playOnAwake": false}},
         {"type": "Bomb", "fields": {"throwForce": 12, "blastDelay": 3, "destroyDelayAfterBlast": 1,
                                     "blastRadius": 2, "blastForce": 800, "blastEffect": "blast", "BlastSound": "bomb"}}]},
      {"id": "plain", "name": "Plain", "components": [{"type": "Rigidbody"}, {"type": "Bomb"}]}
    ]})";
    // Returns the error text, so an empty string means that the scene was loaded.
    ASSERT_EQ(tw.LoadSceneText(kScene, "bombs.json"), "");

    GameObject* object = tw->Find("Bomb");
    auto* bomb = object->GetComponent<Bomb>();
    ASSERT_NE(bomb, nullptr);
    EXPECT_FLOAT_EQ(bomb->throwForce, 12);
    EXPECT_FLOAT_EQ(bomb->blastDelay, 3);
    EXPECT_FLOAT_EQ(bomb->destroyDelayAfterBlast, 1);
    EXPECT_FLOAT_EQ(bomb->blastRadius, 2);
    EXPECT_FLOAT_EQ(bomb->blastForce, 800);
    EXPECT_EQ(bomb->blastEffect.Get(), tw->FindByPath("Blast"));
    // The field names an object by its id, and the link resolves to the AudioSource on that
    // object, here the bomb's own.
    EXPECT_EQ(bomb->BlastSound.Get(), object->GetComponent<engine::AudioSource>());
    EXPECT_TRUE(object->GetComponent<Rigidbody>()->isKinematic) << "the scene's body is made kinematic";

    auto* plain = tw->Find("Plain")->GetComponent<Bomb>();
    ASSERT_NE(plain, nullptr);
    // These defaults carry the other tests: a fuse of 2 s is their eight quarters, and the radius
    // 0.6 and force 500 give the expected push. Changing one here means reworking the numbers
    // there.
    EXPECT_FLOAT_EQ(plain->throwForce, 20);
    EXPECT_FLOAT_EQ(plain->blastDelay, 2);
    EXPECT_FLOAT_EQ(plain->destroyDelayAfterBlast, 2);
    EXPECT_FLOAT_EQ(plain->blastRadius, 0.6f);
    EXPECT_FLOAT_EQ(plain->blastForce, 500);
    EXPECT_EQ(plain->blastEffect.Get(), nullptr);
    EXPECT_EQ(plain->BlastSound.Get(), nullptr);
    EXPECT_FALSE(plain->IsFuseRunning());
    EXPECT_FALSE(plain->HasBlown());
}

} // namespace
} // namespace zorvik
