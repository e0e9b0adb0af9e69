#include "engine/app/HeadlessDriver.h"

#include "engine/app/Timeline.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace engine {

HeadlessDriver::HeadlessDriver(WorldOptions worldOptions, HeadlessDriverOptions options) : options_(options) {
    if (!(options_.frameSeconds > 0) || !std::isfinite(options_.frameSeconds)) options_.frameSeconds = 1.0 / 60.0;
    worldOptions.headless = true;
    world_ = std::make_unique<World>(std::move(worldOptions));
    // The saves are read at start-up, before the timeline listens, not in the first frame that asks.
    world_->settings();
    clock_ = world_.get();
    sinkId_ = world_->log().AddSink([this](const LogRecord& r) { OnLog(r); });
    // Scene switches belong on the timeline; the scene manager itself reports only failures.
    world_->scenes().AddSceneLoadedListener([this](const ActiveScene& scene) {
        world_->log().Info("scene '" + scene.name + "' loaded (build index " + std::to_string(scene.buildIndex) + ", " +
                           std::to_string(world_->objectCount()) + " objects)");
    });
}

HeadlessDriver::~HeadlessDriver() {
    // The world goes first while the sink still prints, so destroy steps that log stay on the timeline.
    // unique_ptr::reset clears the pointer before deleting, so the sink reads time through clock_.
    delete world_.release();
    clock_ = nullptr;
}

bool HeadlessDriver::ShouldStop() const { return Interrupted() || world_->application().QuitRequested(); }

void HeadlessDriver::StepFrame() { world_->Step(options_.frameSeconds); }

int64_t HeadlessDriver::RunFrames(int64_t count) {
    int64_t ran = 0;
    while (ran < count && !ShouldStop()) {
        StepFrame();
        ++ran;
    }
    return ran;
}

int64_t HeadlessDriver::FramesFor(double seconds) const {
    if (!(seconds > 0)) return 0;
    // The small slack keeps 0.5 s at 1/60 from rounding up to 31 frames.
    return static_cast<int64_t>(std::ceil(seconds / options_.frameSeconds - 1e-6));
}

int64_t HeadlessDriver::RunUntilStopped(bool paceToWallClock) {
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options_.frameSeconds));
    auto next = Clock::now();
    int64_t ran = 0;
    while (!ShouldStop()) {
        StepFrame();
        ++ran;
        if (paceToWallClock) {
            next += frame;
            auto now = Clock::now();
            // After a long stall, start pacing afresh rather than racing to catch up.
            if (next < now - frame * 10) next = now;
            if (next > now) std::this_thread::sleep_until(next);
        }
    }
    return ran;
}

void HeadlessDriver::Note(std::string_view text) { Print("", text); }

void HeadlessDriver::PrintLine(std::string_view text) {
    if (options_.out) *options_.out << text << '\n' << std::flush;
}

void HeadlessDriver::OnLog(const LogRecord& record) {
    if (record.level == LogLevel::Error) ++errorCount_;
    if (options_.keepLog) records_.push_back(record);
    std::string prefix(LogLevelName(record.level));
    prefix += ": ";
    Print(prefix, record.message);
}

void HeadlessDriver::Print(std::string_view prefix, std::string_view text) {
    if (!options_.out || !clock_) return;
    *options_.out << TimelineLine(*clock_, prefix, text) << std::flush;
}

} // namespace engine
