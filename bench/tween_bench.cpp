// Cost of advancing many running tweens per frame, and heap allocations per frame in steady play
// (counted through the global operator new of this program).

#include "engine/core/World.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {
size_t allocations = 0;
}

// GCC pairs the malloc below with the free in operator delete and calls them mismatched; they are a pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    // Every allocation in the program passes here, the benchmark library's own included, so
    // Measure works with a difference and not with the total.
    ++allocations;
    // malloc(0) may return null, which would look like running out of memory, so a zero-size
    // request asks for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
// The sized form must end in free as well, since the memory of both came from malloc.
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace engine {
namespace {

constexpr int kTweens = 1000;
constexpr float kFrame = 1.0f / 60;

template <class F>
void Measure(benchmark::State& state, F advance) {
    // These ten calls come before the count is read, so what the setup and the first frames
    // allocate stays out of the result.
    for (int i = 0; i < 10; ++i) advance(); // past every start
    size_t before = allocations;
    int64_t frames = 0;
    for (auto _ : state) {
        advance();
        ++frames;
    }
    // An average over the timed frames: 5 allocations in 1000 frames show as 0.005, so a rare one
    // is still visible.
    state.counters["allocs/frame"] = static_cast<double>(allocations - before) / static_cast<double>(frames);
    state.counters["tweens"] = kTweens;
}

void BM_AdvanceFloatTweens(benchmark::State& state) {
    TweenManager m;
    std::vector<float> values(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        // The getter and setter keep this raw pointer, so values has its full size from the start
        // and must not grow while the tweens run.
        float* v = &values[static_cast<size_t>(i)];
        // Durations run from 0.5 s to 1.499 s, so the tweens turn round in different frames and
        // not all in one.
        m.To([v] { return *v; }, [v](float x) { *v = x; }, 1, 0.5f + 0.001f * i)
            .SetEase(static_cast<Ease>(i % 31))
            .SetLoops(-1, LoopType::Yoyo);
    }
    Measure(state, [&] { m.Advance(kFrame, kFrame); });
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_AdvanceFloatTweens);

void BM_AdvanceTransformTweens(benchmark::State& state) {
    World world;
    for (int i = 0; i < kTweens; ++i) {
        Transform& t = world.CreateObject("mover").transform();
        TweenLocalPosition(t, {1, 2, 3}, 0.5f + 0.001f * i).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
    }
    // The manager is advanced directly, which keeps the rest of a world's frame out of the timing.
    TweenManager& m = Tweens(world);
    Measure(state, [&] { m.Advance(kFrame, kFrame); });
}
BENCHMARK(BM_AdvanceTransformTweens);

void BM_AdvanceShakes(benchmark::State& state) {
    World world;
    for (int i = 0; i < kTweens; ++i) {
        Transform& t = world.CreateObject("shaker").transform();
        ShakeLocalRotation(t, 1, {.strength = {0, 0, 15}, .vibrato = 10}).SetLoops(-1);
    }
    TweenManager& m = Tweens(world);
    Measure(state, [&] { m.Advance(kFrame, kFrame); });
}
BENCHMARK(BM_AdvanceShakes);

// 100 looping sequences of 10 steps each (a join, an interval and a callback among them).
void BM_AdvanceSequences(benchmark::State& state) {
    TweenManager m;
    std::vector<float> values(kTweens);
    int calls = 0;
    for (int s = 0; s < kTweens / 10; ++s) {
        TweenSequence seq = m.CreateSequence();
        for (int k = 0; k < 10; ++k) {
            // Each step gets its own float: the last one, s = 99 and k = 9, uses slot 999.
            float* v = &values[static_cast<size_t>(s * 10 + k)];
            Tween t = m.To([v] { return *v; }, [v](float x) { *v = x; }, float(k), 0.1f);
            // Steps 1, 4 and 7 join the step appended before them; the other seven are appended,
            // so step 0 gives the first join something to run beside.
            if (k % 3 == 1) seq.Join(t);
            else seq.Append(t);
        }
        seq.AppendInterval(0.1f)
            .AppendCallback([&calls] { ++calls; })
            .SetLoops(-1, s % 2 ? LoopType::Yoyo : LoopType::Restart);
    }
    Measure(state, [&] { m.Advance(kFrame, kFrame); });
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_AdvanceSequences);

} // namespace
} // namespace engine

BENCHMARK_MAIN();
