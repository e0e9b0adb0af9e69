/*
 * Holds a decoded clip's facts and derives its name and sample count from them.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <filesystem>

namespace engine {

AudioClip::AudioClip(std::string path, double length, int frequency, int channels, std::unique_ptr<AudioClipData> data)
    : path_(std::move(path)), length_(length), frequency_(frequency), channels_(channels), data_(std::move(data)) {}

std::string AudioClip::name() const { return std::filesystem::path(path_).stem().string(); }

// Rounds because the product can land just below a whole number: 0.29 * 100 would truncate to 28.
int64_t AudioClip::samples() const { return static_cast<int64_t>(std::llround(length_ * frequency_)); }

} // namespace engine
