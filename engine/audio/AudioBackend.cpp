/*
 * Wraps a looping voice's elapsed time and clamps any other: 5 s into a 2 s clip gives 1 or 2.
 */
#include "engine/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>

namespace engine {

double AudioVoiceTime::Position(double length, bool loop) const {
    if (length <= 0) return 0;
    return loop ? std::fmod(elapsed, length) : std::min(elapsed, length);
}

} // namespace engine
