// The SDL2_mixer backend on SDL's dummy driver (no sound card needed): files decode to the right
// length, voices start, stop, pause and end, and a windowed world's sources play through it.

#include "support/AudioTestKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace engine {
namespace {

using audiotest::MakeWav;
using audiotest::UseTestClips;
using testing::TestWorld;

// Gives each test a newly created mixer backend and follows sound from file bytes to a finished
// voice. Decode turns bytes into a clip or an error text, Start turns a clip into a voice id, and
// Apply, Stop and IsPlaying then work on that id. LargestSdlAllocation swaps SDL's process-wide
// memory functions while it is in scope and keeps its tally in statics, so two watches must not
// overlap. The last test reaches the mixer through a world's AudioSystem instead of the fixture's
// backend.
class MixerAudioBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before Create, because SDL reads the variable when it opens the audio
        // device.
        setenv("SDL_AUDIODRIVER", "dummy", 1); // a test machine has no sound card to find
        std::string error;
        backend_ = MixerAudioBackend::Create(log_, error);
        // A skip in SetUp also keeps the test body from running, so the tests use backend_ without
        // a null check.
        if (!backend_) GTEST_SKIP() << "SDL2_mixer cannot open even the dummy audio device: " << error;
    }
    // Declared before backend_ and so destroyed after it: the log handed to Create is still there
    // while the backend shuts down.
    Log log_;
    std::unique_ptr<MixerAudioBackend> backend_;
};

TEST_F(MixerAudioBackendTest, OpensTheDummyDriverWhenToldTo) { EXPECT_EQ(backend_->driver(), "dummy"); }

TEST_F(MixerAudioBackendTest, GeneratedWavsAndContentFilesDecodeToTheirLength) {
    struct Case {
        double seconds;
        int rate, channels;
    };
    for (const Case& c : {Case{0.3, 8000, 1}, Case{1.0, 22050, 2}, Case{0.05, 44100, 1}}) {
        std::string error;
        auto clip = backend_->Decode("generated.wav", MakeWav(c.seconds, c.rate, c.channels), error);
        ASSERT_NE(clip, nullptr) << error;
        // The tolerance is two sample frames, so it follows the rate: 0.25 ms at 8000 Hz.
        EXPECT_NEAR(clip->length(), c.seconds, 2.0 / c.rate) << c.rate << " Hz";
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_EQ(clip->channels(), c.channels);
    }
    FolderAssetSource content(ZORVIK_CONTENT_DIR);
    for (auto [path, seconds] :
         {std::pair{"sounds/test/tone-440hz-0.5s.wav", 0.5}, std::pair{"sounds/test/tone-660hz-0.25s.ogg", 0.25}}) {
        std::string error;
        // A content file that cannot be read becomes empty bytes here, so the failure shows up at
        // the decode.
        auto clip = backend_->Decode(path, content.ReadText(path).value_or(""), error);
        ASSERT_NE(clip, nullptr) << path << ": " << error;
        EXPECT_NEAR(clip->length(), seconds, 2e-3) << path;
    }
    std::string error;
    // It has the RIFF and WAVE marks but no chunks behind them, so a check of the marks alone
    // would let it through.
    EXPECT_EQ(backend_->Decode("junk.wav", "RIFF....WAVEnothing", error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Every SDL allocation is counted while a test watches, so it can see what a file made SDL ask for.
struct LargestSdlAllocation {
    // Static because SDL takes plain function pointers: the lambdas below can capture nothing and
    // need somewhere to find the real functions.
    static inline size_t largest = 0;
    static inline SDL_malloc_func malloc_ = nullptr;
    static inline SDL_calloc_func calloc_ = nullptr;
    static inline SDL_realloc_func realloc_ = nullptr;
    static inline SDL_free_func free_ = nullptr;

    LargestSdlAllocation() {
        largest = 0;
        // The real functions must be saved before the swap, since the replacements forward to
        // them.
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        // Each replacement notes the size and then does the real allocation, so memory from
        // before, during and after the watch can all go to the same unchanged free_.
        SDL_SetMemoryFunctions([](size_t size) { return Note(size), malloc_(size); },
                               [](size_t count, size_t size) { return Note(count * size), calloc_(count, size); },
                               [](void* p, size_t size) { return Note(size), realloc_(p, size); }, free_);
    }
    ~LargestSdlAllocation() { SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_); }
    static void Note(size_t size) { largest = std::max(largest, size); }
};

TEST_F(MixerAudioBackendTest, AWavHeaderClaimingMoreThanTheFileHoldsPlaysWhatIsThere) {
    // 200 bytes whose data block claims 4 GB, and the same cut one byte into its sound.
    std::string claimsFourGigabytes = MakeWav(0.1).substr(0, 200);
    // Bytes 40 to 43 are the data chunk's little-endian size in a 44-byte header: f0 ff ff ff
    // reads as 4,294,967,280.
    for (int i = 0; i < 4; ++i) claimsFourGigabytes[40 + i] = i ? '\xff' : '\xf0';
    const std::string cutShort = MakeWav(0.1).substr(0, 45);
    for (const std::string& bytes : {claimsFourGigabytes, cutShort}) {
        std::string error;
        // Made anew for each file, which sets largest back to 0 before the decode.
        LargestSdlAllocation watch;
        auto clip = backend_->Decode("claims.wav", bytes, error);
        ASSERT_NE(clip, nullptr) << error;
        // The integer division drops half a sample: 200 bytes hold 156 / 2 = 78 samples, or 9.75
        // ms, and 45 bytes hold 1 / 2 = 0 samples.
        EXPECT_NEAR(clip->length(), (bytes.size() - 44) / 2 / 8000.0, 1e-3);
        EXPECT_LT(LargestSdlAllocation::largest, 1u << 20) << "SDL was asked for what the header claims";
    }
    // Files that are no WAV or Ogg never reach the mixer.
    std::string error;
    EXPECT_EQ(backend_->Decode("tune.mp3", "ID3\x03\x00 not a sound we know", error), nullptr);
    EXPECT_EQ(error, "not a WAV or Ogg file");
}

TEST_F(MixerAudioBackendTest, VoicesPlayStopPauseAndEndOnTheDevice) {
    std::string error;
    auto clip = backend_->Decode("short.wav", MakeWav(0.2), error);
    ASSERT_NE(clip, nullptr) << error;
    AudioVoiceSettings settings;
    settings.loop = true;
    settings.pan = 0.5f;
    settings.gain = 0.3f;
    AudioVoiceId looping = backend_->Start(clip, settings);
    ASSERT_NE(looping, 0u);
    settings.pitch = 2; // played from a resampled copy
    settings.loop = false;
    // The same settings are reused, so this voice also has pan 0.5 and gain 0.3.
    AudioVoiceId once = backend_->Start(clip, settings);
    ASSERT_NE(once, 0u);
    EXPECT_TRUE(backend_->IsPlaying(looping));
    EXPECT_TRUE(backend_->IsPlaying(once));

    settings.paused = true;
    backend_->Apply(looping, settings);
    EXPECT_TRUE(backend_->IsPlaying(looping)) << "a paused voice still counts";
    backend_->Stop(looping);
    EXPECT_FALSE(backend_->IsPlaying(looping));

    // The dummy device consumes sound in real time: the 0.1 s voice (0.2 s at pitch 2) ends soon.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline turns a voice that never ends into a failed check below instead of a hung test.
    while (backend_->IsPlaying(once) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Advances the backend by the same 10 ms the thread just slept.
        backend_->Advance(0.01);
    }
    EXPECT_FALSE(backend_->IsPlaying(once));
    // 0 is the id for no voice, which is why the starts above are checked against it.
    EXPECT_EQ(backend_->Start(nullptr, settings), 0u);
}

TEST_F(MixerAudioBackendTest, AWindowedWorldPlaysItsSourcesThroughTheMixer) {
    WorldOptions options;
    // With headless off the world picks the mixer backend, and SetUp's dummy driver setting
    // applies to it too.
    options.headless = false;
    TestWorld tw(options);
    UseTestClips(tw.world());
    AudioSystem& audio = AudioSystem::Of(tw.world());
    EXPECT_EQ(audio.backendName(), "mixer");
    GameObject& o = tw.Create("Radio");
    auto* s = o.AddComponent<AudioSource>();
    s->clip = "sounds/music.wav";
    s->loop = true;
    s->Play();
    s->PlayOneShot("sounds/half-second.wav");
    tw.Frame();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 1);
    // Stop ends the source's own clip but leaves its one-shots; only deactivating the object below
    // ends those.
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 1);
    o.SetActive(false);
    EXPECT_EQ(s->oneShotsPlaying(), 0);
    EXPECT_EQ(tw.log().Count(LogLevel::Warning), 0);
}

} // namespace
} // namespace engine
