// The game's generated effects and chase music (tools/make_sounds.cpp): each loads through the
// audio system as a mono 22050 Hz clip of the length it was made with, decodes through the mixer,
// and holds a sound at a sane level that starts and ends without a click.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFileInfo.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Log.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::TestWorld;

struct Generated {
    const char* path;
    double seconds;
    bool loops; // made to repeat, so it may start and stop mid-sound
};

const Generated kSounds[] = {
    {"sounds/item-drop.wav", 0.45, false},
    {"sounds/glass-break.wav", 1.1, false},
    {"sounds/door-creak.wav", 1.3, false},
    {"sounds/door-slam.wav", 0.9, false},
    {"sounds/locked-rattle.wav", 0.65, false},
    {"sounds/key-pick.wav", 0.4, false},
    {"sounds/gem.wav", 0.9, false},
    {"sounds/chase-music.ogg", 8.0, true},
    {"sounds/catch-sting.wav", 1.5, false},
    {"sounds/hit.wav", 0.3, false},
    {"sounds/laser.wav", 0.4, false},
    {"sounds/explosion.wav", 1.6, false},
    {"sounds/bomb-fuse.wav", 1.0, true},
    {"sounds/robot-step.wav", 0.35, false},
    {"sounds/lift.wav", 2.0, false},
    {"sounds/pipe-suck.wav", 1.0, false},
    {"sounds/enemy-step.wav", 0.45, false},
    {"sounds/chase-sting.wav", 1.2, false},
};

bool IsWav(const std::string& path) { return path.ends_with(".wav"); }

// The 16-bit samples of a PCM WAV as -1..1, found by walking its chunks.
std::vector<float> WavSamples(const std::string& bytes) {
    std::vector<float> out;
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)])) << (8 * i);
        return v;
    };
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = u32(at + 4);
        if (bytes.compare(at, 4, "data") == 0) {
            size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 1 < end; i += 2) {
                auto v = static_cast<int16_t>(
                    static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)));
                out.push_back(static_cast<float>(v) / 32767.0f);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(GeneratedSounds, EachLoadsAsAMonoClipOfItsLength) {
    TestWorld tw; // reads the real content folder
    AudioSystem& audio = AudioSystem::Of(tw.world());
    for (const Generated& g : kSounds) {
        std::shared_ptr<AudioClip> clip = audio.LoadClip(g.path);
        ASSERT_NE(clip, nullptr) << g.path;
        EXPECT_EQ(clip->frequency(), 22050) << g.path;
        EXPECT_EQ(clip->channels(), 1) << g.path;
        EXPECT_NEAR(clip->length(), g.seconds, 1e-3) << g.path;
        EXPECT_EQ(clip->samples(), std::llround(g.seconds * 22050)) << g.path;
    }
    EXPECT_TRUE(tw.Warnings().empty()) << tw.Warnings().front();
}

TEST(GeneratedSounds, EachDecodesThroughTheMixerToItsLength) {
    setenv("SDL_AUDIODRIVER", "dummy", 1); // a test machine has no sound card to find
    Log log;
    std::string error;
    auto mixer = MixerAudioBackend::Create(log, error);
    if (!mixer) GTEST_SKIP() << "SDL2_mixer cannot open even the dummy audio device: " << error;
    FolderAssetSource content(ZORVIK_CONTENT_DIR);
    for (const Generated& g : kSounds) {
        auto bytes = content.ReadText(g.path);
        ASSERT_TRUE(bytes) << g.path;
        std::string decodeError;
        auto clip = mixer->Decode(g.path, *bytes, decodeError);
        ASSERT_NE(clip, nullptr) << g.path << ": " << decodeError;
        // The device may run at another rate; the clip is resampled, so allow a few device frames.
        EXPECT_NEAR(clip->length(), g.seconds, 5e-3) << g.path;
    }
}

TEST(GeneratedSounds, EachIsAudibleUnclippedSmallAndClickFree) {
    FolderAssetSource content(ZORVIK_CONTENT_DIR);
    for (const Generated& g : kSounds) {
        auto bytes = content.ReadText(g.path);
        ASSERT_TRUE(bytes) << g.path;
        // Small enough to ship many of: 16-bit mono at 22050 Hz, or compressed.
        size_t limit = IsWav(g.path) ? 44 + 2 * static_cast<size_t>(std::llround(g.seconds * 22050)) : 200 * 1024;
        EXPECT_LE(bytes->size(), limit) << g.path;
        std::string error;
        auto info = AudioFileInfo::Probe(*bytes, error);
        ASSERT_TRUE(info) << g.path << ": " << error;
        EXPECT_EQ(info->format, IsWav(g.path) ? AudioFileInfo::Format::Wav : AudioFileInfo::Format::OggVorbis)
            << g.path;
        if (!IsWav(g.path)) continue; // the level checks read PCM

        std::vector<float> samples = WavSamples(*bytes);
        ASSERT_EQ(static_cast<int64_t>(samples.size()), info->frames) << g.path;
        float peak = 0;
        double energy = 0;
        for (float v : samples) {
            peak = std::max(peak, std::abs(v));
            energy += static_cast<double>(v) * v;
        }
        double rms = std::sqrt(energy / static_cast<double>(samples.size()));
        EXPECT_GT(peak, 0.5f) << g.path << " is too quiet";
        EXPECT_LT(peak, 0.99f) << g.path << " clips";
        EXPECT_GT(rms, 0.02) << g.path << " is nearly silent";
        if (!g.loops) {
            EXPECT_LT(std::abs(samples.front()), 0.02f) << g.path << " starts with a click";
            EXPECT_LT(std::abs(samples.back()), 0.02f) << g.path << " ends with a click";
        }
    }
}

} // namespace
} // namespace engine
