/*
 * Finds a quality level by stepping one level at a time, or reuses a valid stored one. Feed drops
 * the warm-up frames, collects samples, and compares their median with the budget; Try then
 * applies a neighbouring level and clears the samples, or Finish stores the result. The two
 * bounds, highestHeld_ and lowestMissed_, survive each Try and Restart, so no level is measured to
 * the end twice.
 */
#include "engine/app/AutoQuality.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/services/Application.h"
#include "engine/services/SettingsStore.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace engine {

namespace {

// Falls back to the bare number when the level has no name, so logging never indexes past the
// list.
std::string LevelName(int level) {
    const auto& names = Application::QualityLevelNames();
    return level >= 0 && level < static_cast<int>(names.size()) ? names[static_cast<size_t>(level)]
                                                                : std::to_string(level);
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    return text;
}

} // namespace

AutoQuality::AutoQuality(World& world) : world_(world) {
    const int last = static_cast<int>(Application::QualityLevelNames().size()) - 1;
    SettingsStore& settings = world.settings();
    if (settings.HasKey(kSettingKey)) {
        int stored = settings.GetInt(kSettingKey, -1);
        if (stored >= 0 && stored <= last) {
            level_ = stored;
            world.application().SetQualityLevel(stored);
            return;
        }
        world.log().Warning("settings: " + std::string(kSettingKey) + " " + std::to_string(stored) +
                            " is not a quality level (0.." + std::to_string(last) + "); measuring again");
    }
    measuring_ = true;
    Try(world.application().QualityLevel());
}

void AutoQuality::Try(int level) {
    level_ = level;
    world_.application().SetQualityLevel(level);
    Restart();
}

void AutoQuality::Restart() {
    warmUp_ = kWarmUpFrames;
    samples_.clear();
}

void AutoQuality::Feed(double frameSeconds) {
    if (!measuring_) return;
    if (warmUp_ > 0) {
        --warmUp_;
        return;
    }
    samples_.push_back(frameSeconds);
    if (static_cast<int>(samples_.size()) < kMeasuredFrames) return;
    // Only the middle element needs its place, so no full sort. The median keeps a few long
    // hitches from failing a level, as a mean would not.
    std::nth_element(samples_.begin(), samples_.begin() + kMeasuredFrames / 2, samples_.end());
    const double median = samples_[kMeasuredFrames / 2];
    const int last = static_cast<int>(Application::QualityLevelNames().size()) - 1;
    world_.log().Info("quality: " + LevelName(level_) + " draws a frame in " + Milliseconds(median) + " (median of " +
                      std::to_string(kMeasuredFrames) + ")");
    if (median <= kFrameBudgetSeconds) {
        highestHeld_ = std::max(highestHeld_, level_);
        // Starting at 2: if 2 holds and 3 misses, the step back to 2 is refused because 2 is not
        // above highestHeld_, and the search ends at 2.
        if (level_ < last && level_ + 1 < lowestMissed_) Try(level_ + 1);
        else Finish(level_);
    } else {
        lowestMissed_ = std::min(lowestMissed_, level_);
        // When even level 0 misses, highestHeld_ is still -1, so the max settles on 0.
        if (level_ > 0 && level_ - 1 > highestHeld_) Try(level_ - 1);
        else Finish(std::max(highestHeld_, 0));
    }
}

void AutoQuality::Finish(int level) {
    measuring_ = false;
    level_ = level;
    world_.application().SetQualityLevel(level);
    world_.settings().SetInt(kSettingKey, level);
    world_.log().Info("quality: chose " + LevelName(level) + " for this machine (frames within " +
                      Milliseconds(kFrameBudgetSeconds) + "); stored as " + kSettingKey);
}

} // namespace engine
