// Items in a real physics world: hard landings make the drop sound, once per cooldown and per
// item; a held item is quiet; the player's bumps push and may make noise; a very hard landing
// breaks the item into pieces that settle and freeze after the Item is gone.

#include "engine/app/EngineTypes.h"
#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/scene/SceneFile.h"
#include "game/GameTypes.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/Item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;
using engine::physicstest::Body;
using engine::physicstest::Box;
using engine::physicstest::Floor;
using engine::physicstest::Journal;
using engine::physicstest::Listen;
using engine::testing::TestWorld;

// The drop clip plays on the controller's music source and the break clip on a vase's own source,
// so the tests can check the two sounds apart.
constexpr const char* kDropClip = "sounds/half-second.wav";
constexpr const char* kBreakClip = "sounds/one-second.wav";

// A floor, and a play controller whose drop sound is heard on its music source.
struct ItemWorld {
    // The controller's object is created inactive and switched on last, so its components wake
    // with their fields already set. Without a manager both `music` and `manager` stay null.
    explicit ItemWorld(engine::WorldOptions options = {}, bool withManager = true) : tw(options) {
        engine::RegisterAudioTypes();
        engine::audiotest::UseTestClips(tw.world());
        Floor(tw);
        if (!withManager) return;
        GameObject& o = tw.Create("GameManager", nullptr, false);
        music = o.AddComponent<engine::AudioSource>();
        music->playOnAwake = false;
        manager = o.AddComponent<GameManager>();
        manager->MusicAudioSource = music;
        manager->ItemDrop = kDropClip;
        o.SetActive(true);
    }

    // A 0.5 m cube with a body and an Item, its bottom `gap` above the floor, coming down at
    // `speed` without gravity, so it lands at exactly that speed.
    Item& Falling(const std::string& name, float speed, float gap = 0.3f, float x = 0) {
        // The cube's centre is half its height, 0.25, plus the gap above the floor. With the
        // default gap of 0.3 an item at 3 m/s lands after about 0.1 s, or five frames of 0.02 s.
        GameObject& o = Box(tw, name, {x, 0.25f + gap, 0}, {0.5f, 0.5f, 0.5f});
        Rigidbody& rb = Body(o, 1, false);
        rb.velocity = {0, -speed, 0};
        return *o.AddComponent<Item>();
    }

    // Counts how often the source was started, so a sound that has already ended still counts.
    // Without a controller the result is 0.
    int DropSounds() const { return music ? music->playCount() : 0; }

    // The enemy, wandering, with no agent or player: enough to hear and change state.
    Hexmora& Enemy(bool alive = true, bool attacking = false) {
        // Call this before launching an item: the frame it runs would also advance anything
        // already falling.
        Hexmora* enemy = tw.Create("Hexmora").AddComponent<Hexmora>();
        tw.Frame(); // its start and the controller's day reset come first, then the flags
        enemy->isAlive = alive;
        enemy->isAttacking = attacking;
        return *enemy;
    }

    TestWorld tw;
    engine::AudioSource* music = nullptr;
    GameManager* manager = nullptr;
};

// Frames until the journal has heard `count` collision enters; false when it never does.
bool UntilEnters(TestWorld& tw, const Journal& j, int count, int limit = 200) {
    // The count is a running total since Listen, so waiting for a second landing means asking for
    // 2, not for 1 again.
    return tw.FramesUntil([&] { return j.Count("CollisionEnter") >= count; }, limit) > 0;
}

TEST(ItemTest, LandingMakesTheDropSoundFromTheNoiseThresholdOn) {
    struct Case {
        float speed;
        int sounds;
    };
    // 1.9 and 2.0 lie on either side of the default noise threshold of 2; the exact value must
    // already be heard.
    for (Case c : {Case{0.5f, 0}, Case{1.9f, 0}, Case{2.0f, 1}, Case{6.0f, 1}}) {
        SCOPED_TRACE(::testing::Message() << "landing at " << c.speed);
        ItemWorld w;
        Item& item = w.Falling("Cup", c.speed);
        Journal& j = Listen(item.gameObject());
        ASSERT_TRUE(UntilEnters(w.tw, j, 1));
        // A few more frames give a second contact time to show up, so a landing that is heard
        // twice fails the test.
        w.tw.Frames(5);
        EXPECT_EQ(w.DropSounds(), c.sounds);
        EXPECT_NE(item.gameObject().GetComponent<Item>(), nullptr) << "well below the break threshold";
    }
}

TEST(ItemTest, AnItemFallingUnderGravityIsHeardOnlyFromHighEnough) {
    struct Case {
        float height; // of the drop; the landing speed is about sqrt(2 g h)
        int sounds;
    };
    // With g at about 9.81, a drop of 0.1 m lands at roughly 1.4 m/s, under the threshold of 2,
    // and one of 0.5 m at roughly 3.1 m/s, above it.
    for (Case c : {Case{0.1f, 0}, Case{0.5f, 1}}) {
        SCOPED_TRACE(::testing::Message() << "dropped from " << c.height);
        ItemWorld w;
        GameObject& o = Box(w.tw, "Book", {0, 0.25f + c.height, 0}, {0.5f, 0.5f, 0.5f});
        Body(o);
        o.AddComponent<Item>();
        w.tw.Frames(100);
        EXPECT_EQ(w.DropSounds(), c.sounds);
    }
}

TEST(ItemTest, TheCooldownLetsOneNoiseThroughPerItem) {
    struct Case {
        int framesBetween; // after the first landing, before the item is sent down again
        int sounds;
    };
    // 0.25 s is 12.5 frames; the second landing comes a few frames after the relaunch.
    for (Case c : {Case{1, 1}, Case{6, 1}, Case{20, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.framesBetween << " frames between landings");
        ItemWorld w;
        Item& item = w.Falling("Cup", 3);
        Journal& j = Listen(item.gameObject());
        ASSERT_TRUE(UntilEnters(w.tw, j, 1));
        w.tw.Frames(c.framesBetween);
        Rigidbody& rb = *item.GetComponent<Rigidbody>();
        // Lifts the bottom 0.05 m clear of the floor. The contact has to end before the journal
        // can hear another enter, and at 3 m/s the cube covers that gap in about one frame.
        rb.SetPosition({0, 0.3f, 0});
        rb.velocity = {0, -3, 0};
        ASSERT_TRUE(UntilEnters(w.tw, j, 2));
        w.tw.Frames(2);
        EXPECT_EQ(w.DropSounds(), c.sounds);
    }
}

TEST(ItemTest, TwoItemsLandingTogetherAreBothHeard) {
    ItemWorld w;
    // Same gap and speed, so both land in the same step, and four metres apart, so they cannot
    // touch each other. A cooldown shared between items would swallow one of the two sounds.
    w.Falling("Cup", 3, 0.3f, -2);
    w.Falling("Plate", 3, 0.3f, 2);
    w.tw.Frames(30);
    EXPECT_EQ(w.DropSounds(), 2) << "the cooldown belongs to each item";
}

TEST(ItemTest, AHeldItemNeitherMakesNoiseNorBreaks) {
    ItemWorld w;
    // 12 is above both the noise threshold of 2 and the break threshold of 10, so being held is
    // what stops the noise and the break.
    Item& item = w.Falling("Cup", 12);
    item.SetHeldState(true);
    EXPECT_TRUE(item.isHeld);
    Journal& j = Listen(item.gameObject());
    ASSERT_TRUE(UntilEnters(w.tw, j, 1));
    w.tw.Frames(3);
    EXPECT_EQ(w.DropSounds(), 0);
    EXPECT_NE(item.gameObject().GetComponent<Item>(), nullptr);

    item.SetHeldState(false);
    EXPECT_FALSE(item.isHeld);
}

TEST(ItemTest, WithoutAPlayControllerNoiseAndBreaksStillWork) {
    ItemWorld w({}, false);
    Item& item = w.Falling("Cup", 12);
    // Taken while the Item still exists: the break destroys the component, and `item` must not be
    // used after that.
    GameObject& cup = item.gameObject();
    w.tw.Frames(30);
    EXPECT_EQ(cup.GetComponent<Item>(), nullptr) << "the break still removes the Item";
    EXPECT_TRUE(w.tw.Warnings().empty());
}

TEST(ItemTest, TheEnemyHearsAHardLandingWhenAliveAndNotCatching) {
    using State = Hexmora::AIState;
    struct Case {
        float speed;
        bool alive;
        bool attacking;
        State state;
    };
    // The first case is the one that is heard. Each of the others changes a single condition, so a
    // failure points at the check that was missed: speed, alive or attacking.
    for (Case c : {Case{3, true, false, State::Chase}, Case{1.9f, true, false, State::Wander},
                   Case{3, false, false, State::Wander}, Case{3, true, true, State::Wander}}) {
        SCOPED_TRACE(::testing::Message()
                     << "landing at " << c.speed << ", alive " << c.alive << ", attacking " << c.attacking);
        ItemWorld w;
        Hexmora& enemy = w.Enemy(c.alive, c.attacking);
        // Starting from Wander is what makes a later Chase proof that the noise arrived.
        ASSERT_EQ(enemy.CurrentState(), State::Wander);
        w.Falling("Cup", c.speed);
        w.tw.Frames(30);
        EXPECT_EQ(enemy.CurrentState(), c.state);
        EXPECT_EQ(w.DropSounds(), c.speed >= 2 ? 1 : 0) << "the sound plays whatever the enemy does";
    }
}

TEST(ItemTest, TheBreakTellsTheEnemyAgainWithoutTheCooldown) {
    ItemWorld w;
    Hexmora& enemy = w.Enemy();
    Item& item = w.Falling("Cup", 3);
    Journal& j = Listen(item.gameObject());
    ASSERT_TRUE(UntilEnters(w.tw, j, 1));
    EXPECT_EQ(enemy.CurrentState(), Hexmora::AIState::Chase);

    // Within the cooldown another landing is not heard, the break is.
    enemy.StopChase();
    Rigidbody& rb = *item.GetComponent<Rigidbody>();
    rb.SetPosition({0, 0.3f, 0});
    rb.velocity = {0, -3, 0};
    ASSERT_TRUE(UntilEnters(w.tw, j, 2));
    EXPECT_EQ(enemy.CurrentState(), Hexmora::AIState::Wander);
    // Takes effect inside the call, with no frame in between. Of the two drop sounds counted
    // below, one belongs to the first landing and one to this break; the second landing stayed
    // silent.
    item.BreakItem();
    EXPECT_EQ(enemy.CurrentState(), Hexmora::AIState::Chase);
    EXPECT_EQ(w.DropSounds(), 2);
}

// ---- the player ---------------------------------------------------------------------------

struct PlayerBump {
    Vec3 itemVelocity; // right after the frame of the bump
    int sounds = 0;
};

// A player body sliding at `speed` into a resting item, without touching the floor itself.
PlayerBump Bump(float speed, float pushForce, bool kinematicItem, const std::string& playerTag = "Player") {
    ItemWorld w;
    GameObject& cup = Box(w.tw, "Cup", {0, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
    Rigidbody& cupRb = Body(cup);
    cupRb.isKinematic = kinematicItem;
    Item* item = cup.AddComponent<Item>();
    // A push force of 0 leaves just the ordinary collision, which the tests subtract to isolate
    // the push.
    item->playerPushForce = pushForce;
    w.tw.Frames(5); // resting on the floor

    // At the item's height, so the push direction is level before its lift.
    GameObject& player = Box(w.tw, "Player", {-0.8f, 0.25f, 0}, {0.5f, 0.3f, 0.5f});
    // The player's front starts at x = -0.55 and the cup's side is at -0.25. At the slowest speed
    // used, 0.3 m/s, closing that 0.3 m takes about 50 frames, well within the limit of 200.
    player.SetTag(playerTag);
    Body(player, 60, false).velocity = {speed, 0, 0};
    Journal& j = Listen(cup);
    // The cup already rests on the floor, so the wait below is for one enter more than the journal
    // holds now, whatever that number is.
    int before = j.Count("CollisionEnter");
    EXPECT_TRUE(w.tw.FramesUntil([&] { return j.Count("CollisionEnter") > before; }, 200) > 0);
    PlayerBump out;
    // Read before the two extra frames, because friction and gravity would change the velocity and
    // blur the comparison between two bumps.
    out.itemVelocity = cupRb.velocity;
    w.tw.Frames(2);
    out.sounds = w.DropSounds();
    return out;
}

TEST(ItemTest, ThePlayersBumpPushesADynamicItemAwayAndSlightlyUp) {
    // The same bump with and without the push: the difference is the push alone.
    PlayerBump pushed = Bump(1, 4, false);
    PlayerBump plain = Bump(1, 0, false);
    // The lift is added before normalizing, so the push keeps its full strength of 4: about 3.96
    // sideways and 0.59 up.
    Vec3 expected = Vec3{1, 0.15f, 0}.Normalized() * 4;
    Vec3 delta = pushed.itemVelocity - plain.itemVelocity;
    EXPECT_NEAR(delta.x, expected.x, 1e-3f);
    EXPECT_NEAR(delta.y, expected.y, 1e-3f);
    EXPECT_NEAR(delta.z, expected.z, 1e-3f);

    // Two runs again, since an untagged body still moves the cup by plain collision; it is the
    // difference between them that must vanish.
    PlayerBump stranger = Bump(1, 4, false, "Untagged");
    PlayerBump strangerPlain = Bump(1, 0, false, "Untagged");
    EXPECT_NEAR((stranger.itemVelocity - strangerPlain.itemVelocity).Length(), 0, 1e-4f) << "only the player pushes";
}

TEST(ItemTest, ThePlayersBumpMakesNoiseFromItsOwnThresholdOn) {
    struct Case {
        float speed;
        bool kinematic;
        int sounds;
    };
    // 0.3 is under the player's threshold of 0.5. 0.6 is above it but far below the ordinary 2, so
    // the player's rule alone can explain that noise.
    for (Case c : {Case{0.3f, false, 0}, Case{0.6f, false, 1}, Case{0.6f, true, 1}, Case{3, false, 1}}) {
        SCOPED_TRACE(::testing::Message() << "player at " << c.speed << (c.kinematic ? ", kinematic item" : ""));
        PlayerBump b = Bump(c.speed, 4, c.kinematic);
        EXPECT_EQ(b.sounds, c.sounds) << "a bump at 3 passes both thresholds and is still one noise";
        if (c.kinematic) {
            EXPECT_NEAR(b.itemVelocity.Length(), 0, 1e-5f) << "a kinematic item is not pushed";
        }
    }
    EXPECT_EQ(Bump(0.6f, 4, false, "Untagged").sounds, 0) << "anyone else needs the ordinary threshold";
}

// ---- throwing -----------------------------------------------------------------------------

TEST(ItemTest, ThrowItemMakesTheBodyDynamicAndPushesAlongTheDirection) {
    struct Case {
        Vec3 direction;
        Vec3 velocity; // throwForce 10 on a 2 kg body
    };
    // The direction is normalized, so {0, 0, 3} throws no harder than {0, 0, 1}: an impulse of 10
    // on 2 kg gives 5 m/s. A zero direction must leave the body at rest instead of dividing by its
    // length.
    for (Case c :
         {Case{{0, 0, 3}, {0, 0, 5}}, Case{{1, 1, 0}, Vec3{1, 1, 0}.Normalized() * 5}, Case{{0, 0, 0}, {0, 0, 0}}}) {
        SCOPED_TRACE(::testing::Message()
                     << "direction " << c.direction.x << "," << c.direction.y << "," << c.direction.z);
        ItemWorld w;
        GameObject& o = Box(w.tw, "Cup", {0, 3, 0});
        Rigidbody& rb = Body(o, 2, false);
        rb.isKinematic = true;
        Item* item = o.AddComponent<Item>();
        item->ThrowItem(c.direction);
        EXPECT_FALSE(rb.isKinematic);
        EXPECT_NEAR((rb.velocity - c.velocity).Length(), 0, 1e-5f);
    }
}

TEST(ItemTest, ThrowingAnItemWithoutABodyWarns) {
    ItemWorld w;
    Item* item = Box(w.tw, "Poster", {0, 2, 0}).AddComponent<Item>();
    item->ThrowItem({0, 0, 1});
    // Fatal on purpose: with no warning recorded, reading the first entry below would run past the
    // end of the list.
    ASSERT_EQ(w.tw.Warnings().size(), 1u);
    EXPECT_EQ(w.tw.Warnings()[0], "Item 'Poster' has no Rigidbody to throw.");
}

// ---- breaking -----------------------------------------------------------------------------

TEST(ItemTest, AnImpactFromTheBreakThresholdOnBreaksAndIsHeardTwice) {
    struct Case {
        float speed;
        bool breakable;
        bool breaks;
        int sounds; // the landing's noise, then the break's own drop sound
    };
    // 9.9 and 10 lie on either side of the default break threshold, and exactly 10 already breaks.
    // The break's sound follows the landing's at once, so it has to bypass the cooldown to make
    // two. At 14 an unbreakable item makes the landing noise alone.
    for (Case c : {Case{9.9f, true, false, 1}, Case{10, true, true, 2}, Case{14, false, false, 1}}) {
        SCOPED_TRACE(::testing::Message() << "landing at " << c.speed);
        ItemWorld w;
        Item& item = w.Falling("Vase", c.speed);
        item.IsBreakable = c.breakable;
        GameObject& vase = item.gameObject();
        Journal& j = Listen(vase);
        ASSERT_TRUE(UntilEnters(w.tw, j, 1));
        EXPECT_EQ(vase.GetComponent<Item>() == nullptr, c.breaks) << "gone by the end of the frame";
        w.tw.Frames(5);
        EXPECT_EQ(w.DropSounds(), c.sounds);
    }
}

// A vase of three pieces: its own body and collider, and two kinematic shards on top.
struct Vase {
    explicit Vase(ItemWorld& w, float height = 0.25f) {
        root = &Box(w.tw, "Vase", {0, height, 0}, {0.5f, 0.5f, 0.5f});
        // The root's body goes in first, so index 0 is the vase itself and 1 and 2 are the shards.
        // The tests rely on this order, because the root is dynamic from the start and the shards
        // are not.
        bodies.push_back(&Body(*root));
        for (float x : {-0.15f, 0.15f}) {
            GameObject& shard = Box(w.tw, x < 0 ? "ShardL" : "ShardR", {x, height + 0.4f, 0}, {0.25f, 0.25f, 0.25f},
                                    root);
            Rigidbody& rb = Body(shard, 0.5f);
            // Kinematic bodies ignore forces and gravity, so the shards cannot scatter until the
            // break makes them dynamic.
            rb.isKinematic = true;
            bodies.push_back(&rb);
        }
        GameObject& soundObject = w.tw.Create("Crash", nullptr, false);
        sound = soundObject.AddComponent<engine::AudioSource>();
        sound->clip = kBreakClip;
        // With this off, `isPlaying` can be true only because the break started the sound.
        sound->playOnAwake = false;
        soundObject.SetActive(true);
        item = root->AddComponent<Item>();
        item->breakSound = sound;
    }
    GameObject* root = nullptr;
    std::vector<Rigidbody*> bodies;
    engine::AudioSource* sound = nullptr;
    // Dangles after a break, once the frame has removed the component, so it must not be used from
    // then on.
    Item* item = nullptr;
};

TEST(ItemTest, BreakingScattersEveryPieceAndPlaysTheSounds) {
    ItemWorld w;
    Vase vase(w);
    w.tw.Frames(5);
    std::vector<Vec3> rest;
    // Taken right before the break as a baseline: a body lying on the floor may still carry a
    // little speed, which must not count as part of the kick.
    for (Rigidbody* rb : vase.bodies) rest.push_back(rb->velocity);

    vase.item->BreakItem();
    EXPECT_TRUE(vase.sound->isPlaying());
    EXPECT_EQ(w.DropSounds(), 1);
    for (size_t i = 0; i < vase.bodies.size(); ++i) {
        Rigidbody& rb = *vase.bodies[i];
        SCOPED_TRACE(rb.gameObject().name());
        EXPECT_FALSE(rb.isKinematic);
        // An impulse of 2..6 in a random direction: that much more speed per kilogram.
        float kick = (rb.velocity - rest[i]).Length() * rb.mass;
        // The kick is the change in velocity times the mass, so a 0.5 kg shard gains between 4 and
        // 12 m/s. The small margin allows for float rounding.
        EXPECT_GE(kick, 2 - 1e-4f);
        EXPECT_LE(kick, 6 + 1e-4f);
    }
    // The spin too: at once for a body that was dynamic already; the shards, kinematic until
    // the break, take it at the first physics step.
    EXPECT_GT(vase.bodies[0]->angularVelocity.Length(), 1);
    w.tw.Frame();
    EXPECT_EQ(vase.root->GetComponent<Item>(), nullptr);
    // Starts at 1 because the root's spin was checked before this frame.
    for (size_t i = 1; i < vase.bodies.size(); ++i)
        EXPECT_GT(vase.bodies[i]->angularVelocity.Length(), 1) << vase.bodies[i]->gameObject().name();
    vase.item = nullptr;

    // Once only: the pieces land on the floor, hard, without another sound.
    w.tw.Frames(100);
    EXPECT_EQ(w.DropSounds(), 1);
}

TEST(ItemTest, AVaseThatLandsHardFallsApartIntoSpinningPieces) {
    ItemWorld w;
    Vase vase(w, 0.55f);
    // Overrides the drop from rest. Gravity is on for this body, so it covers the 0.3 m to the
    // floor at slightly more than 12 m/s, past the break threshold of 10.
    vase.bodies[0]->velocity = {0, -12, 0};
    Journal& j = Listen(*vase.root);
    ASSERT_TRUE(UntilEnters(w.tw, j, 1));
    EXPECT_EQ(vase.root->GetComponent<Item>(), nullptr);
    EXPECT_TRUE(vase.sound->isPlaying());
    EXPECT_GT(vase.bodies[0]->angularVelocity.Length(), 1);
    w.tw.Frame();
    for (Rigidbody* rb : vase.bodies) {
        SCOPED_TRACE(rb->gameObject().name());
        EXPECT_FALSE(rb->isKinematic);
        // The root's spin was checked in the frame of the landing; since then the floor may have
        // slowed it.
        if (rb != vase.bodies[0]) {
            EXPECT_GT(rb->angularVelocity.Length(), 1);
        }
    }
}

TEST(ItemTest, TheScatterRepeatsForTheSameSeed) {
    // Builds a whole new world for each call and runs the same steps up to the break, so the seed
    // is the one thing that differs between runs.
    auto scatter = [](uint32_t seed) {
        engine::WorldOptions options;
        options.seed = seed;
        ItemWorld w(options);
        Vase vase(w);
        w.tw.Frame();
        vase.item->BreakItem();
        // Velocity and spin are collected right after the break, before another step runs, and in
        // the order of the bodies, so two runs can be compared entry by entry.
        std::vector<Vec3> out;
        for (Rigidbody* rb : vase.bodies) {
            out.push_back(rb->velocity);
            out.push_back(rb->angularVelocity);
        }
        return out;
    };
    // Seed 7 runs twice in a row within one process: the second run matches only if the random
    // numbers start afresh with each world.
    std::vector<Vec3> a = scatter(7), b = scatter(7), c = scatter(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ItemTest, AnUnbrokenItemFallsAsleepUnderItsOwnKinematicPieces) {
    ItemWorld w;
    Vase vase(w);
    // Bullet puts a body at rest to sleep after about 2 s; the pieces touching it must not wake it.
    w.tw.Frames(240);
    // The 240 frames are 4.8 s, more than twice what Bullet needs, so a body still awake here is
    // being kept awake by something.
    EXPECT_TRUE(vase.bodies[0]->IsSleeping());
    EXPECT_LT(vase.bodies[0]->angularVelocity.Length(), 1e-6f) << "no slow spin from the pieces";
    // Once broken, the pieces and the object collide again.
    vase.item->BreakItem();
    for (Rigidbody* rb : vase.bodies) EXPECT_EQ(rb->collisionGroup, 0u) << rb->gameObject().name();
}

TEST(ItemTest, BreakingAnUnbreakableItemDoesNothing) {
    ItemWorld w;
    Vase vase(w);
    vase.item->IsBreakable = false;
    vase.item->BreakItem();
    // Removal of the component shows only after a frame; without this one the next check would
    // pass even if the Item were on its way out.
    w.tw.Frame();
    EXPECT_NE(vase.root->GetComponent<Item>(), nullptr);
    EXPECT_FALSE(vase.sound->isPlaying());
    EXPECT_EQ(w.DropSounds(), 0);
    EXPECT_TRUE(vase.bodies[1]->isKinematic);
}

TEST(ItemTest, AnItemWithoutBodiesStillSoundsAndGoesWhenBroken) {
    ItemWorld w;
    GameObject& poster = Box(w.tw, "Poster", {0, 2, 0});
    Item* item = poster.AddComponent<Item>();
    item->BreakItem();
    // With no bodies there is nothing to scatter, yet the drop sound still comes within the call
    // and the component goes by the end of the next frame.
    EXPECT_EQ(w.DropSounds(), 1);
    w.tw.Frame();
    EXPECT_EQ(poster.GetComponent<Item>(), nullptr);
}

TEST(ItemTest, PiecesFreezeOnceAtRestAfterTheSettleDelayWithTheItemGone) {
    ItemWorld w;
    Vase vase(w, 1.0f);
    w.tw.Frames(2);
    vase.item->BreakItem();
    // Taken before another frame runs, so the settle times below are measured from the break
    // itself.
    const double breakTime = w.tw->time().time();
    w.tw.Frame();
    ASSERT_EQ(vase.root->GetComponent<Item>(), nullptr);

    // Nothing freezes before the delay, however still a piece may already be.
    w.tw.FramesUntil([&] { return w.tw->time().time() - breakTime >= Item::kSettleDelay - 0.05; }, 400);
    for (Rigidbody* rb : vase.bodies) EXPECT_FALSE(rb->isKinematic) << rb->gameObject().name();

    // Afterwards each piece freezes once it has been at rest for a while, and stays where it lies.
    std::vector<double> frozeAt(vase.bodies.size(), -1);
    // -1 stands for "moving" here and for "not frozen yet" in `frozeAt`; any other value is a
    // time.
    std::vector<double> restingSince(vase.bodies.size(), -1);
    for (int frame = 0; frame < 500; ++frame) {
        // Speeds are sampled before the frame, because freezing sets them to zero: looked at
        // afterwards, a piece frozen in full flight would seem to have been at rest.
        for (size_t i = 0; i < vase.bodies.size(); ++i) {
            Rigidbody* rb = vase.bodies[i];
            // Either speed above the limit counts as motion and starts the rest period over, so a
            // piece spinning on the spot is not at rest.
            bool moving = rb->velocity.Length() > Item::kSettleSpeed ||
                          rb->angularVelocity.Length() > Item::kSettleSpeed;
            if (moving) restingSince[i] = -1;
            else if (restingSince[i] < 0) restingSince[i] = w.tw->time().time();
        }
        w.tw.Frame();
        for (size_t i = 0; i < vase.bodies.size(); ++i) {
            // Passes over pieces that are still dynamic or already recorded, so each freeze is
            // timed and checked once, in the frame it happens.
            if (frozeAt[i] >= 0 || !vase.bodies[i]->isKinematic) continue;
            frozeAt[i] = w.tw->time().time() - breakTime;
            // Needed beside the next check, which the marker would slip through: at time 9, a
            // `restingSince` of -1 would look like ten seconds of rest.
            EXPECT_GE(restingSince[i], 0) << vase.bodies[i]->gameObject().name() << " froze while moving";
            EXPECT_GE(w.tw->time().time() - restingSince[i], Item::kSettleHoldSeconds - 1e-6)
                << vase.bodies[i]->gameObject().name() << " froze after resting only briefly";
        }
    }
    for (size_t i = 0; i < vase.bodies.size(); ++i) {
        Rigidbody& rb = *vase.bodies[i];
        SCOPED_TRACE(rb.gameObject().name());
        // Also fails for a piece that never froze, since its time is still -1.
        EXPECT_GE(frozeAt[i], Item::kSettleDelay);
        EXPECT_TRUE(rb.isKinematic);
        EXPECT_EQ(rb.velocity, Vec3{});
        EXPECT_EQ(rb.angularVelocity, Vec3{});
        // A frozen piece no longer moves, so one that had sunk below the floor's surface would
        // stay there.
        EXPECT_GT(rb.position().y, 0) << "on the floor, not through it";
    }
}

TEST(ItemTest, APieceAtTheTopOfItsArcAfterTheDelayDoesNotFreezeInMidAir) {
    ItemWorld w;
    Vase vase(w, 1.0f);
    w.tw.Frame();
    vase.item->BreakItem();
    const double breakTime = w.tw->time().time();
    w.tw.FramesUntil([&] { return w.tw->time().time() - breakTime >= Item::kSettleDelay - 0.1; }, 400);
    Rigidbody& piece = *vase.bodies[1];
    ASSERT_FALSE(piece.isKinematic);
    // Reference height of the piece after its fall; the toss and the final resting place are both
    // measured against it.
    const float restingY = piece.position().y;
    // Tossed straight up just before the delay ends: slow for a single step at the top of the
    // arc, after the delay.
    piece.velocity = {0, 3, 0};
    // At 3 m/s the piece peaks about 0.3 s later and 0.46 m higher. The toss comes 0.1 s before
    // the delay ends, so the peak falls about 0.2 s after it. With no spin, both speeds are low
    // there, and only the required time at rest keeps the piece from freezing.
    piece.angularVelocity = {};
    float highest = restingY;
    // Stops as soon as the piece freezes. A freeze in mid-air would leave it hanging there, which
    // the final height check catches.
    for (int frame = 0; frame < 120 && !piece.isKinematic; ++frame) {
        w.tw.Frame();
        highest = std::max(highest, piece.position().y);
    }
    EXPECT_GT(highest, restingY + 0.3f) << "the toss went up";
    w.tw.Frames(200);
    EXPECT_TRUE(piece.isKinematic) << "frozen once it lies still again";
    EXPECT_LT(piece.position().y, restingY + 0.1f) << "frozen on the floor, not at the top of the arc";
}

TEST(ItemTest, APieceGoneBeforeItSettlesEndsOnlyItsOwnWait) {
    ItemWorld w;
    Vase vase(w, 1.0f);
    w.tw.Frame();
    vase.item->BreakItem();
    // From the Destroy on, `bodies[2]` points at a body that is gone, so the checks at the end
    // read just the first two.
    GameObject* lost = &vase.bodies[2]->gameObject();
    w.tw.Frames(50);
    w.tw->Destroy(lost);
    w.tw.Frames(400);
    EXPECT_TRUE(vase.bodies[0]->isKinematic);
    EXPECT_TRUE(vase.bodies[1]->isKinematic);
}

// ---- scene files --------------------------------------------------------------------------

TEST(ItemTest, LoadsFromASceneFileWithDefaultsForWhatIsLeftOut) {
    // The types must be registered before the scene is loaded, since the file refers to components
    // by name.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    engine::audiotest::UseTestClips(tw.world());
    // The vase sets each listed field to something other than its default, so a field that is not
    // read shows up. The cup gives none and must end up with the defaults. `breakSound` names an
    // object by its id and has to resolve to that object's AudioSource.
    constexpr const char* kScene = R"({"objects": [
      {"id": "crash", "name": "Crash", "components": [{"type": "AudioSource", "fields": {"playOnAwake": false}}]},
      {"id": "vase", "name": "Vase", "tag": "Item",
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"},
                      {"type": "Item", "fields": {"breakSound": "crash", "IsBreakable": false, "breakThreshold": 12,
                                                  "throwForce": 7, "noiseThreshold": 3, "soundCooldown": 0.5,
                                                  "playerPushForce": 2, "playerCollisionNoiseThreshold": 0.8,
                                                  "playerTag": "Cat"}}]},
      {"id": "cup", "name": "Cup", "components": [{"type": "Item"}]}
    ]})";
    // An empty string means the scene loaded; otherwise the assertion prints the loader's message.
    ASSERT_EQ(tw.LoadSceneText(kScene, "items.json"), "");

    Item* vase = tw->Find("Vase")->GetComponent<Item>();
    ASSERT_NE(vase, nullptr);
    EXPECT_EQ(vase->breakSound.Get(), tw->Find("Crash")->GetComponent<engine::AudioSource>());
    EXPECT_FALSE(vase->IsBreakable);
    EXPECT_FLOAT_EQ(vase->breakThreshold, 12);
    EXPECT_FLOAT_EQ(vase->throwForce, 7);
    EXPECT_FLOAT_EQ(vase->noiseThreshold, 3);
    EXPECT_FLOAT_EQ(vase->soundCooldown, 0.5f);
    EXPECT_FLOAT_EQ(vase->playerPushForce, 2);
    EXPECT_FLOAT_EQ(vase->playerCollisionNoiseThreshold, 0.8f);
    EXPECT_EQ(vase->playerTag, "Cat");

    Item* cup = tw->Find("Cup")->GetComponent<Item>();
    ASSERT_NE(cup, nullptr);
    EXPECT_EQ(cup->breakSound.Get(), nullptr);
    EXPECT_TRUE(cup->IsBreakable);
    // The tests above take their speeds from these defaults, such as 9.9 and 10 around the break
    // threshold, so changing a default means changing those cases too.
    EXPECT_FLOAT_EQ(cup->breakThreshold, 10);
    EXPECT_FLOAT_EQ(cup->throwForce, 10);
    EXPECT_FLOAT_EQ(cup->noiseThreshold, 2);
    EXPECT_FLOAT_EQ(cup->soundCooldown, 0.25f);
    EXPECT_FLOAT_EQ(cup->playerPushForce, 4);
    EXPECT_FLOAT_EQ(cup->playerCollisionNoiseThreshold, 0.5f);
    EXPECT_EQ(cup->playerTag, "Player");
    EXPECT_FALSE(cup->isHeld);

    // The operations are reachable by name, as buttons and scripts call them.
    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find("Item");
    ASSERT_NE(info, nullptr);
    for (const char* op : {"SetHeldState", "ThrowItem", "BreakItem"}) EXPECT_NE(info->FindOperation(op), nullptr) << op;
}

} // namespace
} // namespace zorvik
