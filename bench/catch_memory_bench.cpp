// Memory of a real-time run of the house through three catches, as a player in a window has it:
// the window driver (offscreen unless --window), real frame times, the loop's own frame cap. The
// cat plays for a few seconds first; the peak resident memory of that stretch is the reference.
// Then, three times, the cat is put a step in front of Hexmora and caught: the blood panel, the
// catch cutscene (time running again with no torch in the scene), the fail panel with time stopped,
// held for a few seconds, then "Next day". The peak of each catch must stay within 10% of the
// reference; the run exits 1 when one does not.
//
//   build/bench/catch_memory_bench [--window] [--catches N (1 to 4, default 3)] [--seconds-on-fail S]
#include "engine/app/EngineTypes.h"
#include "engine/app/WindowDriver.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace {

using namespace engine;

constexpr double kPlaySeconds = 4;
constexpr double kCatchTimeout = 12;
constexpr double kAllowedGrowth = 0.10;

long ResidentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct Stretch {
    long peakKb = 0;
    int64_t frames = 0;
    double seconds = 0;
};

// Runs frames until `done` holds or `timeout` real seconds pass, sampling resident memory each frame.
Stretch RunWhile(WindowDriver& driver, double timeout, const std::function<bool()>& done) {
    Stretch s;
    const double start = driver.world().time().unscaledTime();
    while (!driver.ShouldStop()) {
        double elapsed = driver.world().time().unscaledTime() - start;
        if (elapsed >= timeout || (done && done())) break;
        driver.StepFrame();
        ++s.frames;
        s.peakKb = std::max(s.peakKb, ResidentKb());
    }
    s.seconds = driver.world().time().unscaledTime() - start;
    return s;
}

bool FailPanelUp() {
    zorvik::GameManager* manager = zorvik::GameManager::instance.Get();
    GameObject* panel = manager ? manager->FailPanel.Get() : nullptr;
    return panel && panel->activeInHierarchy();
}

double Mb(long kb) { return static_cast<double>(kb) / 1024; }

} // namespace

using zorvik::GameManager;

int main(int argc, char** argv) {
    bool realWindow = false;
    double secondsOnFail = 3;
    int catches = 3;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--window") realWindow = true;
        else if (arg == "--seconds-on-fail" && i + 1 < argc) secondsOnFail = std::atof(argv[++i]);
        else if (arg == "--catches" && i + 1 < argc) catches = std::clamp(std::atoi(argv[++i]), 1, 4);
        else {
            std::fprintf(stderr, "usage: %s [--window] [--catches N] [--seconds-on-fail S]\n", argv[0]);
            return 2;
        }
    }
    if (!realWindow) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RegisterEngineTypes();
    zorvik::RegisterGameTypes();

    std::error_code ec;
    std::filesystem::path data = std::filesystem::temp_directory_path() /
                                 ("catch_memory_bench-" + std::to_string(::getpid()));
    WorldOptions worldOptions;
    worldOptions.dataDirectory = data;
    WindowDriverOptions options;
    options.window.offscreen = !realWindow;
    // One quality level throughout, so the catches are measured like the stretch before them.
    options.autoQuality = false;
    std::string error;
    std::unique_ptr<WindowDriver> driver = WindowDriver::Create(worldOptions, options, error);
    if (!driver) {
        std::printf("skipped: no GL context: %s\n", error.c_str());
        return 0;
    }
    World& world = driver->world();
    world.log().AddSink([](const LogRecord& r) {
        if (r.level == LogLevel::Error) std::fprintf(stderr, "  [log] %s\n", r.message.c_str());
    });
    if (!world.scenes().LoadBuildList() || !world.scenes().LoadSceneImmediate("GamePlayTQ")) {
        std::printf("the house (GamePlayTQ) did not load\n");
        return 1;
    }
    std::printf("%s, %dx%d, frame cap %.0f fps, %d frames in flight at most\n", driver->window().description().c_str(),
                driver->renderer().viewportWidth(), driver->renderer().viewportHeight(), options.maxFramesPerSecond,
                Window::kMaxFramesInFlight);

    Stretch play = RunWhile(*driver, kPlaySeconds, {});
    // The later catches happen in other rooms: the cat looks at each of them first, so the figure
    // before the first catch has drawn what the catches will draw.
    GameObject* cat = world.Find("Player");
    zorvik::Hexmora* enemy = zorvik::Hexmora::instance.Get();
    if (cat && enemy) {
        for (int day = 1; day < catches && day < static_cast<int>(enemy->dayStartPositions.size()); ++day) {
            Transform* start = enemy->dayStartPositions[static_cast<size_t>(day)].Get();
            if (!start) continue;
            Vec3 at = start->position();
            cat->transform().SetPosition({at.x + 1.2f, 0.57f, at.z});
            cat->transform().SetRotation(Quat::Euler(0, 270, 0));
            Stretch look = RunWhile(*driver, 1.5, {});
            play.peakKb = std::max(play.peakKb, look.peakKb);
            play.frames += look.frames;
            play.seconds += look.seconds;
        }
    }
    std::printf(
        "before the first catch (at the start, then at each later catch's place): %.1f s, %lld frames (%.0f fps), "
        "peak resident %.1f MB\n",
        play.seconds, static_cast<long long>(play.frames), static_cast<double>(play.frames) / play.seconds,
        Mb(play.peakKb));

    bool allWithin = true;
    for (int catchNumber = 1; catchNumber <= catches; ++catchNumber) {
        GameObject* player = world.Find("Player");
        zorvik::Hexmora* hexmora = zorvik::Hexmora::instance.Get();
        if (!player || !hexmora || !GameManager::instance) {
            std::printf("catch %d: the player, Hexmora or the game manager is missing\n", catchNumber);
            return 1;
        }
        // A step in front of Hexmora, facing it, as at a day's start.
        Vec3 at = hexmora->transform().position();
        player->transform().SetPosition({at.x + 1.2f, 0.57f, at.z});
        player->transform().SetRotation(Quat::Euler(0, 270, 0));
        Stretch caught = RunWhile(*driver, kCatchTimeout, FailPanelUp);
        if (!FailPanelUp()) {
            std::printf("catch %d: no fail panel after %.0f s\n", catchNumber, kCatchTimeout);
            return 1;
        }
        Stretch onFail = RunWhile(*driver, secondsOnFail, {});
        long peak = std::max(caught.peakKb, onFail.peakKb);
        double growth = static_cast<double>(peak - play.peakKb) / static_cast<double>(play.peakKb);
        bool within = growth <= kAllowedGrowth;
        allWithin = allWithin && within;
        std::printf(
            "catch %d: cutscene %.1f s (%.0f fps, peak %.1f MB), fail panel %.1f s (%.0f fps, peak %.1f MB): %+.1f%% "
            "against before the first catch: %s\n",
            catchNumber, caught.seconds, static_cast<double>(caught.frames) / caught.seconds, Mb(caught.peakKb),
            onFail.seconds, static_cast<double>(onFail.frames) / onFail.seconds, Mb(onFail.peakKb), growth * 100,
            within ? "within 10%" : "OVER 10%");
        GameManager::instance->Resume();
        GameManager::instance->OnPlayerHitByHexmora();
        Stretch nextDay = RunWhile(*driver, 3, {});
        std::printf("    next day: %.1f s, peak %.1f MB\n", nextDay.seconds, Mb(nextDay.peakKb));
    }
    driver.reset();
    std::filesystem::remove_all(data, ec);
    std::printf("%s\n", allWithin ? "memory stayed flat through the catches" : "memory grew through the catches");
    return allWithin ? 0 : 1;
}
