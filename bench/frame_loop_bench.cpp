// Frame cost of the bare frame loop: 10,000 objects whose per-frame step does nothing, 1,000
// timed sequences resumed every frame, and both together. One World::Step(1/60) per iteration;
// the goal is under 1 ms a frame on one core.
#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/tasks/Sequence.h"
#include "engine/tasks/SequenceScheduler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

constexpr int kObjects = 10000;
constexpr int kSequences = 1000;
constexpr double kFrame = 1.0 / 60.0;

// Per-frame counters shared by every instance, so the run can prove each step really ran.
struct Counters {
    int64_t updates = 0;
    int64_t resumes = 0;
};

class EmptyUpdate : public engine::Component {
public:
    explicit EmptyUpdate(Counters& counters) : counters_(counters) {}

protected:
    // Nothing but the count: the cost measured is the loop's own.
    void Update() override { ++counters_.updates; }

private:
    Counters& counters_;
};

engine::Sequence EveryFrame(Counters& counters) {
    while (true) {
        co_await engine::WaitFrame();
        ++counters.resumes;
    }
}

void RunFrames(benchmark::State& state, int objects, int sequences) {
    Counters counters;
    auto world = std::make_unique<engine::World>();
    for (int i = 0; i < objects; ++i) world->CreateObject("Object").AddComponent<EmptyUpdate>(counters);
    for (int i = 0; i < sequences; ++i) world->sequences().Start(nullptr, EveryFrame(counters));
    world->Step(kFrame); // start steps and first resumes happen outside the measured frames
    counters = {};

    int64_t frames = 0;
    for (auto _ : state) {
        world->Step(kFrame);
        ++frames;
        benchmark::DoNotOptimize(counters.updates);
        benchmark::DoNotOptimize(counters.resumes);
    }
    benchmark::ClobberMemory();
    if (counters.updates != frames * objects || counters.resumes != frames * sequences) {
        state.SkipWithError("not every per-frame step or sequence ran each frame");
        return;
    }
    state.counters["updates/frame"] = static_cast<double>(counters.updates) / static_cast<double>(frames);
    state.counters["resumes/frame"] = static_cast<double>(counters.resumes) / static_cast<double>(frames);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_Frame_ObjectsAndSequences(benchmark::State& state) { RunFrames(state, kObjects, kSequences); }
void BM_Frame_ObjectsOnly(benchmark::State& state) { RunFrames(state, kObjects, 0); }
void BM_Frame_SequencesOnly(benchmark::State& state) { RunFrames(state, 0, kSequences); }

BENCHMARK(BM_Frame_ObjectsAndSequences)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_ObjectsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame_SequencesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
