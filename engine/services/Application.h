#pragma once
// The app services game code reaches through the world: opening links, quitting, network and
// memory queries, screen sleep, graphics quality and app pause. One per running game, not a
// global, so tests can build as many as they like.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WorldService.h"

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Application : public WorldService {
public:
    // Starts a program from an argv array without waiting for it; returns whether it started.
    using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

    // Screen sleep timeouts besides a number of seconds.
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;
    static constexpr int kDefaultQualityLevel = 3; // "High"

    explicit Application(Log& log);

    // Opens an http(s) link, or a store link (market://, itms-apps://), in the desktop's handler
    // (xdg-open). Other schemes, and text with spaces or control characters, are refused with a
    // warning. Returns whether the handler was started.
    bool OpenURL(std::string_view url);
    // Replaces how OpenURL starts the handler; tests record the argv instead of opening a browser.
    void SetLauncher(Launcher launcher);
    // The default launcher: posix_spawnp, no shell, reaped in the background so no zombie remains.
    static bool SpawnDetached(const std::vector<std::string>& argv, Log& log);

    // Asks the main loop to end after the current frame.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Local area network when some non-loopback interface is up and running with an address, else not
    // reachable. Forced offline (set from a command-line flag) always answers NotReachable.
    NetworkReachability Reachability() const;
    void SetForcedOffline(bool offline) { forcedOffline_ = offline; }
    bool ForcedOffline() const { return forcedOffline_; }

    // Physical memory in MiB, or 0 when it cannot be found out.
    int SystemMemoryMB() const;

    // Seconds of inactivity before the screen may sleep, or kNeverSleep / kSystemSetting.
    // Only stored here; the window layer honours it.
    void SetScreenSleepTimeout(int timeout);
    int ScreenSleepTimeout() const { return screenSleepTimeout_; }

    // Graphics quality: an index into QualityLevelNames(). Listeners hear every change of level.
    static const std::vector<std::string>& QualityLevelNames();
    int QualityLevel() const { return qualityLevel_; }
    // Out-of-range levels are clamped into range, with a warning.
    void SetQualityLevel(int level);
    int AddQualityChangedListener(std::function<void(int level)> listener);
    void RemoveQualityChangedListener(int id);

    // App pause (window lost focus, console "pause"). Listeners hear only actual changes.
    int AddPauseListener(std::function<void(bool paused)> listener);
    void RemovePauseListener(int id);
    void SetPaused(bool paused);
    bool IsPaused() const { return paused_; }

private:
    template <typename Arg>
    struct Listeners {
        struct Entry {
            int id;
            std::function<void(Arg)> callback;
        };
        std::vector<Entry> entries;
        int nextId = 1;

        int Add(std::function<void(Arg)> callback);
        void Remove(int id);
        void Notify(Arg value);
    };

    Log& log_;
    Launcher launcher_;
    bool quitRequested_ = false;
    bool forcedOffline_ = false;
    int screenSleepTimeout_ = kSystemSetting;
    int qualityLevel_ = kDefaultQualityLevel;
    bool paused_ = false;
    Listeners<int> qualityListeners_;
    Listeners<bool> pauseListeners_;
};

} // namespace engine
