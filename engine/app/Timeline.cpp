/*
 * Formats a message as timeline text that ends in a newline, stamped with the world's time and
 * frame count.
 */
#include "engine/app/Timeline.h"

#include "engine/core/World.h"

#include <cstdio>

namespace engine {

std::string TimelineLine(const World& world, std::string_view prefix, std::string_view text) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%8.3fs f%lld] ", world.time().time(),
                  static_cast<long long>(world.frameCount()));
    std::string line = stamp;
    const size_t indent = line.size();
    line += prefix;
    for (char c : text) {
        line += c;
        // The 16-character stamp "[   1.250s f75] " gives 18 blanks; the prefix's width is not
        // counted.
        if (c == '\n') line.append(indent + 2, ' ');
    }
    line += '\n';
    return line;
}

} // namespace engine
