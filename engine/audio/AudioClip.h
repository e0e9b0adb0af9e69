#pragma once
// A decoded sound, loaded once per content path ("sounds/click.wav") and shared by every source
// that plays it. The backend that decoded it keeps its playable form inside.

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// The backend's playable form of a clip (mixer chunks); the silent backend needs none.
class AudioClipData {
public:
    virtual ~AudioClipData() = default;
};

class AudioClip {
public:
    AudioClip(std::string path, double length, int frequency, int channels,
              std::unique_ptr<AudioClipData> data = nullptr);

    const std::string& path() const { return path_; }
    // The file name without folder and extension, as clips are named in messages.
    std::string name() const;
    double length() const { return length_; } // seconds at pitch 1
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    int64_t samples() const; // per channel

    AudioClipData* data() const { return data_.get(); }

private:
    std::string path_;
    double length_;
    int frequency_;
    int channels_;
    std::unique_ptr<AudioClipData> data_;
};

} // namespace engine
