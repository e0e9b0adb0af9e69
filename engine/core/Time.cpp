/*
 * Guards the time scale, so scaled frame times stay finite and non-negative.
 */
#include "engine/core/Time.h"

#include <cmath>

namespace engine {

void Time::SetTimeScale(float scale) { timeScale_ = (std::isfinite(scale) && scale > 0) ? scale : 0.0f; }

} // namespace engine
