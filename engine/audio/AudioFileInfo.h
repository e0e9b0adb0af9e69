#pragma once
// What a sound file holds, read from its headers alone (no decoding): WAV (PCM or float) and Ogg
// (Vorbis or Opus). The silent backend takes clip lengths from here; loaders use it to refuse a
// file that is no sound before handing it to a decoder.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct AudioFileInfo {
    enum class Format { Wav, OggVorbis, OggOpus };
    Format format = Format::Wav;
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = 0; // samples per channel
    double length = 0;  // seconds
    // WAV only: where the sound data starts, how many of its bytes the file holds, and whether
    // its header claims more than that (a decoder trusting the header would allocate the claim).
    size_t dataOffset = 0;
    uint64_t dataBytes = 0;
    bool dataCutShort = false;

    // Nothing, with `error` saying why, when the bytes are no sound file we know.
    static std::optional<AudioFileInfo> Probe(std::string_view bytes, std::string& error);
};

} // namespace engine
