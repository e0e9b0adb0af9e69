#pragma once
// The graphics quality level chosen on the first windowed launch: the highest level whose frames
// keep 60 fps on this machine, with a tenth to spare. It starts at the app's current level, measures
// drawn frames of real play (not while paused, minimised, with time stopped or with no camera),
// steps up while a level holds and down while it does not, and stores the result under
// "AutoQualityLevel". Later launches start at the stored level and measure nothing. The level is
// the app's current one, so the settings panel shows it as the platform's default.

#include <vector>

namespace engine {

class World;

class AutoQuality {
public:
    static constexpr const char* kSettingKey = "AutoQualityLevel";
    // A frame must cost at most this for its level to count as keeping 60 fps.
    static constexpr double kFrameBudgetSeconds = 1.0 / 66;
    // Frames let go after each change (shaders, textures, the driver's caches), then frames measured.
    static constexpr int kWarmUpFrames = 15;
    static constexpr int kMeasuredFrames = 40;

    // Applies the stored level, or starts measuring from the app's current one.
    explicit AutoQuality(World& world);

    bool measuring() const { return measuring_; }
    // The level being measured, or the one chosen.
    int level() const { return level_; }

    // One frame that drew the scene, and what it cost (not counting any wait for the frame cap).
    void Feed(double frameSeconds);
    // The next frames are not like the last (a new scene, a resized window): warm up again.
    void Restart();

private:
    void Try(int level);
    void Finish(int level);

    World& world_;
    bool measuring_ = false;
    int level_ = 0;
    int highestHeld_ = -1;       // the highest level that kept the budget
    int lowestMissed_ = 1 << 30; // the lowest level that did not
    int warmUp_ = 0;
    std::vector<double> samples_;
};

} // namespace engine
