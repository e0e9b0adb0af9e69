// Clips: what a sound file's headers say (rate, channels, length), the generated content sounds,
// and the cache that decodes a path once and reports a bad one once.

#include "support/AudioTestKit.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFileInfo.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/AssetSource.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using audiotest::MakeWav;
using testing::TestWorld;

// Checks sound files at two levels. Most tests hand raw bytes, built in memory or read from the
// content folder, to AudioFileInfo::Probe, which gives back either the header facts or nothing
// plus a reason in the error string. The last one goes through AudioSystem::LoadClip in a test
// world, where a path becomes a shared clip and a failure becomes a null pointer and a warning in
// the log.
TEST(AudioClipTest, WavHeadersGiveRateChannelsAndLength) {
    struct Case {
        double seconds;
        int rate, channels;
    };
    for (const Case& c : {Case{0.5, 8000, 1}, Case{1.25, 22050, 2}, Case{0.0, 44100, 1}, Case{2.0, 11025, 2}}) {
        std::string error;
        auto info = AudioFileInfo::Probe(MakeWav(c.seconds, c.rate, c.channels), error);
        ASSERT_TRUE(info) << error;
        EXPECT_EQ(info->format, AudioFileInfo::Format::Wav);
        EXPECT_EQ(info->sampleRate, c.rate);
        EXPECT_EQ(info->channels, c.channels);
        // One sample frame of tolerance, since a file holds whole frames: 1.25 s at 22050 Hz would
        // be 27562.5 of them.
        EXPECT_NEAR(info->length, c.seconds, 1.0 / c.rate);
    }
    // A file cut short plays what it holds.
    std::string wav = MakeWav(1.0, 8000);
    std::string error;
    // The cut keeps the 44 header bytes and 8000 bytes of sound. At two bytes a frame that is 4000
    // frames, or 0.5 s at 8000 Hz, so the length has to follow the bytes present and not the full
    // second the file was made with.
    auto info = AudioFileInfo::Probe(std::string_view(wav).substr(0, 44 + 8000), error);
    ASSERT_TRUE(info) << error;
    EXPECT_NEAR(info->length, 0.5, 1e-9);
}

TEST(AudioClipTest, FilesThatAreNoSoundAreRefusedWithAReason) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    // The RIFF header takes 12 bytes and the format block 24, so the cut at 36 falls just before
    // the data block's own header.
    std::string noData = MakeWav(0.1).substr(0, 36); // the format block, then nothing
    std::string adpcm = MakeWav(0.1);
    // The tag is a little-endian 16-bit number at offset 20; changing its low byte is enough, and
    // the rest of the file stays well formed.
    adpcm[20] = 2; // format tag 2: ADPCM
    // The two Ogg rows fail at different depths: 8 bytes are too few for a page header, while 44
    // are enough for one but name no codec. Their strings are built with explicit lengths to keep
    // the zero bytes.
    const Case cases[] = {
        {"", "an empty file"},
        {"ID3\x04 an mp3 perhaps", "not a WAV or Ogg file"},
        {"RIFF\x04\0\0\0AVI LIST", "not WAVE"},
        {noData, "without sound data"},
        {adpcm, "other than PCM or float"},
        {std::string("OggS\0\0\0\0", 8), "cut short"},
        {std::string("OggS") + std::string(40, '\0'), "neither Vorbis nor Opus"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioFileInfo::Probe(c.bytes, error)) << c.reason;
        // Only part of the message is compared, so the wording around the reason may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << "got: " << error;
    }
}

TEST(AudioClipTest, TheGeneratedContentSoundsHaveTheirIntendedLengths) {
    FolderAssetSource content(ZORVIK_CONTENT_DIR);
    struct Case {
        const char* path;
        AudioFileInfo::Format format;
        double seconds;
    };
    const Case cases[] = {
        {"sounds/test/tone-440hz-0.5s.wav", AudioFileInfo::Format::Wav, 0.5},
        {"sounds/test/tone-660hz-0.25s.ogg", AudioFileInfo::Format::OggVorbis, 0.25},
        {"sounds/ambient-drone.ogg", AudioFileInfo::Format::OggVorbis, 4.0},
        {"sounds/footstep.wav", AudioFileInfo::Format::Wav, 0.18},
        {"sounds/ui/click.wav", AudioFileInfo::Format::Wav, 0.04},
    };
    for (const Case& c : cases) {
        auto bytes = content.ReadText(c.path);
        ASSERT_TRUE(bytes) << c.path;
        std::string error;
        auto info = AudioFileInfo::Probe(*bytes, error);
        ASSERT_TRUE(info) << c.path << ": " << error;
        EXPECT_EQ(info->format, c.format) << c.path;
        EXPECT_EQ(info->sampleRate, 22050) << c.path;
        EXPECT_EQ(info->channels, 1) << c.path;
        // A millisecond is about 22 frames at this rate, which leaves room for lengths that are no
        // whole number of frames, such as 0.25 s at 5512.5.
        EXPECT_NEAR(info->length, c.seconds, 1e-3) << c.path;
    }
}

TEST(AudioClipTest, AClipIsDecodedOncePerPathAndShared) {
    TestWorld tw; // reads the real content folder
    AudioSystem& audio = AudioSystem::Of(tw.world());
    std::shared_ptr<AudioClip> a = audio.LoadClip("sounds/test/tone-440hz-0.5s.wav");
    ASSERT_NE(a, nullptr);
    // Comparing the pointers shows that the second load gives the same object, not an equal copy.
    EXPECT_EQ(audio.LoadClip("sounds/test/tone-440hz-0.5s.wav"), a);
    // Only the last extension is dropped; the dot inside 0.5s stays.
    EXPECT_EQ(a->name(), "tone-440hz-0.5s");
    EXPECT_EQ(a->path(), "sounds/test/tone-440hz-0.5s.wav");
    EXPECT_NEAR(a->length(), 0.5, 1e-6);
    EXPECT_EQ(a->frequency(), 22050);
    // 0.5 s at 22050 Hz.
    EXPECT_EQ(a->samples(), 11025);
    EXPECT_EQ(audio.LoadClip(""), nullptr);

    EXPECT_EQ(audio.LoadClip("sounds/missing.ogg"), nullptr);
    EXPECT_EQ(audio.LoadClip("../outside.wav"), nullptr);
    // One warning each for the missing file and for the path that leaves the content folder.
    EXPECT_EQ(tw.log().Count(LogLevel::Warning), 2);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "clip 'sounds/missing.ogg' not found"));
}

} // namespace
} // namespace engine
