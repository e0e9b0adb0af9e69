#pragma once
// Shared pieces of the audio tests: WAV files made in memory (so a test knows their exact
// length), the shared in-memory asset source serving them, and a headless world with one.

#include "engine/core/AssetSource.h"
#include "engine/core/World.h"
#include "support/MemoryAssets.h"
#include "support/TestWorld.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine::audiotest {

using testing::MemoryAssets;

// A 16-bit PCM WAV of a 440 Hz tone.
inline std::string MakeWav(double seconds, int rate = 8000, int channels = 1) {
    auto frames = static_cast<uint32_t>(std::llround(seconds * rate));
    uint32_t dataBytes = frames * static_cast<uint32_t>(channels) * 2;
    std::string b;
    auto u32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&b](uint32_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    b += "RIFF";
    u32(36 + dataBytes);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint32_t>(channels * 2));
    u16(16);
    b += "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < frames; ++i) {
        auto v = static_cast<int16_t>(std::lround(8000 * std::sin(2 * 3.14159265358979 * 440 * i / rate)));
        for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(v));
    }
    return b;
}

// Clips every audio test can use: a 1 s and a 0.5 s tone, a 2 s music loop, and a broken file.
inline MemoryAssets& UseTestClips(World& world) {
    MemoryAssets& ref = testing::UseMemoryAssets(world);
    ref.files["sounds/one-second.wav"] = MakeWav(1.0);
    ref.files["sounds/half-second.wav"] = MakeWav(0.5);
    ref.files["sounds/music.wav"] = MakeWav(2.0);
    ref.files["sounds/broken.wav"] = std::string("RIFF\x10\0\0\0WAVEjunk", 16);
    return ref;
}

} // namespace engine::audiotest
