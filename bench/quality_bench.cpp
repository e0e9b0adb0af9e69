// Frames per second of the house ("GamePlayTQ") at each graphics quality level, at 1280x720,
// 1920x1080 and 2400x1080, drawn offscreen as a window runs: each frame presented, no glFinish,
// at most one frame in flight (Window::Swap). For each size and level the scene is loaded afresh,
// 30 frames warm up, then `frames` are timed; the levels are measured in turn, `rounds` times, and
// the best round of each is shown with the median of the rounds (the machine is shared: the best
// round is the one the other loads disturbed least). Last, at each size, the automatic choice a
// first launch makes (AutoQuality, fed the same frames) and the best figure of the level it chose.
//
//   build/bench/quality_bench [frames (default 100)] [rounds (default 3)] [WIDTHxHEIGHT ...]
#include "engine/app/AutoQuality.h"
#include "engine/app/EngineTypes.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/SettingsStore.h"
#include "game/GameTypes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 60;
constexpr int kWarmUp = 30;
constexpr const char* kScene = "GamePlayTQ";

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Size {
    int width, height;
};

std::unique_ptr<World> MakeWorld(const std::filesystem::path& data) {
    WorldOptions options;
    options.dataDirectory = data;
    auto world = std::make_unique<World>(options);
    world->log().AddSink([](const LogRecord& r) {
        if (r.level == LogLevel::Error) std::fprintf(stderr, "  [log] %s\n", r.message.c_str());
        else if (r.message.rfind("quality:", 0) == 0) std::printf("    %s\n", r.message.c_str());
    });
    world->scenes().LoadBuildList();
    return world;
}

struct Figures {
    double fps = 0;
    double ms = 0;
    int sceneWidth = 0, sceneHeight = 0;
};

Figures Measure(World& world, Renderer& renderer, int level, int frames) {
    world.scenes().LoadSceneImmediate(kScene);
    world.application().SetQualityLevel(level);
    for (int i = 0; i < kWarmUp; ++i) world.Step(kFrame);
    double start = Now();
    for (int i = 0; i < frames; ++i) world.Step(kFrame);
    double seconds = Now() - start;
    return {frames / seconds, seconds * 1000 / frames, renderer.stats().sceneWidth, renderer.stats().sceneHeight};
}

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(20, std::atoi(argv[1])) : 100;
    int rounds = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 20) : 3;
    std::vector<Size> sizes;
    for (int i = 3; i < argc; ++i) {
        Size size{};
        if (std::sscanf(argv[i], "%dx%d", &size.width, &size.height) == 2 && size.width > 0 && size.height > 0)
            sizes.push_back(size);
        else std::fprintf(stderr, "quality_bench: '%s' is not WIDTHxHEIGHT; left out\n", argv[i]);
    }
    if (sizes.empty()) sizes = {{1280, 720}, {1920, 1080}, {2400, 1080}};
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RegisterEngineTypes();
    zorvik::RegisterGameTypes();
    std::error_code ec;
    std::filesystem::path data = std::filesystem::temp_directory_path() /
                                 ("quality_bench-" + std::to_string(::getpid()));
    const auto& names = Application::QualityLevelNames();
    const int levels = static_cast<int>(names.size());

    std::printf("quality_bench: %s, %d frames per figure after %d to warm up, best and median of %d rounds\n", kScene,
                frames, kWarmUp, rounds);
    std::printf("levels:");
    for (int level = 0; level < levels; ++level) {
        RenderQuality q = RenderQuality::ForLevel(level);
        std::printf("  %d %s (scale %.2f, shadows %s, %d lights, fog %s)%s", level,
                    names[static_cast<size_t>(level)].c_str(), static_cast<double>(q.renderScale),
                    q.shadows ? "on" : "off", q.lightsPerObject, q.fog ? "on" : "off", level + 1 < levels ? ";" : "\n");
    }
    for (Size size : sizes) {
        WindowOptions windowOptions;
        windowOptions.width = size.width;
        windowOptions.height = size.height;
        windowOptions.offscreen = true;
        windowOptions.vsync = false;
        std::string error;
        std::unique_ptr<Window> window = Window::Open(windowOptions, error);
        if (!window) {
            std::printf("%dx%d: skipped, no offscreen GL context: %s\n", size.width, size.height, error.c_str());
            continue;
        }
        std::filesystem::remove_all(data, ec);
        std::unique_ptr<World> world = MakeWorld(data);
        Renderer& renderer = world->AddSubsystem(std::make_unique<Renderer>(*world, *window));
        std::printf("%dx%d (%s):\n", size.width, size.height, window->description().c_str());
        std::vector<std::vector<Figures>> byLevel(static_cast<size_t>(levels));
        for (int round = 0; round < rounds; ++round)
            for (int level = 0; level < levels; ++level)
                byLevel[static_cast<size_t>(level)].push_back(Measure(*world, renderer, level, frames));
        std::vector<double> best(static_cast<size_t>(levels));
        for (int level = 0; level < levels; ++level) {
            std::vector<Figures>& runs = byLevel[static_cast<size_t>(level)];
            std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.fps > b.fps; });
            best[static_cast<size_t>(level)] = runs.front().fps;
            std::printf("  %-9s scene %4dx%-4d  best %6.1f fps (%6.2f ms/frame)  median %6.1f fps\n",
                        names[static_cast<size_t>(level)].c_str(), runs.front().sceneWidth, runs.front().sceneHeight,
                        runs.front().fps, runs.front().ms, runs[runs.size() / 2].fps);
        }
        std::fflush(stdout);

        // A first launch at this size: no stored choice, the same frames of play fed to the choice.
        world->scenes().LoadSceneImmediate(kScene);
        world->settings().DeleteKey(AutoQuality::kSettingKey);
        AutoQuality choice(*world);
        int stepped = 0;
        while (choice.measuring() && stepped < 2000) {
            double start = Now();
            world->Step(kFrame);
            choice.Feed(Now() - start);
            ++stepped;
        }
        const double chosen = best[static_cast<size_t>(choice.level())];
        std::printf("  automatic choice: %s after %d frames; at it best %.1f fps (%s 60)\n",
                    names[static_cast<size_t>(choice.level())].c_str(), stepped, chosen,
                    chosen >= 60 ? "holds" : "below");
        world.reset();
        window.reset();
    }
    std::filesystem::remove_all(data, ec);
    return 0;
}
