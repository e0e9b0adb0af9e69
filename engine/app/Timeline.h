#pragma once
// One line of the run's timeline: scaled time and frame number, then the text; continuation lines
// of a long message line up under its first line. Both drivers print the log this way.

#include <string>
#include <string_view>

namespace engine {

class World;

std::string TimelineLine(const World& world, std::string_view prefix, std::string_view text);

} // namespace engine
