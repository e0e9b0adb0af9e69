// Start-up of the game as a player meets it, and its peak memory: the game run as a child process
// (`zorvik --scene S --frames 1`), timed from starting the process to each step of its timeline,
// read from its output as it comes:
//   window    the window (or offscreen surface) and the renderer are ready ("window run: ...")
//   scene     the scene is loaded ("scene '...' loaded")
//   frame     the first frame is drawn and shown ("ran 1 frames", printed right after it)
//   exit      the process has ended
// and the child's peak resident memory (VmHWM, from wait4). Goals for the window run on this
// machine: first frame under 250 ms, peak memory under 120 MB. The same run headless follows
// for comparison. One unmeasured run first fills the navigation bake cache (kept in a temporary
// data directory shared by the runs) and the GL driver's shader cache, as a player's second
// start finds them.
//
//   build/bench/startup_bench [runs] [scene] [frames] [game binary]
// (another build's game binary compares before with after in one sitting).
// The window needs DISPLAY (xvfb-run -a -s "-screen 0 1280x720x24" build/bench/startup_bench);
// without one the game draws offscreen and says so. With frames above 1 the peak memory is that
// of a longer run (the first-frame figure is then the time to the end of the last frame).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Run {
    bool ok = false;
    std::optional<double> window, scene, frame; // ms from the start of the process
    double exit = 0;
    double peakMb = 0;
    std::string windowLine;
    std::string failure;
};

// Runs the game once; every line of its output is timed as it arrives.
Run RunOnce(const std::vector<std::string>& args, const std::string& framesLine) {
    Run run;
    int out[2];
    if (pipe(out) != 0) {
        run.failure = "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    double start = Now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        run.failure = "cannot start " + args[0];
        return run;
    }
    std::string pending;
    std::array<char, 4096> buffer{};
    for (;;) {
        ssize_t n = read(out[0], buffer.data(), buffer.size());
        if (n <= 0) break;
        double at = (Now() - start) * 1000;
        pending.append(buffer.data(), static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            std::string line = pending.substr(0, eol);
            if (!run.window && line.find("window run:") != std::string::npos) {
                run.window = at;
                run.windowLine = line.substr(line.find("window run:"));
            }
            if (!run.window && line.find("headless run:") != std::string::npos) run.window = at;
            if (!run.scene && line.find("' loaded (build index") != std::string::npos) run.scene = at;
            if (!run.frame && line.find(framesLine) != std::string::npos) run.frame = at;
        }
    }
    close(out[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    run.exit = (Now() - start) * 1000;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.frame.has_value();
    if (!run.ok)
        run.failure = "the game ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Figure(const std::vector<Run>& runs, std::optional<double> Run::*step) {
    std::vector<double> v;
    for (const Run& r : runs)
        if (r.*step) v.push_back(*(r.*step));
    if (v.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%6.0f (min %4.0f)", Median(v), *std::min_element(v.begin(), v.end()));
    return text;
}

void Report(const char* mode, const std::vector<Run>& runs) {
    std::vector<double> exits, peaks;
    for (const Run& r : runs) {
        exits.push_back(r.exit);
        peaks.push_back(r.peakMb);
    }
    std::printf("%-8s ms from process start, median of %zu: window %s  scene %s  first frame %s  exit %6.0f;  "
                "peak memory %.1f MB (max %.1f)\n",
                mode, runs.size(), Figure(runs, &Run::window).c_str(), Figure(runs, &Run::scene).c_str(),
                Figure(runs, &Run::frame).c_str(), Median(exits), Median(peaks),
                *std::max_element(peaks.begin(), peaks.end()));
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::string scene = argc > 2 ? argv[2] : "GamePlayTQ";
    int frames = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const std::string game = argc > 4 ? argv[4] : ZORVIK_GAME_BINARY;
    std::error_code ec;
    std::filesystem::path data = std::filesystem::temp_directory_path(ec) /
                                 ("startup_bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data, ec);
    const std::string framesLine = "ran " + std::to_string(frames) + " frames";
    auto args = [&](bool headless) {
        std::vector<std::string> a{game,         "--scene",    scene, "--frames", std::to_string(frames),
                                   "--data-dir", data.string()};
        if (headless) a.insert(a.begin() + 1, "--headless");
        return a;
    };
    const char* display = std::getenv("DISPLAY");
    std::printf("startup_bench: %s, scene '%s', %d frame(s), %d runs each (DISPLAY %s)\n", game.c_str(), scene.c_str(),
                frames, runs, display ? display : "unset: offscreen");
    int failed = 0;
    for (bool headless : {false, true}) {
        Run warm = RunOnce(args(headless), framesLine); // caches filled, not measured
        if (!warm.ok) {
            std::printf("%s run failed: %s\n", headless ? "headless" : "window", warm.failure.c_str());
            ++failed;
            continue;
        }
        if (!headless) std::printf("  %s\n", warm.windowLine.c_str());
        std::vector<Run> measured;
        for (int i = 0; i < runs; ++i) {
            Run r = RunOnce(args(headless), framesLine);
            if (!r.ok) {
                std::printf("  a run failed: %s\n", r.failure.c_str());
                ++failed;
                continue;
            }
            measured.push_back(r);
        }
        if (!measured.empty()) Report(headless ? "headless" : "window", measured);
    }
    std::filesystem::remove_all(data, ec);
    return failed == 0 ? 0 : 1;
}
