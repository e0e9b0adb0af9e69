/*
 * Works out a sound's format, channels, rate and length from its container headers. Probe picks
 * the reader by the first four bytes. The WAV reader walks forward block by block and finishes at
 * the sound data, while the Ogg reader takes the format from the first packet and the length from
 * a page near the end. On failure both return nothing and leave in the error a phrase that
 * describes the file.
 */
#include "engine/audio/AudioFileInfo.h"

#include <algorithm>

namespace engine {

namespace {

// Reads little-endian whatever the host's byte order. The caller must have checked that the bytes
// exist. The uint8_t casts keep bytes from 0x80 up from sign-extending.
uint32_t U16(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1]))
                                                                    << 8;
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }
uint64_t U64(std::string_view b, size_t at) {
    return static_cast<uint64_t>(U32(b, at)) | static_cast<uint64_t>(U32(b, at + 4)) << 32;
}

std::optional<AudioFileInfo> ProbeWav(std::string_view b, std::string& error) {
    if (b.size() < 12 || b.substr(8, 4) != "WAVE") {
        error = "a RIFF file that is not WAVE";
        return std::nullopt;
    }
    AudioFileInfo info;
    info.format = AudioFileInfo::Format::Wav;
    int blockAlign = 0;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string_view id = b.substr(at, 4);
        uint64_t size = U32(b, at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) {
                error = "a WAV format block that is cut short";
                return std::nullopt;
            }
            uint32_t tag = U16(b, body);
            // The extensible form keeps its real tag in the first two bytes of the sub-format
            // field, 24 bytes into the block.
            if (tag == 0xFFFE && size >= 40 && body + 26 <= b.size()) tag = U16(b, body + 24); // extensible
            if (tag != 1 && tag != 3) {
                error = "a WAV encoding other than PCM or float (format " + std::to_string(tag) + ")";
                return std::nullopt;
            }
            info.channels = static_cast<int>(U16(b, body + 2));
            info.sampleRate = static_cast<int>(U32(b, body + 4));
            blockAlign = static_cast<int>(U16(b, body + 12));
            haveFormat = true;
        } else if (id == "data") {
            // The format has to come first, since the frame count below divides by its blockAlign.
            if (!haveFormat) {
                error = "WAV sound data before its format";
                return std::nullopt;
            }
            if (info.channels <= 0 || info.sampleRate <= 0 || blockAlign <= 0) {
                error = "a WAV format with no channels, rate or sample size";
                return std::nullopt;
            }
            // A file cut short plays what it has.
            uint64_t available = std::min<uint64_t>(size, b.size() - body);
            info.dataOffset = body;
            info.dataBytes = available;
            info.dataCutShort = available < size;
            // With 4 bytes per frame at 44100 Hz, 176400 bytes give 44100 frames, or 1 second; an
            // incomplete last frame is dropped.
            info.frames = static_cast<int64_t>(available / static_cast<uint64_t>(blockAlign));
            info.length = static_cast<double>(info.frames) / info.sampleRate;
            return info;
        }
        // A 5-byte block whose body starts at 20 puts the next header at 26. Unknown blocks are
        // skipped this way too.
        at = body + size + (size & 1); // blocks are padded to even sizes
    }
    error = haveFormat ? "a WAV file without sound data" : "a WAV file without a format block";
    return std::nullopt;
}

// Ogg page: "OggS", version, flags, granule (8), serial (4), sequence (4), checksum (4), segment
// count, segment table, then the packet data.
constexpr size_t kOggHeader = 27;

std::optional<AudioFileInfo> ProbeOgg(std::string_view b, std::string& error) {
    if (b.size() < kOggHeader + 1) {
        error = "an Ogg file that is cut short";
        return std::nullopt;
    }
    size_t segments = static_cast<uint8_t>(b[26]);
    // The segment table takes one byte per segment, so with one segment the first packet starts at
    // 28.
    size_t packet = kOggHeader + segments;
    // Identifies the stream whose format is read here, so that the search below can pass over
    // pages of other streams.
    uint32_t serial = U32(b, 14);
    AudioFileInfo info;
    int64_t preSkip = 0;
    if (packet + 16 <= b.size() && b[packet] == 1 && b.substr(packet + 1, 6) == "vorbis") {
        info.format = AudioFileInfo::Format::OggVorbis;
        info.channels = static_cast<uint8_t>(b[packet + 11]);
        info.sampleRate = static_cast<int>(U32(b, packet + 12));
    } else if (packet + 19 <= b.size() && b.substr(packet, 8) == "OpusHead") {
        info.format = AudioFileInfo::Format::OggOpus;
        info.channels = static_cast<uint8_t>(b[packet + 9]);
        preSkip = U16(b, packet + 10);
        info.sampleRate = 48000; // Opus positions always count at 48 kHz
    } else {
        error = "an Ogg file that holds neither Vorbis nor Opus sound";
        return std::nullopt;
    }
    if (info.channels <= 0 || info.sampleRate <= 0) {
        error = "an Ogg sound with no channels or rate";
        return std::nullopt;
    }
    // The last page of the stream carries the position of its last sample.
    for (size_t at = b.size() - kOggHeader + 1; at-- > 0;) {
        // The search goes backwards from the last offset where a whole 27-byte header fits, which
        // keeps these reads inside the file. The serial test also weeds out packet data that
        // happens to spell "OggS".
        if (b.substr(at, 4) != "OggS" || U32(b, at + 14) != serial) continue;
        auto granule = static_cast<int64_t>(U64(b, at + 6));
        if (granule < 0) continue; // -1: no packet ends on this page
        // Opus counts its pre-skip samples in the position: 48312 less 312 leaves 48000 frames, 1
        // second. For Vorbis preSkip stays 0. The floor keeps a very short stream from going
        // negative.
        info.frames = std::max<int64_t>(0, granule - preSkip);
        info.length = static_cast<double>(info.frames) / info.sampleRate;
        return info;
    }
    error = "an Ogg file with no sound pages";
    return std::nullopt;
}

} // namespace

std::optional<AudioFileInfo> AudioFileInfo::Probe(std::string_view bytes, std::string& error) {
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "RIFF") return ProbeWav(bytes, error);
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "OggS") return ProbeOgg(bytes, error);
    error = bytes.empty() ? "an empty file" : "not a WAV or Ogg file";
    return std::nullopt;
}

} // namespace engine
