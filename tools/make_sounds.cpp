// Writes the game's small generated sounds into content/sounds/: test tones of known length for
// the audio tests, and a few sample sounds (click, footstep, ambient drone) made from sines and
// seeded noise, so no recorded asset is needed. Deterministic: the same files every run.
//
//   g++ -std=c++20 -O2 tools/make_sounds.cpp -lvorbisenc -lvorbis -logg -o /tmp/make_sounds
//   /tmp/make_sounds content/sounds

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Sound {
    int rate = 22050;
    std::vector<float> samples;  // mono, -1..1
};

// The same "random" numbers on every machine.
struct Noise {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

Sound Make(double seconds, int rate, const std::function<float(double t, size_t i)>& f) {
    Sound s;
    s.rate = rate;
    auto n = static_cast<size_t>(std::llround(seconds * rate));
    s.samples.resize(n);
    for (size_t i = 0; i < n; ++i) s.samples[i] = f(static_cast<double>(i) / rate, i);
    return s;
}

// Short fades at both ends so a tone starts and stops without a click.
float Fade(double t, double length, double fade = 0.01) {
    return static_cast<float>(std::min({1.0, t / fade, (length - t) / fade}));
}

bool WriteWav(const std::filesystem::path& path, const Sound& s) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v)); out.put(static_cast<char>(v >> 8)); };
    auto bytes = static_cast<uint32_t>(s.samples.size() * 2);
    out.write("RIFF", 4); u32(36 + bytes); out.write("WAVEfmt ", 8);
    u32(16); u16(1); u16(1); u32(static_cast<uint32_t>(s.rate)); u32(static_cast<uint32_t>(s.rate * 2)); u16(2); u16(16);
    out.write("data", 4); u32(bytes);
    for (float v : s.samples) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    return static_cast<bool>(out);
}

bool WriteOgg(const std::filesystem::path& path, const Sound& s, float quality) {
    std::ofstream out(path, std::ios::binary);
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, s.rate, quality) != 0) return false;
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "zorvik make_sounds");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x5a6f7276);  // a fixed serial keeps the file the same every run
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    auto writePage = [&]() {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    auto drain = [&]() {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) writePage();
            }
        }
    };
    const size_t chunk = 1024;
    for (size_t at = 0; at < s.samples.size(); at += chunk) {
        size_t n = std::min(chunk, s.samples.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) buffer[0][i] = s.samples[at + i];
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sounds CONTENT_SOUNDS_FOLDER\n");
        return 2;
    }
    std::filesystem::path root = argv[1];
    std::filesystem::create_directories(root / "test");
    std::filesystem::create_directories(root / "ui");
    bool ok = true;

    // Test tones: lengths the tests check.
    ok &= WriteWav(root / "test/tone-440hz-0.5s.wav", Make(0.5, 22050, [](double t, size_t) {
        return 0.5f * Fade(t, 0.5) * static_cast<float>(std::sin(2 * kPi * 440 * t));
    }));
    ok &= WriteOgg(root / "test/tone-660hz-0.25s.ogg", Make(0.25, 22050, [](double t, size_t) {
        return 0.5f * Fade(t, 0.25) * static_cast<float>(std::sin(2 * kPi * 660 * t));
    }), 0.0f);

    // A button click: a sharp, quickly dying tick of noise over a high blip.
    Noise clickNoise{7};
    ok &= WriteWav(root / "ui/click.wav", Make(0.04, 22050, [&](double t, size_t) {
        float env = static_cast<float>(std::exp(-t * 160));
        return env * (0.35f * clickNoise.Next() + 0.45f * static_cast<float>(std::sin(2 * kPi * 1800 * t)));
    }));

    // A footstep on boards: a low thump and a scuff of filtered noise.
    Noise stepNoise{11};
    float low = 0;
    ok &= WriteWav(root / "footstep.wav", Make(0.18, 22050, [&](double t, size_t) {
        low += 0.15f * (stepNoise.Next() - low);  // one-pole low-pass
        float thump = static_cast<float>(std::exp(-t * 35) * std::sin(2 * kPi * (70 + 40 * std::exp(-t * 30)) * t));
        float scuff = static_cast<float>(std::exp(-t * 18)) * low * 1.6f;
        return 0.7f * thump + 0.4f * scuff;
    }));

    // An uneasy ambient drone that loops seamlessly: every partial fits a whole number of
    // cycles into the 4 seconds.
    ok &= WriteOgg(root / "ambient-drone.ogg", Make(4.0, 22050, [](double t, size_t) {
        double swell = 0.6 + 0.4 * std::sin(2 * kPi * 0.25 * t);
        double v = 0.30 * std::sin(2 * kPi * 55 * t) + 0.18 * std::sin(2 * kPi * 82.5 * t) +
                   0.08 * std::sin(2 * kPi * 110.25 * t) * std::sin(2 * kPi * 0.5 * t);
        return static_cast<float>(0.8 * swell * v);
    }), 0.0f);

    if (!ok) {
        std::fprintf(stderr, "make_sounds: could not write every file\n");
        return 1;
    }
    return 0;
}
