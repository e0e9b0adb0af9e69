// The physics layer against plain Bullet doing the same work in the same run:
//   Step:    200 dynamic boxes on a floor and 20 trigger volumes. Our fixed step (sync in, Bullet's
//            step, write-back, contact and trigger events) against btDiscreteDynamicsWorld::
//            stepSimulation on the same world built by hand, with the same shapes, friction,
//            sleep thresholds and activation states. Measured over a drop (boxes falling,
//            landing and settling) and at rest (after the drop has settled). Goal: at most 1.3x.
//   Rays:    10,000 ray casts into 500 static colliders: PhysicsWorld::Raycast against
//            btCollisionWorld::rayTest with ClosestRayResultCallback. Goal: at most 1.2x.
// The ratios are printed at the end.

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::Vec3;

// Builds one scene twice, through engine::World and through Bullet's own classes, times both under
// Google Benchmark and divides the times. OurStepWorld and PlainStepWorld offer the same Step and
// Sleeping, so the DropSteps and RestingSteps templates can drive either. Both ray benchmarks read
// the one shared RayScene. RatioReporter stores times by benchmark name as runs are reported and
// divides them in Finalize, once both sides have run. A change to the scene on one side must be
// made on the other too, or the ratios compare different work.
constexpr float kDt = 0.02f;
constexpr int kBoxes = 200;
constexpr int kTriggers = 20;
constexpr int kDropSteps = 150;   // 3 s: fall, land, settle
constexpr int kSettleSteps = 400; // long enough for the boxes to fall asleep
constexpr int kRays = 10000;
constexpr int kRayColliders = 500;

// The same placements for both worlds.
Vec3 BoxPosition(int i) {
    // Rows of 20 along x, 1 apart, so the 0.5 boxes start clear of each other; the i % 7 term
    // staggers the landings. Box 47 gives x = 7 - 9.5 = -2.5, y = 0.75 + 0.02 * 5 = 0.85 and z = 2
    // * 1.2 - 6 = -3.6.
    return {static_cast<float>(i % 20) - 9.5f, 0.75f + 0.02f * static_cast<float>(i % 7),
            static_cast<float>(i / 20) * 1.2f - 6};
}
// Five zones to a row. With a height of 2 and a centre at y = 1 each one reaches down to the
// floor's top at y = 0, so boxes at rest can stay inside and keep the stay events coming. Zone 7
// is centred at x = 2 * 4 - 8 = 0, z = 1 * 3 - 5 = -2.
Vec3 TriggerPosition(int i) { return {static_cast<float>(i % 5) * 4 - 8, 1, static_cast<float>(i / 5) * 3 - 5}; }
const Vec3 kBoxSize{0.5f, 0.5f, 0.5f};
const Vec3 kTriggerSize{2, 2, 2};

// Listens to everything so the events are derived and delivered, not only derived.
class Counter final : public engine::Component, public engine::PhysicsListener {
public:
    void OnCollisionEnter(const engine::Collision&) override { ++count; }
    void OnCollisionStay(const engine::Collision&) override { ++count; }
    void OnTriggerEnter(engine::Collider&) override { ++count; }
    void OnTriggerStay(engine::Collider&) override { ++count; }
    int64_t count = 0;
};

// ---- ours ----

struct OurStepWorld {
    // The zones get a Counter in either case; boxesListen adds one to each box as well, which
    // brings in the collision callbacks.
    explicit OurStepWorld(bool boxesListen) {
        world = std::make_unique<engine::World>();
        physics = &engine::PhysicsWorld::Of(*world);
        engine::GameObject& floor = world->CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<engine::BoxCollider>()->size = {40, 1, 40};
        for (int i = 0; i < kBoxes; ++i) {
            engine::GameObject& box = world->CreateObject("Box");
            box.transform().SetPosition(BoxPosition(i));
            box.AddComponent<engine::Rigidbody>();
            box.AddComponent<engine::BoxCollider>()->size = kBoxSize;
            if (boxesListen) counters.push_back(box.AddComponent<Counter>());
        }
        for (int i = 0; i < kTriggers; ++i) {
            engine::GameObject& zone = world->CreateObject("Zone");
            zone.transform().SetPosition(TriggerPosition(i));
            auto* c = zone.AddComponent<engine::BoxCollider>();
            c->size = kTriggerSize;
            c->isTrigger = true;
            counters.push_back(zone.AddComponent<Counter>());
        }
        // Done in the constructor so that the first sync of the new objects falls outside the
        // timed steps.
        physics->SyncTransforms();
    }
    void Step() { physics->PhysicsStep(*world, kDt); }
    // The floor and the zones are roots too, but they have no Rigidbody and so are not counted.
    double Sleeping() const {
        int n = 0;
        for (engine::GameObject* root : world->roots())
            if (auto* rb = root->GetComponent<engine::Rigidbody>(); rb && rb->IsSleeping()) ++n;
        return n;
    }
    int64_t Events() const {
        int64_t n = 0;
        for (const Counter* c : counters) n += c->count;
        return n;
    }
    std::unique_ptr<engine::World> world;
    engine::PhysicsWorld* physics = nullptr;
    std::vector<Counter*> counters;
};

// ---- plain Bullet, built the way our layer builds it ----

struct PlainBullet {
    PlainBullet() {
        dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &configuration);
        world->setGravity(btVector3(0, -9.81f, 0));
        // Bullet by default recomputes the bounds of every object in each step; with this off it
        // skips the inactive ones, here the floor, the triggers and the sleeping boxes.
        world->setForceUpdateAllAabbs(false);
    }
    // The world holds raw pointers to the objects and bodies, and those vectors are declared after
    // it, so they are destroyed before it. Without these removals the world's destructor would
    // walk freed objects.
    ~PlainBullet() {
        for (auto& o : objects) world->removeCollisionObject(o.get());
        for (auto& b : bodies) world->removeRigidBody(b.get());
    }
    btCollisionObject& AddStatic(Vec3 position, Vec3 size, bool trigger) {
        // btBoxShape takes half extents: the floor's {40, 1, 40} becomes (20, 0.5, 20).
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x, size.y, size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(position.x, position.y, position.z)));
        // Bullet multiplies the friction of the two touching objects, so 0.7745967 on both gives a
        // contact about 0.6. The boxes in AddBox need the same value for that.
        o->setFriction(0.7745967f);
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                             (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        // Bullet skips the narrow phase for a pair when neither object is active. An active floor
        // would keep each sleeping box's contact being computed in every step and spoil the
        // resting figure.
        o->forceActivationState(ISLAND_SLEEPING);
        // Clearing the static bit from the mask keeps static objects from pairing with each other,
        // such as the floor with the zones that touch it. Bullet computes the bounds here, so the
        // transform and shape must already be set.
        world->addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                  btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(o));
        return *objects.back();
    }
    btRigidBody& AddBox(Vec3 position) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(kBoxSize.x, kBoxSize.y, kBoxSize.z) * 0.5f));
        btBoxShape* shape = static_cast<btBoxShape*>(shapes.back().get());
        // 0.5 * 0.25 is 0.125, so 0.04 is chosen. btBoxShape keeps its outer size when the margin
        // changes.
        shape->setMargin(std::min(0.04f, 0.5f * 0.25f));
        btVector3 inertia;
        // Without a local inertia the body could not rotate. For mass 1 and side 0.5 each axis
        // gets (0.25 + 0.25) / 12, about 0.042.
        shape->calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shape, inertia);
        info.m_friction = 0.7745967f;
        // Bullet lets a body sleep only after it has stayed below both thresholds for 2 s by
        // default, which is 100 steps of kDt. This is why the resting benchmark settles for far
        // longer than the fall takes.
        info.m_linearSleepingThreshold = 0.1f;
        info.m_angularSleepingThreshold = 0.1f;
        // Our default angular drag of 0.05, as Bullet's damping: (1 - d)^dt = 1 / (1 + 0.05 dt).
        info.m_angularDamping = 1.0f - std::pow(1.0f / (1.0f + 0.05f * kDt), 1.0f / kDt);
        // The motion state above is null, so this is where the body gets its starting pose.
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(),
                                                 btVector3(position.x, position.y, position.z));
        auto body = std::make_unique<btRigidBody>(info);
        // Bullet sweeps a body only when it moves more than this in one step, which at 0.02 s
        // means over 12.5 m/s. A fall of about 0.6 m reaches some 3.5 m/s, or 0.07 per step, so
        // the drop alone stays below it.
        body->setCcdMotionThreshold(0.25f);
        body->setCcdSweptSphereRadius(0.2f);
        world->addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return *bodies.back();
    }
    // Declaration order matters: the world uses the configuration, dispatcher, broadphase and
    // solver, so they come first and are destroyed after it. The shapes likewise outlive the
    // objects and bodies that point to them.
    btDefaultCollisionConfiguration configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

struct PlainStepWorld {
    PlainStepWorld() {
        bullet.AddStatic({0, -0.5f, 0}, {40, 1, 40}, false);
        for (int i = 0; i < kBoxes; ++i) bullet.AddBox(BoxPosition(i));
        for (int i = 0; i < kTriggers; ++i) bullet.AddStatic(TriggerPosition(i), kTriggerSize, true);
    }
    // With zero substeps Bullet advances by exactly kDt in one step. Its usual accumulator could
    // run no step or several in a call, and then the two sides would not do equal work.
    void Step() { bullet.world->stepSimulation(kDt, 0, kDt); }
    double Sleeping() const {
        int n = 0;
        for (const auto& b : bullet.bodies) n += b->isActive() ? 0 : 1;
        return n;
    }
    PlainBullet bullet;
};

// ---- step benchmarks ----

template <class W, class... Args>
void DropSteps(benchmark::State& state, Args... args) {
    // Each iteration needs a new world, because after one drop the boxes are already down.
    // Building and destroying it happen with the timer paused, and the timer must be running again
    // when the loop comes round.
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<W>(args...);
        state.ResumeTiming();
        for (int i = 0; i < kDropSteps; ++i) world->Step();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDropSteps);
    // Steps per second, inverted to seconds per step: 1,500 steps in 0.3 s of CPU time give
    // 0.0002, which the console prints with an SI prefix as 200u.
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(state.iterations() * kDropSteps),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                   benchmark::Counter::kIs1000);
}

// Settles one world before the timed loop, then times single steps of it. Google Benchmark may
// call this several times while it looks for an iteration count, and each call settles a new
// world.
template <class W, class... Args>
void RestingSteps(benchmark::State& state, Args... args) {
    W world(args...);
    for (int i = 0; i < kSettleSteps; ++i) world.Step();
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations());
    // At most kBoxes. The resting ratio means little unless both sides report similar numbers
    // here.
    state.counters["asleep"] = world.Sleeping();
}

void BM_StepDrop_Ours(benchmark::State& s) { DropSteps<OurStepWorld>(s, false); }
void BM_StepDrop_OursAllListening(benchmark::State& s) { DropSteps<OurStepWorld>(s, true); }
void BM_StepDrop_Plain(benchmark::State& s) { DropSteps<PlainStepWorld>(s); }
void BM_StepRest_Ours(benchmark::State& s) { RestingSteps<OurStepWorld>(s, false); }
void BM_StepRest_OursAllListening(benchmark::State& s) { RestingSteps<OurStepWorld>(s, true); }
void BM_StepRest_Plain(benchmark::State& s) { RestingSteps<PlainStepWorld>(s); }

// The reporter divides times as given in each benchmark's own unit, so both sides of a ratio must
// be registered with the same one.
BENCHMARK(BM_StepDrop_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepDrop_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepDrop_OursAllListening)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepRest_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepRest_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepRest_OursAllListening)->Unit(benchmark::kMicrosecond);

// ---- ray benchmarks ----

struct RayCase {
    Vec3 origin;
    Vec3 direction;
};

struct RayScene {
    RayScene() {
        // The fixed seed and the order of the draws determine the scene; adding or moving a draw
        // changes everything after it.
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> pos(-25, 25), height(0, 4), size(0.3f, 2.5f), unit(-1, 1);
        for (int i = 0; i < kRayColliders; ++i) {
            places.push_back({pos(rng), height(rng), pos(rng)});
            sizes.push_back({size(rng), size(rng), size(rng)});
        }
        for (int i = 0; i < kRays; ++i) {
            // Scaling y by 0.3 keeps most rays fairly flat, along the layer of colliders.
            // Normalizing afterwards makes kRayLength a true distance.
            Vec3 d{unit(rng), unit(rng) * 0.3f, unit(rng)};
            rays.push_back({{pos(rng), height(rng), pos(rng)}, d.Normalized()});
        }
    }
    std::vector<Vec3> places, sizes;
    std::vector<RayCase> rays;
};

// Built once, on the first call. Both benchmarks call it before their timed loop, so generating
// the scene is not measured.
const RayScene& Rays() {
    static const RayScene scene;
    return scene;
}

constexpr float kRayLength = 30;

void BM_Rays_Ours(benchmark::State& state) {
    const RayScene& scene = Rays();
    engine::World world;
    engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(world);
    for (int i = 0; i < kRayColliders; ++i) {
        engine::GameObject& o = world.CreateObject("Block");
        o.transform().SetPosition(scene.places[static_cast<size_t>(i)]);
        o.AddComponent<engine::BoxCollider>()->size = scene.sizes[static_cast<size_t>(i)];
    }
    physics.SyncTransforms();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const RayCase& r : scene.rays) {
            auto hit = physics.Raycast(r.origin, r.direction, kRayLength);
            hits += hit.has_value();
            // Keeps the compiler from dropping a cast whose result is otherwise hardly used.
            benchmark::DoNotOptimize(hit);
        }
    }
    // Hits per pass over all kRays rays. Similar figures on both sides show that they are casting
    // into matching scenes.
    state.counters["hits_per_batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Rays_Plain(benchmark::State& state) {
    const RayScene& scene = Rays();
    PlainBullet bullet;
    for (int i = 0; i < kRayColliders; ++i)
        bullet.AddStatic(scene.places[static_cast<size_t>(i)], scene.sizes[static_cast<size_t>(i)], false);
    bullet.world->updateAabbs();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const RayCase& r : scene.rays) {
            btVector3 from(r.origin.x, r.origin.y, r.origin.z);
            Vec3 end = r.origin + r.direction * kRayLength;
            btVector3 to(end.x, end.y, end.z);
            // Needed afresh for each ray: the callback keeps the closest hit fraction so far, and
            // a reused one would reject farther hits of later rays.
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bullet.world->rayTest(from, to, callback);
            hits += callback.hasHit();
            benchmark::DoNotOptimize(callback.m_hitPointWorld);
        }
    }
    state.counters["hits_per_batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Rays_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rays_Ours)->Unit(benchmark::kMillisecond);

// ---- the ratios ----

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // The run name leaves out the aggregate's suffix, so a median and its single runs
            // share one key. Single runs overwrite each other and the last one stays.
            std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians_[name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration) times_[name] = r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (ours / plain Bullet, CPU time):\n");
        // The names must equal the registered run names. Setting Iterations or Repetitions on a
        // registration adds a suffix to the name, and the lookup would then miss it.
        Ratio("drop, trigger listeners ", "BM_StepDrop_Ours", "BM_StepDrop_Plain", 1.3);
        Ratio("drop, every box listening", "BM_StepDrop_OursAllListening", "BM_StepDrop_Plain", 1.3);
        Ratio("rest, trigger listeners ", "BM_StepRest_Ours", "BM_StepRest_Plain", 1.3);
        Ratio("rest, every box listening", "BM_StepRest_OursAllListening", "BM_StepRest_Plain", 1.3);
        Ratio("10,000 ray casts         ", "BM_Rays_Ours", "BM_Rays_Plain", 1.2);
    }

private:
    void Ratio(const char* what, const std::string& ours, const std::string& plain, double goal) {
        // Prefers the median, then a single run, and gives 0 when the benchmark has no stored
        // time, for example when a filter left it out.
        auto time = [&](const std::string& name) {
            if (auto m = medians_.find(name); m != medians_.end()) return m->second;
            auto t = times_.find(name);
            return t == times_.end() ? 0.0 : t->second;
        };
        double a = time(ours), b = time(plain);
        // Prints no line when either side is missing, which also avoids dividing by zero.
        if (a <= 0 || b <= 0) return;
        double ratio = a / b;
        // The unrounded ratio is compared, so 1.3004 prints as 1.300 and still counts as NOT met.
        std::printf("  %s %.3f  (goal <= %.1f: %s)\n", what, ratio, goal, ratio <= goal ? "met" : "NOT met");
    }
    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever is left is a mistake on the
    // command line. A missed goal, by contrast, is only printed and leaves the exit code at 0.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
