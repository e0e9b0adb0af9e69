// Cost of navigation on a generated 20 m x 20 m house of twelve rooms with doorways, tables and
// beds: a full bake (goal under 300 ms on one core), a load from the bake cache (goal under
// 20 ms), path queries and point sampling through our API beside the same plain Detour calls on
// the same mesh (goal: within 1.2x), and one agent's fixed-step update (goal under 20 us).
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/BoxCollider.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace engine;

// Colliders alone are created, since the bake is what uses the house. `size` is the full extent on
// each axis, not the half: the walls below pass their whole length here.
void Box(World& world, Vec3 center, Vec3 size) {
    GameObject& o = world.CreateObject("Box");
    o.transform().SetPosition(center);
    o.AddComponent<BoxCollider>()->size = size;
}

// A wall from `a` to `b` along x or z, with 1.2 m doorways centred at the given offsets along it.
void Wall(World& world, Vec3 a, Vec3 b, std::vector<float> doors) {
    bool alongX = std::abs(b.x - a.x) > std::abs(b.z - a.z);
    float from = alongX ? a.x : a.z, to = alongX ? b.x : b.z;
    float at = from;
    // A closing door just past the end makes the loop emit the last piece too, up to `to`; a wall
    // without doors becomes one box. The list is taken by value, so this does not touch the
    // caller's.
    doors.push_back(to + 0.6f);
    for (float door : doors) {
        float end = std::min(door - 0.6f, to);
        // Skips empty or sliver pieces, as when a doorway touches the wall's end.
        if (end - at > 0.05f) {
            float mid = (at + end) * 0.5f, len = end - at;
            if (alongX) Box(world, {mid, 1.4f, a.z}, {len, 2.8f, 0.15f});
            else Box(world, {a.x, 1.4f, mid}, {0.15f, 2.8f, len});
        }
        at = door + 0.6f;
    }
}

// The underside of the top is at 0.725 m, well below the agent's 1.8 m height, so the floor
// beneath is not standing room. The legs reach 0.74 m and so run into the top.
void Table(World& world, Vec3 c) {
    Box(world, c + Vec3{0, 0.75f, 0}, {1.2f, 0.05f, 0.8f});
    for (float sx : {-0.55f, 0.55f})
        for (float sz : {-0.35f, 0.35f}) Box(world, c + Vec3{sx, 0.37f, sz}, {0.06f, 0.74f, 0.06f});
}

// The mattress top, at 0.5 m, is higher than the 0.3 m climb limit, so an agent cannot step onto
// it from the floor.
void Bed(World& world, Vec3 c) {
    Box(world, c + Vec3{0, 0.25f, 0}, {1.0f, 0.5f, 2.0f});
    Box(world, c + Vec3{0, 0.5f, -0.95f}, {1.0f, 1.0f, 0.1f});
}

// 4 x 3 rooms, every inner wall with a doorway into each room it borders.
void BuildHouse(World& world) {
    // The slab's centre is half its thickness below zero, which puts the walkable surface at y =
    // 0.
    Box(world, {0, -0.1f, 0}, {20, 0.2f, 20});
    Wall(world, {-10, 0, -10}, {10, 0, -10}, {});
    Wall(world, {-10, 0, 10}, {10, 0, 10}, {});
    Wall(world, {-10, 0, -10}, {-10, 0, 10}, {});
    Wall(world, {10, 0, -10}, {10, 0, 10}, {});
    const float roomW = 5, roomD = 20.0f / 3;
    for (int i = 1; i < 4; ++i) {
        float x = -10 + i * roomW;
        // One doorway at the middle of each row of rooms: z of about -6.67, 0 and 6.67.
        Wall(world, {x, 0, -10}, {x, 0, 10}, {-10 + roomD * 0.5f, 0, 10 - roomD * 0.5f});
    }
    for (int j = 1; j < 3; ++j) {
        float z = -10 + j * roomD;
        Wall(world, {-10, 0, z}, {10, 0, z}, {-7.5f, -2.5f, 2.5f, 7.5f});
    }
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The middle of room (i, j); the first is at about (-7.5, -6.67). The furniture is
            // offset from here and stays clear of the walls.
            Vec3 c{-10 + roomW * (i + 0.5f), 0, -10 + roomD * (j + 0.5f)};
            Table(world, c + Vec3{-0.8f, 0, 1.2f});
            Bed(world, c + Vec3{1.4f, 0, -1.6f});
        }
    }
}

// Shared by every bake and by the plain Detour query's search box, so the compared runs use one
// agent size.
NavMeshBuildSettings HouseSettings() {
    NavMeshBuildSettings s;
    s.agentRadius = 0.3f;
    s.agentHeight = 1.8f;
    s.agentMaxClimb = 0.3f;
    return s;
}

struct House {
    std::unique_ptr<World> world;
    NavigationWorld* nav = nullptr;
    explicit House(WorldOptions options = {}) : world(std::make_unique<World>(options)) {
        world->log().AddSink([](const LogRecord&) {}); // quiet: one bake line per run otherwise
        // The colliders have to exist before the bake. Baking in the constructor keeps this first
        // bake out of every timed loop.
        BuildHouse(*world);
        nav = &NavigationWorld::Of(*world);
        nav->Bake(HouseSettings());
    }
};

// Start and end pairs spread over the house, sampled onto the mesh.
std::vector<std::pair<Vec3, Vec3>> Pairs(NavigationWorld& nav, int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-9.5f, 9.5f);
    std::vector<std::pair<Vec3, Vec3>> out;
    while (static_cast<int>(out.size()) < n) {
        NavMeshHit a = nav.SamplePosition({d(rng), 0, d(rng)}, 1.0f), b = nav.SamplePosition({d(rng), 0, d(rng)}, 1.0f);
        if (a.found && b.found) out.emplace_back(a.position, b.position);
    }
    return out;
}

void BM_NavBakeHouse(benchmark::State& state) {
    House house;
    for (auto _ : state) benchmark::DoNotOptimize(house.nav->Bake(HouseSettings()));
    state.counters["polygons"] = house.nav->polygonCount();
    state.counters["bakes"] = house.nav->bakeCount();
}
BENCHMARK(BM_NavBakeHouse)->Unit(benchmark::kMillisecond);

void BM_NavCachedLoadHouse(benchmark::State& state) {
    // Cleared first, so that files left by an earlier run cannot stand in for this run's own
    // cache.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zorvik-nav-bench";
    std::filesystem::remove_all(dir);
    WorldOptions options;
    options.dataDirectory = dir;
    House house(options); // bakes once and writes the cache
    for (auto _ : state) benchmark::DoNotOptimize(house.nav->Bake(HouseSettings()));
    // Read after the last timed bake, to show that the loop measured loads and not full bakes.
    state.counters["fromCache"] = house.nav->loadedFromCache() ? 1 : 0;
    state.counters["bakes"] = house.nav->bakeCount();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavCachedLoadHouse)->Unit(benchmark::kMillisecond);

void BM_NavPathOurs(benchmark::State& state) {
    House house;
    auto pairs = Pairs(*house.nav, 64);
    size_t i = 0;
    for (auto _ : state) {
        // Cycling through the 64 pairs averages short and long routes.
        auto& [a, b] = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(house.nav->CalculatePath(a, b));
    }
}
BENCHMARK(BM_NavPathOurs)->Unit(benchmark::kMicrosecond);

// The same work in plain Detour: snap both ends, find the polygon path, straighten it.
void BM_NavPathDetour(benchmark::State& state) {
    House house;
    auto pairs = Pairs(*house.nav, 64);
    dtNavMeshQuery* q = house.nav->detourQuery();
    dtQueryFilter filter;
    const NavMeshBuildSettings s = HouseSettings();
    // Half extents: 0.3 * 2 + 0.5 = 1.1 m sideways and 1.8 m up and down.
    const float ext[3] = {s.agentRadius * 2 + 0.5f, s.agentHeight, s.agentRadius * 2 + 0.5f};
    // Both buffers are allocated once, outside the timing; 512 is also the limit passed to each
    // query below.
    std::vector<dtPolyRef> polys(512);
    std::vector<float> straight(512 * 3);
    size_t i = 0;
    for (auto _ : state) {
        auto& [a, b] = pairs[i++ % pairs.size()];
        const float sa[3] = {a.x, a.y, a.z}, sb[3] = {b.x, b.y, b.z};
        dtPolyRef ra = 0, rb = 0;
        float pa[3], pb[3];
        q->findNearestPoly(sa, ext, &filter, &ra, pa);
        q->findNearestPoly(sb, ext, &filter, &rb, pb);
        int n = 0, m = 0;
        q->findPath(ra, rb, pa, pb, &filter, polys.data(), &n, 512);
        // With no polygon path there is nothing to straighten, so `m` stays 0 and the corner list
        // is empty.
        if (n > 0) q->findStraightPath(pa, pb, polys.data(), n, straight.data(), nullptr, nullptr, &m, 512);
        std::vector<Vec3> corners; // our API hands back corners as a vector too
        corners.reserve(static_cast<size_t>(m));
        for (int k = 0; k < m; ++k) corners.push_back({straight[k * 3], straight[k * 3 + 1], straight[k * 3 + 2]});
        benchmark::DoNotOptimize(corners);
    }
}
BENCHMARK(BM_NavPathDetour)->Unit(benchmark::kMicrosecond);

void BM_NavSampleOurs(benchmark::State& state) {
    House house;
    auto pairs = Pairs(*house.nav, 64);
    size_t i = 0;
    for (auto _ : state) {
        // Moves the point about 0.6 m off the mesh, so the query has to search; the mesh is still
        // well within the 2.5 m reach.
        Vec3 p = pairs[i++ % pairs.size()].first + Vec3{0.3f, 0.5f, -0.2f};
        benchmark::DoNotOptimize(house.nav->SamplePosition(p, 2.5f));
    }
}
BENCHMARK(BM_NavSampleOurs)->Unit(benchmark::kMicrosecond);

void BM_NavSampleDetour(benchmark::State& state) {
    House house;
    auto pairs = Pairs(*house.nav, 64);
    dtNavMeshQuery* q = house.nav->detourQuery();
    dtQueryFilter filter;
    size_t i = 0;
    for (auto _ : state) {
        Vec3 p = pairs[i++ % pairs.size()].first + Vec3{0.3f, 0.5f, -0.2f};
        // Detour takes half extents, so this is a box 5 m on a side, with the same 2.5 m reach
        // along each axis.
        const float c[3] = {p.x, p.y, p.z}, ext[3] = {2.5f, 2.5f, 2.5f};
        dtPolyRef ref = 0;
        float nearest[3];
        q->findNearestPoly(c, ext, &filter, &ref, nearest);
        benchmark::DoNotOptimize(ref);
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_NavSampleDetour)->Unit(benchmark::kMicrosecond);

void BM_NavAgentStep(benchmark::State& state) {
    House house;
    GameObject& o = house.world->CreateObject("Walker");
    NavMeshAgent* agent = o.AddComponent<NavMeshAgent>();
    Vec3 from = house.nav->SamplePosition({-7.5f, 0, -8}, 1).position;
    // This point is 0.2 m from a table's edge, closer than the 0.3 m agent radius, so it relies on
    // being snapped to the mesh.
    Vec3 to = house.nav->SamplePosition({7.5f, 0, 8}, 1).position;
    NavMeshPath path = house.nav->CalculatePath(from, to);
    agent->Warp(from);
    agent->SetPath(path);
    for (auto _ : state) {
        // On arrival the agent goes back to the start with the same path. The clock is stopped
        // meanwhile, so only steps along a live path are timed.
        if (!agent->hasPath()) {
            state.PauseTiming();
            agent->Warp(from);
            agent->SetPath(path);
            state.ResumeTiming();
        }
        // Stepped directly rather than through the world, which keeps the rest of a frame out of
        // the figure.
        agent->Step(*house.nav, 0.02f);
    }
    state.counters["corners"] = static_cast<double>(path.corners.size());
}
BENCHMARK(BM_NavAgentStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
