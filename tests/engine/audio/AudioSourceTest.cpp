// Audio sources as game code uses them, heard through the silent backend of headless worlds:
// what plays, for how long, at what volume, and what stops it.

#include "support/AudioTestKit.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/RegisterAudioTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

using audiotest::UseTestClips;
using testing::TestWorld;

// Plays clips in a headless world and checks what can be heard without any sound device. A test
// makes sources through Source, starts them, steps the world in frames of 0.02 s, and reads the
// result from the source, the log and the audio system's voice list. Each playing clip or one-shot
// is one voice there, carrying its source and its current gain, pan, pitch and pause. The world is
// declared before the audio reference because the reference is taken from it, and the test clips
// are put in place before any source exists.
struct AudioWorld {
    TestWorld tw;
    AudioSystem& audio;
    AudioWorld() : audio(AudioSystem::Of(tw.world())) { UseTestClips(tw.world()); }

    // A source whose fields are set before it first becomes active, as a scene load does.
    AudioSource& Source(const std::string& name, const std::string& clip, bool loop = false, bool playOnAwake = false) {
        // The last argument creates the object inactive, so adding the component does not start it
        // with default fields.
        GameObject& o = tw.Create(name, nullptr, false);
        auto* s = o.AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = loop;
        s->playOnAwake = playOnAwake;
        // Activation is what triggers playOnAwake, so a source made with that flag may already be
        // playing when it is returned.
        o.SetActive(true);
        return *s;
    }
    // Counts the clip and the one-shots together, whereas oneShotsPlaying leaves the clip out.
    int VoicesOf(const AudioSource& s) {
        // Kept in a local so that begin and end belong to the same list.
        auto voices = audio.Voices();
        return static_cast<int>(
            std::count_if(voices.begin(), voices.end(), [&](const auto& v) { return v.source == &s; }));
    }
};

TEST(AudioSourceTest, AHeadlessWorldPlaysSilentlyButKeepsTrack) {
    AudioWorld w;
    EXPECT_EQ(w.audio.backendName(), "silent");
    AudioSource& s = w.Source("Radio", "sounds/one-second.wav");
    EXPECT_FALSE(s.isPlaying());
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_TRUE(w.audio.IsClipPlaying("sounds/one-second.wav"));
    // Stops the test here if the list is empty, since the next lines index into it.
    ASSERT_EQ(w.audio.Voices().size(), 1u);
    EXPECT_EQ(w.audio.Voices()[0].source, &s);
    EXPECT_FALSE(w.audio.Voices()[0].oneShot);
}

TEST(AudioSourceTest, AOneShotPlaysBesideALoopingClipAndStopEndsOnlyTheClip) {
    AudioWorld w;
    AudioSource& s = w.Source("Manager", "sounds/music.wav", /*loop=*/true);
    s.Play();
    s.PlayOneShot("sounds/half-second.wav");
    s.PlayOneShot("sounds/half-second.wav", 0.5f); // one-shots overlap each other too
    w.tw.Frame();
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 2);
    // The looping clip and the two one-shots.
    EXPECT_EQ(w.VoicesOf(s), 3);

    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 2) << "Stop leaves one-shots playing";
    EXPECT_FALSE(w.audio.IsClipPlaying("sounds/music.wav"));

    // With the frame before Stop this makes 31 frames, past the 0.5 s of both one-shots.
    w.tw.Frames(30); // 0.62 s in all
    EXPECT_EQ(s.oneShotsPlaying(), 0) << "a one-shot ends with its clip";
    EXPECT_TRUE(w.audio.Voices().empty());

    // The loop keeps going past its length, and wraps its time.
    s.Play();
    w.tw.Frames(125); // 2.5 s of a 2 s loop
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.5, 1e-6);
}

TEST(AudioSourceTest, ANonLoopingClipEndsAfterItsLengthOverPitchInRealTime) {
    struct Case {
        float pitch;
        float timeScale;
        int framesPlaying; // 0.02 s frames after which it still plays; it has ended one frame later
    };
    // A clip lasts its length divided by its pitch. At pitch 1 the 0.5 s clip takes 25 frames:
    // after 24 it stands at 0.48 s and still plays, and the 25th ends it. At pitch 0.5 it takes 1
    // s, so 49 frames and then the 50th.
    const Case cases[] = {
        {1.0f, 1.0f, 24}, // 0.5 s
        {2.0f, 1.0f, 12}, // 0.25 s
        {0.5f, 1.0f, 49}, // 1 s
        {1.0f, 0.0f, 24}, // the time scale does not stretch sound
        {1.0f, 3.0f, 24},
    };
    for (const Case& c : cases) {
        AudioWorld w;
        // At scale 0 the world's scaled time stands still and at 3 it runs ahead, yet the clip
        // must end on the same frame as at scale 1.
        w.tw->time().SetTimeScale(c.timeScale);
        AudioSource& s = w.Source("Door", "sounds/half-second.wav");
        s.pitch = c.pitch;
        s.Play();
        w.tw.Frames(c.framesPlaying);
        EXPECT_TRUE(s.isPlaying()) << "pitch " << c.pitch << ", time scale " << c.timeScale;
        w.tw.Frame();
        EXPECT_FALSE(s.isPlaying()) << "pitch " << c.pitch << ", time scale " << c.timeScale;
        // Once a clip has ended its time reads zero, not the clip's length.
        EXPECT_EQ(s.time(), 0.0);
    }
}

TEST(AudioSourceTest, PlayRestartsAndPauseHoldsTheClipWhereItIs) {
    AudioWorld w;
    AudioSource& s = w.Source("Steps", "sounds/one-second.wav");
    s.Play();
    w.tw.Frames(20);
    EXPECT_NEAR(s.time(), 0.4, 1e-6);
    s.Pause();
    EXPECT_FALSE(s.isPlaying()) << "a paused clip does not count as playing";
    EXPECT_TRUE(s.isPaused());
    // These 2 s are longer than the whole clip, so it would have ended if its clock had run on
    // during the pause.
    w.tw.Frames(100);
    EXPECT_NEAR(s.time(), 0.4, 1e-6);
    s.UnPause();
    EXPECT_TRUE(s.isPlaying());
    w.tw.Frames(10);
    // 0.4 s from before the pause plus 10 frames of 0.02 s; the paused frames add nothing.
    EXPECT_NEAR(s.time(), 0.6, 1e-6);
    s.Play();
    EXPECT_EQ(s.time(), 0.0) << "Play starts over";
    EXPECT_EQ(w.VoicesOf(s), 1) << "and does not leave the old voice behind";
}

TEST(AudioSourceTest, TheGlobalVolumeScalesEverySoundAndZeroSilencesWithoutStopping) {
    AudioWorld w;
    AudioSource& music = w.Source("Music", "sounds/music.wav", true);
    music.volume = 0.8f;
    music.Play();
    music.PlayOneShot("sounds/half-second.wav", 0.5f);
    // Sorted, so the checks do not depend on the order in which voices are listed.
    auto gains = [&] {
        std::vector<float> g;
        for (const auto& v : w.audio.Voices()) g.push_back(v.settings.gain);
        std::sort(g.begin(), g.end());
        return g;
    };
    // Gain is the source's volume times the one-shot's own scale times the global volume: 0.8 for
    // the music and 0.8 * 0.5 = 0.4 for the one-shot. The factors applied here are powers of two,
    // so the floats can be compared exactly.
    EXPECT_EQ(gains(), (std::vector<float>{0.4f, 0.8f}));
    w.audio.SetVolume(0.5f);
    // No frame has run since SetVolume, so the change must show on voices that are already playing
    // at once.
    EXPECT_EQ(gains(), (std::vector<float>{0.2f, 0.4f}));
    w.audio.SetVolume(0);
    EXPECT_EQ(gains(), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_TRUE(music.isPlaying()) << "silenced, not stopped";
    // Values above 1 are clamped to 1.
    w.audio.SetVolume(3);
    EXPECT_EQ(w.audio.volume(), 1.0f);
    // NaN is not taken over: the volume still reads 1, as it did before the call, and a warning is
    // logged.
    w.audio.SetVolume(NAN);
    EXPECT_EQ(w.audio.volume(), 1.0f);
    EXPECT_TRUE(w.tw.log().Contains(LogLevel::Warning, "listener volume is not a number"));

    // The volume belongs to the world, not to a scene: a source made later obeys it too.
    w.audio.SetVolume(0.25f);
    AudioSource& later = w.Source("Later", "sounds/one-second.wav");
    later.Play();
    auto voices = w.audio.Voices();
    // Looked up by source, because the music's voices are in the list too.
    auto it = std::find_if(voices.begin(), voices.end(), [&](const auto& v) { return v.source == &later; });
    ASSERT_NE(it, voices.end());
    EXPECT_FLOAT_EQ(it->settings.gain, 0.25f);
}

TEST(AudioSourceTest, TheListenersPauseHoldsEverySoundAndItsClock) {
    AudioWorld w;
    AudioSource& s = w.Source("Clock", "sounds/half-second.wav");
    GameObject& camera = w.tw.Create("Camera");
    auto* listener = camera.AddComponent<AudioListener>();
    s.Play();
    s.PlayOneShot("sounds/half-second.wav");
    w.tw.Frames(10);
    listener->SetPause(true);
    EXPECT_TRUE(w.audio.paused());
    for (const auto& v : w.audio.Voices()) EXPECT_TRUE(v.settings.paused);
    // Four times the clip's length, so any clock still running would end both sounds.
    w.tw.Frames(100);
    EXPECT_TRUE(s.isPlaying()) << "held, not ended";
    EXPECT_EQ(s.oneShotsPlaying(), 1);
    EXPECT_NEAR(s.time(), 0.2, 1e-6);
    listener->SetPause(false);
    // 10 frames were used before the pause; 14 more bring the clip to 0.48 s, and the single frame
    // after that ends it at 0.5 s.
    w.tw.Frames(14);
    EXPECT_TRUE(s.isPlaying());
    w.tw.Frame();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.oneShotsPlaying(), 0);

    // The app's pause (focus lost) holds sound the same way.
    s.Play();
    w.tw->application().SetPaused(true);
    // 1 s, twice the clip's length. After the pause is lifted the full 25 frames are still needed,
    // so none of this time counted.
    w.tw.Frames(50);
    EXPECT_TRUE(s.isPlaying());
    w.tw->application().SetPaused(false);
    w.tw.Frames(25);
    EXPECT_FALSE(s.isPlaying());
}

TEST(AudioSourceTest, DisablingOrDestroyingASourceStopsEverythingItPlays) {
    AudioWorld w;
    AudioSource& a = w.Source("A", "sounds/music.wav", true);
    a.Play();
    a.PlayOneShot("sounds/one-second.wav");
    a.SetEnabled(false);
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(w.audio.Voices().empty()) << "one-shots stop with their source";
    // Playing on a disabled source is refused with a warning and makes no voice.
    a.Play();
    EXPECT_TRUE(w.tw.log().Contains(LogLevel::Warning, "cannot play the disabled audio source on 'A'"));
    EXPECT_TRUE(w.audio.Voices().empty());

    AudioSource& b = w.Source("B", "sounds/music.wav", true);
    b.Play();
    b.gameObject().SetActive(false);
    EXPECT_TRUE(w.audio.Voices().empty());
    b.gameObject().SetActive(true);
    EXPECT_FALSE(b.isPlaying()) << "coming back does not resume (playOnAwake is off)";

    b.Play();
    w.tw->Destroy(&b.gameObject());
    // The list is checked only after a frame, so the voice has to be gone by then and not
    // necessarily inside Destroy itself.
    w.tw.Frame();
    EXPECT_TRUE(w.audio.Voices().empty());
}

TEST(AudioSourceTest, PlayOnAwakePlaysEachTimeTheSourceBecomesActive) {
    AudioWorld w;
    AudioSource& s = w.Source("Ambience", "sounds/music.wav", true, /*playOnAwake=*/true);
    // No Play call was made; the activation inside Source started it.
    EXPECT_TRUE(s.isPlaying());
    s.gameObject().SetActive(false);
    EXPECT_FALSE(s.isPlaying());
    s.gameObject().SetActive(true);
    EXPECT_TRUE(s.isPlaying());
    AudioSource& empty = w.Source("Nothing", "", false, true);
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_EQ(w.tw.log().Count(LogLevel::Warning), 0) << "an empty clip on play-on-awake is no error";
}

TEST(AudioSourceTest, AMissingOrBrokenClipIsReportedOnceAndPlaysNothing) {
    AudioWorld w;
    AudioSource& s = w.Source("Door", "sounds/no-such.wav");
    s.Play();
    // The second attempt fails like the first but must not log again; the same goes for the
    // one-shot pair below. Four attempts therefore give two warnings.
    s.Play();
    s.PlayOneShot("sounds/broken.wav");
    s.PlayOneShot("sounds/broken.wav");
    EXPECT_FALSE(s.isPlaying());
    EXPECT_TRUE(w.audio.Voices().empty());
    EXPECT_TRUE(
        w.tw.log().Contains(LogLevel::Warning, "clip 'sounds/no-such.wav' not found (memory:sounds/no-such.wav)"));
    EXPECT_TRUE(w.tw.log().Contains(LogLevel::Warning, "clip 'sounds/broken.wav' cannot be played"));
    EXPECT_EQ(w.tw.log().Count(LogLevel::Warning), 2) << "each bad clip is reported once";
    EXPECT_EQ(w.audio.LoadClip("sounds/no-such.wav"), nullptr);
}

TEST(AudioSourceTest, AnOutOfRangePitchIsClampedWithAWarning) {
    struct Case {
        float pitch;
        float played;
    };
    // Values outside the range go to its nearer end, so 0 and -2 both become 0.1 and 10 becomes 4.
    // NaN has no nearer end and becomes the normal pitch of 1.
    for (const Case& c : {Case{0.0f, 0.1f}, Case{10.0f, 4.0f}, Case{NAN, 1.0f}, Case{-2.0f, 0.1f}}) {
        AudioWorld w;
        AudioSource& s = w.Source("Odd", "sounds/one-second.wav");
        s.pitch = c.pitch;
        s.Play();
        // A bad pitch does not keep the clip from playing.
        ASSERT_EQ(w.audio.Voices().size(), 1u);
        EXPECT_FLOAT_EQ(w.audio.Voices()[0].settings.pitch, c.played) << c.pitch;
        EXPECT_TRUE(w.tw.log().Contains(LogLevel::Warning, "is outside 0.1..4")) << c.pitch;
    }
}

TEST(AudioSourceTest, A3DSourceIsAttenuatedAndPannedFromTheListenerEachFrame) {
    AudioWorld w;
    GameObject& camera = w.tw.Create("Camera");
    camera.AddComponent<AudioListener>();
    AudioSource& s = w.Source("Ghost", "sounds/music.wav", true);
    s.spatialBlend = 1;
    s.rolloffMode = AudioRolloffMode::Linear;
    s.minDistance = 1;
    s.maxDistance = 11;
    s.transform().SetPosition({6, 0, 0}); // 6 m to the right: halfway down the linear slope
    s.Play();
    // Reads the settings afresh on each call. If the voice were gone, at() would throw, so this
    // also shows that a source out of earshot keeps its voice.
    auto voice = [&] { return w.audio.Voices().at(0).settings; };
    // Linear rolloff gives (11 - 6) / (11 - 1) = 0.5. No frame has run yet, so the position
    // already counts when Play starts the voice.
    EXPECT_NEAR(voice().gain, 0.5f, 1e-5f);
    EXPECT_NEAR(voice().pan, 1.0f, 1e-5f);

    // Turning the listener around puts the source on its left; moving it away silences it.
    camera.transform().SetRotation(Quat::Euler(0, 180, 0));
    s.transform().SetPosition({20, 0, 0});
    // Moving the objects reaches the voice with the next frame.
    w.tw.Frame();
    EXPECT_NEAR(voice().gain, 0.0f, 1e-5f);
    EXPECT_NEAR(voice().pan, -1.0f, 1e-5f);

    // Half 3D: half of the distance loss, half of the pan.
    s.spatialBlend = 0.5f;
    s.transform().SetPosition({-6, 0, 0});
    w.tw.Frame();
    // Distance alone would give 0.5, and half blend puts the gain midway between that and 1. The
    // listener is still turned around, so a source at -6 lies on its right and the pan is
    // positive.
    EXPECT_NEAR(voice().gain, 0.75f, 1e-5f);
    EXPECT_NEAR(voice().pan, 0.5f, 1e-5f);

    // Without a listener a 3D source is heard as 2D.
    w.tw->Destroy(&camera);
    // Two frames, so that the camera is gone and the voice's settings have been worked out again
    // without it.
    w.tw.Frames(2);
    // The blend is still 0.5, so a full gain and a centred pan come from the missing listener
    // alone.
    EXPECT_NEAR(voice().gain, 1.0f, 1e-5f);
    EXPECT_NEAR(voice().pan, 0.0f, 1e-5f);
}

TEST(AudioSourceTest, ScriptsReadWhetherASourcePlaysAndHowOftenItStarted) {
    // Has to run before the lookup below, which finds the type by name in the shared registry.
    RegisterAudioTypes();
    AudioWorld w;
    AudioSource& s = w.Source("Gems", "sounds/half-second.wav");
    const TypeInfo* type = TypeRegistry::Instance().Find("AudioSource");
    ASSERT_NE(type, nullptr);
    // A field's write turns the member's value into a DataValue, so this reads from the source and
    // does not change it.
    auto field = [&](const char* name) { return type->FindField(name)->write(&s); };
    EXPECT_EQ(field("isPlaying"), DataValue(false));
    std::string error;
    // Play takes no argument, hence the null pointer; PlayOneShot gets its clip path as a
    // DataValue.
    ASSERT_TRUE(type->FindOperation("Play")->call(&s, nullptr, error)) << error;
    DataValue arg(std::string("sounds/one-second.wav"));
    ASSERT_TRUE(type->FindOperation("PlayOneShot")->call(&s, &arg, error)) << error;
    // True straight after the calls, with no frame in between.
    EXPECT_EQ(field("isPlaying"), DataValue(true));
    // Clip starts and one-shots both count: one of each makes 2.
    EXPECT_EQ(field("playCount"), DataValue(2));
    // 0.6 s: the half-second clip has ended, while the one-second one-shot is still under way.
    // isPlaying turns false all the same, because it speaks for the clip only.
    w.tw.Frames(30);
    EXPECT_EQ(field("isPlaying"), DataValue(false)) << "refreshed every frame";
    // The count tells how many sounds were started, so it does not drop when one ends.
    EXPECT_EQ(field("playCount"), DataValue(2));
    EXPECT_NE(TypeRegistry::Instance().Find("AudioListener"), nullptr);
}

} // namespace
} // namespace engine
