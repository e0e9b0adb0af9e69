// Cost of animation: one animator update (a controller of a few states, 3-curve clips, bool-driven
// cross-fades and footstep events) measured per Evaluate, the animation phase with 100 animators,
// a whole frame with 100 animators, and 100 clip players. The goal is under 5 microseconds an
// animator update, with no heap allocation once running (counted: "allocs" per iteration).
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RegisterAnimationTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

std::atomic<int64_t> allocations{0};

// Out of line, so the compiler does not pair a free it can see with the new it inlined.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

} // namespace

// Every allocation in the process is counted, so a run shows whether steady play allocates.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Receives the walk clip's footstep events, as a character's sound component would.
class Footsteps : public engine::Component {
public:
    int steps = 0;
    void Footstep() { ++steps; }
    static void Reflect(engine::TypeBuilder<Footsteps>& t) {
        t.Field("steps", &Footsteps::steps).Operation("Footstep", &Footsteps::Footstep);
    }
};

// A character as the sample content expects it: root, Body, Body/Head.
engine::Animator& AddCharacter(engine::World& world) {
    engine::GameObject& root = world.CreateObject("Enemy");
    engine::GameObject& body = world.CreateObject("Body", &root);
    world.CreateObject("Head", &body);
    root.AddComponent<Footsteps>();
    auto* animator = root.AddComponent<engine::Animator>();
    animator->controller = "anim/SampleEnemy.controller.json";
    return *animator;
}

std::unique_ptr<engine::World> MakeWorld() {
    engine::RegisterAnimationTypes();
    engine::TypeRegistry::Instance().Register<Footsteps>("BenchFootsteps");
    return std::make_unique<engine::World>(); // the source tree's content/
}

// Walks for a second, idles for a second, and takes a hit every few seconds: fades, exit times
// and triggers all happen while measured. `phase` staggers characters.
void Drive(engine::Animator& animator, int64_t frame, int phase) {
    int64_t f = frame + phase;
    if (f % 60 == 0) animator.SetBool("Walking", (f / 60) % 2 == 0);
    if (f % 250 == 0) animator.SetTrigger("Hit");
}

void Report(benchmark::State& state, int64_t allocationsBefore, int64_t perIteration) {
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations.load() - allocationsBefore),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["per_animator"] = benchmark::Counter(
        static_cast<double>(perIteration), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AnimatorEvaluate(benchmark::State& state) {
    auto world = MakeWorld();
    engine::Animator& animator = AddCharacter(*world);
    int64_t frame = 0;
    for (; frame < 600; ++frame) { // warm: every state and fade visited once
        Drive(animator, frame, 0);
        animator.Evaluate(static_cast<float>(kFrame));
    }
    int64_t before = allocations.load();
    for (auto _ : state) {
        Drive(animator, frame++, 0);
        animator.Evaluate(static_cast<float>(kFrame));
    }
    Report(state, before, 1);
    // Proof the events path ran: footsteps heard per second of play.
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(animator.GetComponent<Footsteps>()->steps) /
                                                       (static_cast<double>(frame) * kFrame));
}
BENCHMARK(BM_AnimatorEvaluate);

void BM_AnimationPhase100Animators(benchmark::State& state) {
    auto world = MakeWorld();
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < 100; ++i) animators.push_back(&AddCharacter(*world));
    engine::AnimationSystem& system = engine::AnimationSystem::Of(*world);
    world->Step(kFrame);
    int64_t frame = 0;
    auto run = [&] {
        for (int i = 0; i < 100; ++i) Drive(*animators[static_cast<size_t>(i)], frame, i * 7);
        system.EvaluateAnimation(*world);
        ++frame;
    };
    for (int i = 0; i < 600; ++i) run();
    int64_t before = allocations.load();
    for (auto _ : state) run();
    Report(state, before, 100);
}
BENCHMARK(BM_AnimationPhase100Animators);

void BM_WorldFrame100Animators(benchmark::State& state) {
    auto world = MakeWorld();
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < 100; ++i) animators.push_back(&AddCharacter(*world));
    int64_t frame = 0;
    auto run = [&] {
        for (int i = 0; i < 100; ++i) Drive(*animators[static_cast<size_t>(i)], frame, i * 7);
        world->Step(kFrame);
        ++frame;
    };
    for (int i = 0; i < 600; ++i) run();
    int64_t before = allocations.load();
    for (auto _ : state) run();
    Report(state, before, 100);
}
BENCHMARK(BM_WorldFrame100Animators);

void BM_AnimationPhase100ClipPlayers(benchmark::State& state) {
    auto world = MakeWorld();
    for (int i = 0; i < 100; ++i) {
        engine::GameObject& root = world->CreateObject("Prop");
        engine::GameObject& body = world->CreateObject("Body", &root);
        world->CreateObject("Head", &body);
        auto* player = root.AddComponent<engine::Animation>();
        player->clip = "anim/SampleIdle.json";
    }
    engine::AnimationSystem& system = engine::AnimationSystem::Of(*world);
    world->Step(kFrame); // players start
    for (int i = 0; i < 60; ++i) system.EvaluateAnimation(*world);
    int64_t before = allocations.load();
    for (auto _ : state) system.EvaluateAnimation(*world);
    Report(state, before, 100);
}
BENCHMARK(BM_AnimationPhase100ClipPlayers);

} // namespace

BENCHMARK_MAIN();
