#pragma once
// Frame time of the world. Scaled time drives play; unscaled time ignores the time scale.
// Times since start are doubles so long runs do not drift.

#include <cstdint>

namespace engine {

class Time {
public:
    static constexpr double kFixedDeltaTime = 0.02;
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0; // a long hitch counts as this much play
    static constexpr int kMaxFixedStepsPerFrame = 17;      // enough for one capped frame
    // Slack when asking whether a due time has come. Frame times add up with rounding (ten
    // frames of 0.1 s read 0.9999999999999999) and delays given as floats carry their own (0.3f
    // is 0.30000001); a microsecond is far below any frame time and absorbs both.
    static constexpr double kDueTolerance = 1e-6;
    static bool HasReached(double now, double due) { return now + kDueTolerance >= due; }

    // Scaled frame time; inside the fixed step it is the fixed step.
    float deltaTime() const {
        return inFixedStep_ ? static_cast<float>(kFixedDeltaTime) : static_cast<float>(deltaTime_);
    }
    float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaTime_); }
    float fixedDeltaTime() const { return static_cast<float>(kFixedDeltaTime); }
    // Scaled time since start; inside the fixed step, the fixed step's own time.
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return unscaledTime_; }
    double fixedTime() const { return fixedTime_; }
    int64_t frameCount() const { return frameCount_; }
    int64_t fixedStepCount() const { return fixedStepCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    float timeScale() const { return timeScale_; }
    // Negative or non-finite scales are refused and read as 0.
    void SetTimeScale(float scale);

private:
    friend class World;
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    double fixedTime_ = 0;
    double fixedAccumulator_ = 0;
    int64_t frameCount_ = 0;
    int64_t fixedStepCount_ = 0;
    bool inFixedStep_ = false;
    float timeScale_ = 1;
};

} // namespace engine
