#pragma once
// Runs a world with no window at a fixed frame time, so a run is the same for the same seed, and
// prints its timeline: every log line prefixed with scaled time and frame number,
//   [   1.250s f75] info: Door opened
// The game's headless mode, the scenario console and tests all step the world through this.

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <csignal>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct HeadlessDriverOptions {
    double frameSeconds = 1.0 / 60.0;
    // Where the timeline goes; null prints nothing.
    std::ostream* out = nullptr;
    // Keeps every log line for later questions ("was this logged?"); off for endless runs.
    bool keepLog = false;
};

class HeadlessDriver {
public:
    // Builds and owns the world, so the timeline also covers its teardown.
    explicit HeadlessDriver(WorldOptions worldOptions, HeadlessDriverOptions options = {});
    ~HeadlessDriver();
    HeadlessDriver(const HeadlessDriver&) = delete;
    HeadlessDriver& operator=(const HeadlessDriver&) = delete;

    World& world() { return *world_; }
    double frameSeconds() const { return options_.frameSeconds; }

    // A flag a signal handler sets (Ctrl-C); runs end at the next frame once it is non-zero.
    void SetInterruptFlag(const volatile std::sig_atomic_t* flag) { interrupt_ = flag; }
    bool Interrupted() const { return interrupt_ && *interrupt_ != 0; }
    // True once the game asked to quit or the run was interrupted.
    bool ShouldStop() const;

    // One frame of the fixed frame time.
    void StepFrame();
    // Up to `count` frames, fewer when the run should stop; returns how many ran.
    int64_t RunFrames(int64_t count);
    // Frames that cover `seconds` of driver time (at least that long).
    int64_t FramesFor(double seconds) const;
    // Until the game quits or the run is interrupted. Paced to the wall clock when asked, so an
    // interactive run plays at real speed instead of spinning.
    int64_t RunUntilStopped(bool paceToWallClock);

    // A line on the timeline that is not part of the game's log (the console's own notes).
    void Note(std::string_view text);
    // A line as it is, with no stamp: summaries that tools read.
    void PrintLine(std::string_view text);
    // Every log line so far, when keepLog is on.
    const std::vector<LogRecord>& LogRecords() const { return records_; }
    int ErrorCount() const { return errorCount_; }

private:
    void Print(std::string_view prefix, std::string_view text);
    void OnLog(const LogRecord& record);

    HeadlessDriverOptions options_;
    std::unique_ptr<World> world_;
    World* clock_ = nullptr; // the same world, still readable while it is being torn down
    int sinkId_ = 0;
    const volatile std::sig_atomic_t* interrupt_ = nullptr;
    std::vector<LogRecord> records_;
    int errorCount_ = 0;
};

} // namespace engine
