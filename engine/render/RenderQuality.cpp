/*
 * Maps a quality level to a fixed row, in field order: scene scale, shadows, lights per mesh, fog.
 */
#include "engine/render/RenderQuality.h"

#include <algorithm>
#include <array>

namespace engine {

RenderQuality RenderQuality::ForLevel(int level) {
    // Very Low, Low, Medium, High, Very High, Ultra.
    static constexpr std::array<RenderQuality, 6> levels{{
        {0.5f, false, 1, false},
        {0.6f, false, 2, true},
        {0.7f, true, 2, true},
        {0.8f, true, 4, true},
        {0.9f, true, 4, true},
        {1.0f, true, 4, true},
    }};
    // Level -3 reads row 0, level 9 row 5.
    return levels[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(levels.size()) - 1))];
}

} // namespace engine
