// Cost of the house play scene ("GamePlayTQ"), whole, as the game runs it:
//   (a) a headless frame with everything in the scene running (goal: median under 0.5 ms);
//   (b) loading the scene with the navigation bake cache warm: read, build, first frame and the
//       navigation mesh ready (goal under 300 ms); the cache lives in the data directory, so the
//       run gives its worlds a temporary one, loads once cold and then warm;
//   (c) the process's peak memory (VmHWM) after loading and running frames (goal under 200 MB);
//   (d) drawn offscreen at 1280x720: frames per second (goal at least 60 on this machine's
//       software renderer), draw calls (goal under 150) and triangles (under 150k) per frame.
// The figures are printed first; the Google Benchmark run of the headless frame follows.
//
//   build/bench/play_scene_bench [scene] [frames] [--headless-only] [benchmark flags]
// --headless-only runs (a) and the benchmark alone. Instruction counts of the frames come from
// callgrind, as RunFrames' inclusive count over `frames` (run with --benchmark_filter=none):
//   valgrind --tool=callgrind --toggle-collect='*RunFrames*' build/bench/play_scene_bench GamePlayTQ 600 ...
// A scene that is not in the build list is looked for at scenes/<name>.json; when neither
// exists the run measures the sample room instead and says so.
#include "engine/app/EngineTypes.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderStats.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/gameplay/GameManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kFrame = 1.0 / 60;
constexpr int kWarmLoads = 5;
constexpr const char* kWantedScene = "GamePlayTQ";
constexpr const char* kFallbackScene = "SampleRoom";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}
double Median(const std::vector<double>& v) { return Percentile(v, 0.5); }

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 where it cannot be read.
long StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    return -1;
}

// Which scene the run measures: the wanted one from the build list or from scenes/<name>.json.
struct SceneChoice {
    std::string name;
    std::string path; // set when the scene is not in the build list
    bool fallback = false;
};

SceneChoice ChooseScene(const std::string& wanted) {
    World probe;
    probe.scenes().LoadBuildList();
    if (probe.scenes().BuildIndexOf(wanted) >= 0) return {wanted, {}, false};
    std::string path = "scenes/" + wanted + ".json";
    if (probe.assets().Exists(path)) return {wanted, path, false};
    return {kFallbackScene, {}, true};
}

// What a world needs before the scene: types registered once, warnings shown, the build list
// (with the measured scene added when the list does not name it).
std::unique_ptr<World> MakeWorld(const SceneChoice& scene, const std::filesystem::path& dataDirectory, bool quiet) {
    WorldOptions options;
    options.dataDirectory = dataDirectory;
    auto world = std::make_unique<World>(options);
    if (!quiet)
        world->log().AddSink([](const LogRecord& r) {
            if (r.level != LogLevel::Info) std::fprintf(stderr, "  [log] %s\n", r.message.c_str());
        });
    world->scenes().LoadBuildList();
    if (!scene.path.empty()) {
        std::vector<BuildListEntry> list = world->scenes().buildList();
        BuildListEntry entry;
        entry.name = scene.name;
        entry.path = scene.path;
        list.push_back(entry);
        world->scenes().SetBuildList(std::move(list));
    }
    return world;
}

// Load, first frame, navigation mesh in place: what stands between asking for the scene and play.
bool LoadAndSettle(World& world, const SceneChoice& scene) {
    if (!world.scenes().LoadSceneImmediate(scene.name)) return false;
    world.Step(kFrame);
    NavigationWorld::Of(world).hasMesh(); // a scene without agents still has its mesh made here
    return true;
}

struct Contents {
    size_t objects = 0;
    size_t components = 0;
    std::map<std::string, int> byType;
    int meshRenderers = 0, colliders = 0, bodies = 0, agents = 0, lights = 0, cameras = 0;
    int navPolygons = 0;
};

Contents Survey(World& world) {
    Contents c;
    c.objects = world.objectCount();
    for (Component* component : world.FindObjectsOfType<Component>(true)) {
        ++c.components;
        const TypeInfo* info = component->GetTypeInfo();
        ++c.byType[info ? info->name : std::string("(unregistered)")];
    }
    c.meshRenderers = static_cast<int>(world.FindObjectsOfType<MeshRenderer>().size());
    c.colliders = static_cast<int>(world.FindObjectsOfType<Collider>().size());
    c.bodies = static_cast<int>(world.FindObjectsOfType<Rigidbody>().size());
    c.agents = static_cast<int>(world.FindObjectsOfType<NavMeshAgent>().size());
    c.lights = static_cast<int>(world.FindObjectsOfType<Light>().size());
    c.cameras = static_cast<int>(world.FindObjectsOfType<Camera>().size());
    c.navPolygons = NavigationWorld::Of(world).polygonCount();
    return c;
}

void PrintContents(const Contents& c) {
    std::printf("  contents: %zu objects, %zu components; active: %d mesh renderers, %d colliders, %d rigidbodies, "
                "%d nav agents, %d lights, %d cameras; nav mesh %d polygons\n",
                c.objects, c.components, c.meshRenderers, c.colliders, c.bodies, c.agents, c.lights, c.cameras,
                c.navPolygons);
    std::string types;
    for (const auto& [name, count] : c.byType) types += " " + name + "x" + std::to_string(count);
    std::printf("  component types (active or not):%s\n", types.c_str());
}

// Dynamic bodies Bullet still simulates after the scene has settled: each awake one costs its
// share of every physics step, so a body that never sleeps shows here.
struct AwakeBodies {
    int awake = 0, dynamic = 0;
    std::string names;
};

AwakeBodies SurveyAwake(World& world) {
    AwakeBodies a;
    for (Rigidbody* body : world.FindObjectsOfType<Rigidbody>()) {
        if (body->isKinematic) continue;
        ++a.dynamic;
        if (body->IsSleeping()) continue;
        ++a.awake;
        if (a.names.size() < 200) a.names += (a.names.empty() ? "" : ", ") + body->gameObject().name();
    }
    return a;
}

// ---- (a) headless frames ----------------------------------------------------------------------

struct FrameFigures {
    std::vector<double> ms; // frames that began with time running
    int stoppedFrames = 0;  // frames behind a panel that stopped time: far cheaper, so left out
    int firstStop = -1;     // the frame time first stood still
    std::string stoppedBy;  // the controller's panels up then
};

std::string PanelsUp() {
    const zorvik::GameManager* gm = zorvik::GameManager::instance.Get();
    if (!gm) return "no GameManager";
    std::string up;
    auto note = [&](const Ref<GameObject>& panel, const char* name) {
        if (panel && panel->activeSelf()) up += std::string(up.empty() ? "" : ", ") + name;
    };
    note(gm->PausePanel, "PausePanel");
    note(gm->FailPanel, "FailPanel");
    note(gm->CompletePanel, "CompletePanel");
    note(gm->AdPopupPanel, "AdPopupPanel");
    note(gm->HitPanel, "HitPanel");
    note(gm->BlackBlinkPanel, "BlackBlinkPanel");
    return up.empty() ? "no panel" : up;
}

[[gnu::noinline]] FrameFigures RunFrames(World& world, int frames) {
    FrameFigures f;
    f.ms.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        bool running = world.time().timeScale() > 0;
        double start = Now();
        world.Step(kFrame);
        double ms = (Now() - start) * 1000;
        if (running) {
            f.ms.push_back(ms);
        } else {
            ++f.stoppedFrames;
        }
        if (f.firstStop < 0 && world.time().timeScale() == 0) {
            f.firstStop = i + 1;
            f.stoppedBy = PanelsUp();
        }
    }
    return f;
}

// The same frame for Google Benchmark's statistics, on a world loaded once for the whole run.
SceneChoice gScene;
std::filesystem::path gDataDirectory;

void BM_PlayScene_HeadlessFrame(benchmark::State& state) {
    std::unique_ptr<World> world = MakeWorld(gScene, gDataDirectory, true);
    if (!LoadAndSettle(*world, gScene)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (int i = 0; i < 60; ++i) world->Step(kFrame);
    for (auto _ : state) {
        world->Step(kFrame);
        benchmark::ClobberMemory();
    }
    state.counters["timeScale"] = world->time().timeScale();
}
// Fixed at 10 s of play: longer runs may reach a panel that stops time (the enemy's catch, the
// in-play ad popup), and with it most of the frame.
BENCHMARK(BM_PlayScene_HeadlessFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> args;
    bool headlessOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--headless-only") headlessOnly = true;
        else args.emplace_back(argv[i]);
    }
    std::string wanted = args.size() > 0 ? args[0] : kWantedScene;
    int frames = args.size() > 1 ? std::max(10, std::atoi(args[1].c_str())) : 1200;
    RegisterEngineTypes();
    zorvik::RegisterGameTypes();

    gScene = ChooseScene(wanted);
    std::printf(
        "play_scene_bench: scene '%s'%s\n", gScene.name.c_str(),
        gScene.fallback
            ? (" (stand-in: '" + wanted + "' is neither in the build list nor at scenes/" + wanted + ".json)").c_str()
            : (gScene.path.empty() ? " (from the build list)" : (" (from " + gScene.path + ")").c_str()));

    std::error_code ec;
    std::filesystem::path dataDirectory = std::filesystem::temp_directory_path(ec) /
                                          ("play_scene_bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDirectory, ec);
    gDataDirectory = dataDirectory;

    // ---- (b) loads: once cold (bakes and writes the cache), then warm --------------------------
    double coldMs = 0;
    std::vector<double> warmMs;
    bool fromCache = true;
    int warmBakes = 0;
    bool hasNavMesh = false;
    {
        std::unique_ptr<World> world = MakeWorld(gScene, dataDirectory, false);
        double start = Now();
        if (!LoadAndSettle(*world, gScene)) {
            std::fprintf(stderr, "play_scene_bench: scene '%s' did not load\n", gScene.name.c_str());
            return 1;
        }
        coldMs = (Now() - start) * 1000;
    }
    for (int i = 0; i < (headlessOnly ? 0 : kWarmLoads); ++i) {
        std::unique_ptr<World> world = MakeWorld(gScene, dataDirectory, true);
        double start = Now();
        LoadAndSettle(*world, gScene);
        warmMs.push_back((Now() - start) * 1000);
        hasNavMesh = NavigationWorld::Of(*world).polygonCount() > 0;
        fromCache = fromCache && NavigationWorld::Of(*world).loadedFromCache();
        warmBakes += NavigationWorld::Of(*world).bakeCount();
    }

    // ---- (a) headless frames, everything running ----------------------------------------------
    std::unique_ptr<World> world = MakeWorld(gScene, dataDirectory, false);
    LoadAndSettle(*world, gScene);
    Contents contents = Survey(*world);
    for (int i = 0; i < 60; ++i) world->Step(kFrame); // starts, first paths and settling bodies out of the way
    FrameFigures headless = RunFrames(*world, frames);
    float endScale = world->time().timeScale();
    AwakeBodies awake = SurveyAwake(*world);

    // ---- (c) peak memory after loading and running ---------------------------------------------
    long hwmKb = StatusKb("VmHWM");
    long rssKb = StatusKb("VmRSS");
    world.reset();

    std::printf("  (scene as measured)\n");
    PrintContents(contents);
    std::printf(
        "(a) headless frame, %zu frames of 1/60 s in play (after 60 to settle): median %.3f ms  (goal < 0.5 ms)  "
        "p95 %.3f ms  max %.3f ms\n",
        headless.ms.size(), Median(headless.ms), Percentile(headless.ms, 0.95), Percentile(headless.ms, 1.0));
    if (headless.firstStop >= 0)
        std::printf("    time stood still from frame %d of %d (%s up); those %d frames are left out; time scale at the "
                    "end %.0f\n",
                    headless.firstStop, frames, headless.stoppedBy.c_str(), headless.stoppedFrames,
                    static_cast<double>(endScale));
    std::printf("    awake dynamic bodies at the end: %d of %d%s%s\n", awake.awake, awake.dynamic,
                awake.names.empty() ? "" : ": ", awake.names.c_str());
    if (!headlessOnly)
        std::printf("(b) load with the navigation cache warm: median %.1f ms of %d  (goal < 300 ms)  max %.1f ms; "
                    "cold (bake and write the cache) %.1f ms; warm loads read the cache: %s, bakes during them: %d\n",
                    Median(warmMs), kWarmLoads, Percentile(warmMs, 1.0), coldMs,
                    !hasNavMesh ? "n/a (no navigation mesh)"
                    : fromCache ? "yes"
                                : "NO",
                    warmBakes);
    if (!headlessOnly)
        std::printf("(c) peak memory after loading and running: VmHWM %.1f MB  (goal < 200 MB); VmRSS now %.1f MB\n",
                    static_cast<double>(hwmKb) / 1024, static_cast<double>(rssKb) / 1024);
    std::fflush(stdout);

    // ---- (d) drawn offscreen at 1280x720 ------------------------------------------------------
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions windowOptions;
    windowOptions.width = kWidth;
    windowOptions.height = kHeight;
    windowOptions.offscreen = true;
    windowOptions.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = headlessOnly ? nullptr : Window::Open(windowOptions, error);
    if (!window && !headlessOnly) {
        std::printf("(d) rendered: skipped, no offscreen GL context: %s\n", error.c_str());
    } else if (window) {
        std::unique_ptr<World> drawn = MakeWorld(gScene, dataDirectory, true);
        Renderer& renderer = drawn->AddSubsystem(std::make_unique<Renderer>(*drawn, *window));
        LoadAndSettle(*drawn, gScene);
        for (int i = 0; i < 60; ++i) drawn->Step(kFrame); // meshes, textures and shaders are ready
        window->gl().Finish();
        const int drawnFrames = std::min(frames, 300);
        std::vector<double> ms, cpuMs, drawCalls, triangles;
        for (int i = 0; i < drawnFrames; ++i) {
            double start = Now();
            drawn->Step(kFrame);
            cpuMs.push_back((Now() - start) * 1000);
            window->gl().Finish(); // to the end of the GPU's work
            ms.push_back((Now() - start) * 1000);
            const RenderStats& s = renderer.stats();
            drawCalls.push_back(s.drawCalls);
            triangles.push_back(static_cast<double>(s.triangles));
        }
        const RenderStats& last = renderer.stats();
        double medianMs = Median(ms);
        std::printf("(d) rendered %dx%d offscreen (%s), %d frames: %.1f fps (median %.2f ms/frame; goal >= 60 fps), "
                    "%.0f draw calls/frame (goal < 150; max %.0f), %.0f triangles/frame (goal < 150k; max %.0f); "
                    "last frame: %d batches, %d meshes drawn, %d culled, %d lights, shadow %s\n",
                    kWidth, kHeight, window->description().c_str(), drawnFrames, 1000 / medianMs, medianMs,
                    Median(drawCalls), Percentile(drawCalls, 1.0), Median(triangles), Percentile(triangles, 1.0),
                    last.batches, last.meshesDrawn, last.meshesCulled, last.lights, last.shadowMap ? "on" : "off");
        std::printf("    CPU part of a frame (the whole World::Step, before waiting for the GPU): median %.2f ms\n",
                    Median(cpuMs));
        std::printf("    peak memory with the renderer too: VmHWM %.1f MB\n",
                    static_cast<double>(StatusKb("VmHWM")) / 1024);
        drawn.reset();
    }
    std::fflush(stdout);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dataDirectory, ec);
    return 0;
}
