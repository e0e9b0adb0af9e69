// Noise triggers in a real physics world: they sound for the player only, every time or only the
// first time, and cope with a missing sound.

#include "engine/app/EngineTypes.h"
#include "engine/audio/AudioSource.h"
#include "support/AudioTestKit.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/scene/SceneFile.h"
#include "game/GameTypes.h"
#include "game/enemy/Hexmora.h"
#include "game/interaction/NoiseTrigger.h"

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

// Bodies parked here have no gravity, so they stay ten units above the board until a test moves
// them.
constexpr Vec3 kAway{0, 10, 0};

// A creaky board: a trigger volume at the origin with its sound.
struct BoardWorld {
    explicit BoardWorld(bool withSound = true) {
        engine::RegisterAudioTypes();
        engine::audiotest::UseTestClips(tw.world());
        // The board is created inactive and switched on only once its collider, sound and trigger
        // are all in place, so nothing on it wakes up half configured.
        GameObject& board = tw.Create("Board", nullptr, false);
        board.AddComponent<engine::BoxCollider>()->isTrigger = true;
        if (withSound) {
            sound = board.AddComponent<engine::AudioSource>();
            sound->clip = "sounds/half-second.wav";
            sound->playOnAwake = false;
        }
        trigger = board.AddComponent<NoiseTrigger>();
        // With withSound false the pointer still holds its initial null here, so the trigger is
        // given no source at all.
        trigger->soundSource = sound;
        board.SetActive(true);
    }

    // A body without gravity waiting away from the board.
    Rigidbody& Walker(const std::string& name, const std::string& tag) {
        GameObject& o = Box(tw, name, kAway, {0.4f, 0.4f, 0.4f});
        o.SetTag(tag);
        return Body(o, 1, false);
    }
    // Steps onto the board and off again.
    void Cross(Rigidbody& walker) {
        // The walker is placed directly rather than pushed. The frames after each move let physics
        // notice first the entry and then the exit; without the second wait a repeated crossing
        // would not count as a new entry.
        walker.SetPosition({0, 0, 0});
        tw.Frames(3);
        walker.SetPosition(kAway);
        tw.Frames(3);
    }
    // A silent board reports 0 whether or not it fired, so the test without a sound has to ask
    // HasTriggered instead.
    int Sounds() const { return sound ? sound->playCount() : 0; }

    // The raw pointers below refer to components created inside this world and are usable only as
    // long as it lives.
    TestWorld tw;
    engine::AudioSource* sound = nullptr;
    NoiseTrigger* trigger = nullptr;
};

TEST(NoiseTriggerTest, SoundsEachTimeThePlayerEntersOrOnlyTheFirstTime) {
    struct Case {
        bool triggerOnlyOnce;
        int crossings;
        int sounds;
    };
    // Three crossings are what tell the two modes apart: the repeating board plays 3 times, while
    // the once-only board plays on the first entry and stays at 1 for the other two.
    for (Case c : {Case{false, 1, 1}, Case{false, 3, 3}, Case{true, 1, 1}, Case{true, 3, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.crossings << " crossings, once " << c.triggerOnlyOnce);
        BoardWorld w;
        w.trigger->triggerOnlyOnce = c.triggerOnlyOnce;
        Rigidbody& player = w.Walker("Player", "Player");
        // A frame with the player still parked shows that merely existing in the world does not
        // set the trigger off.
        w.tw.Frame();
        EXPECT_FALSE(w.trigger->HasTriggered());
        for (int i = 0; i < c.crossings; ++i) w.Cross(player);
        EXPECT_EQ(w.Sounds(), c.sounds);
        EXPECT_TRUE(w.trigger->HasTriggered());
    }
}

TEST(NoiseTriggerTest, StayingOnTheBoardSoundsOnce) {
    BoardWorld w;
    Rigidbody& player = w.Walker("Player", "Player");
    player.SetPosition({0, 0, 0});
    // The once-only flag is left off, so the count of 1 after 30 frames comes from there being a
    // single entry and not from the trigger having been used up.
    w.tw.Frames(30);
    EXPECT_EQ(w.Sounds(), 1);
}

TEST(NoiseTriggerTest, OnlyThePlayerSetsItOff) {
    BoardWorld w;
    // Once-only makes a wrong reaction visible twice: a stranger who used up the trigger would
    // also leave the player's later crossing silent, giving 0 instead of 1.
    w.trigger->triggerOnlyOnce = true;
    Rigidbody& enemy = w.Walker("Hexmora", "Enemy");
    Rigidbody& box = w.Walker("Box", "Untagged");
    w.Cross(enemy);
    w.Cross(box);
    EXPECT_EQ(w.Sounds(), 0);
    EXPECT_FALSE(w.trigger->HasTriggered()) << "a stranger does not use up a once-only trigger";

    Rigidbody& player = w.Walker("Player", "Player");
    w.Cross(player);
    EXPECT_EQ(w.Sounds(), 1);
}

TEST(NoiseTriggerTest, ThePlayerIsKnownByItsBodyWhenItsColliderIsAnUntaggedChild) {
    BoardWorld w;
    GameObject& root = w.tw.Create("Player");
    root.SetTag("Player");
    root.transform().SetPosition(kAway);
    Rigidbody& body = Body(root, 1, false);
    // Only the root gets the tag, and the collider that touches the board belongs to this child.
    // The trigger therefore has to go from the collider to its rigidbody to recognise the player.
    Box(w.tw, "Feet", kAway, {0.4f, 0.4f, 0.4f}, &root);
    w.Cross(body);
    EXPECT_EQ(w.Sounds(), 1);
}

TEST(NoiseTriggerTest, AConfiguredPlayerTagIsTheOneThatCounts) {
    BoardWorld w;
    w.trigger->playerTag = "Cat";
    Rigidbody& player = w.Walker("Player", "Player");
    Rigidbody& cat = w.Walker("Cat", "Cat");
    // The default tag must stop working once another is configured, so this crossing has to leave
    // the count at 0.
    w.Cross(player);
    EXPECT_EQ(w.Sounds(), 0);
    w.Cross(cat);
    EXPECT_EQ(w.Sounds(), 1);
}

TEST(NoiseTriggerTest, WithoutASoundItStillFires) {
    BoardWorld w(false);
    w.trigger->triggerOnlyOnce = true;
    Rigidbody& player = w.Walker("Player", "Player");
    w.Cross(player);
    EXPECT_TRUE(w.trigger->HasTriggered());
    // A missing source is an accepted setup: the trigger still records that it fired, and nothing
    // is logged.
    EXPECT_TRUE(w.tw.Warnings().empty());
}

TEST(NoiseTriggerTest, TheEnemyComesForThePlayerWhenAliveAndNotCatching) {
    using State = Hexmora::AIState;
    struct Case {
        std::string tag;
        bool alive;
        bool attacking;
        State state;
    };
    // The first row meets all three conditions for a chase; each later row breaks exactly one of
    // them and must leave the enemy wandering.
    for (const Case& c : {Case{"Player", true, false, State::Chase}, Case{"Untagged", true, false, State::Wander},
                          Case{"Player", false, false, State::Wander}, Case{"Player", true, true, State::Wander}}) {
        SCOPED_TRACE(::testing::Message() << c.tag << ", alive " << c.alive << ", attacking " << c.attacking);
        BoardWorld w;
        Hexmora* enemy = w.tw.Create("Hexmora").AddComponent<Hexmora>();
        w.tw.Frame();
        enemy->isAlive = c.alive;
        enemy->isAttacking = c.attacking;
        Rigidbody& walker = w.Walker("Walker", c.tag);
        w.Cross(walker);
        EXPECT_EQ(enemy->CurrentState(), c.state);
        // The sound does not depend on the enemy: a player crossing is heard once even when the
        // enemy is dead or already attacking.
        EXPECT_EQ(w.Sounds(), c.tag == "Player" ? 1 : 0);
    }
}

TEST(NoiseTriggerTest, LoadsFromASceneFileWithDefaultsForWhatIsLeftOut) {
    // The scene names its component types as strings, so both sets of types must be registered
    // before the text is loaded.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    engine::audiotest::UseTestClips(tw.world());
    // The soundSource field holds an object id and must resolve to the AudioSource on that object.
    // The second object gives no fields, so it shows the defaults.
    constexpr const char* kScene = R"({"objects": [
      {"id": "creak", "name": "Creak", "components": [
         {"type": "BoxCollider", "fields": {"isTrigger": true}},
         {"type": "AudioSource", "fields": {"playOnAwake": false}},
         {"type": "NoiseTrigger", "fields": {"playerTag": "Cat", "soundSource": "creak", "triggerOnlyOnce": true}}]},
      {"id": "plain", "name": "Plain", "components": [{"type": "NoiseTrigger"}]}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(kScene, "triggers.json"), "");

    NoiseTrigger* creak = tw->Find("Creak")->GetComponent<NoiseTrigger>();
    ASSERT_NE(creak, nullptr);
    EXPECT_EQ(creak->playerTag, "Cat");
    EXPECT_EQ(creak->soundSource.Get(), tw->Find("Creak")->GetComponent<engine::AudioSource>());
    EXPECT_TRUE(creak->triggerOnlyOnce);

    NoiseTrigger* plain = tw->Find("Plain")->GetComponent<NoiseTrigger>();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->playerTag, "Player");
    EXPECT_EQ(plain->soundSource.Get(), nullptr);
    EXPECT_FALSE(plain->triggerOnlyOnce);
    EXPECT_FALSE(plain->HasTriggered());
}

} // namespace
} // namespace zorvik
