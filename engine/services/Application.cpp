/*
 * Serves game code's requests to the desktop and holds a few app-wide settings. A link must pass
 * UrlRefusal before it goes, as an argv array, to the launcher, which is SpawnDetached unless
 * replaced. Network and memory queries ask the system on each call and cache nothing. Quality and
 * pause share one listener mechanism, and both store the new value before notifying, so a listener
 * that queries the object sees the new state.
 */
#include "engine/services/Application.h"

#include "engine/core/World.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace engine {

namespace {

// Entries must be lower case and without the colon, because UrlRefusal lower-cases the scheme
// before comparing.
constexpr std::array<std::string_view, 4> kAllowedSchemes = {"http", "https", "market", "itms-apps"};

// URLs come from content and from the network; never put raw control bytes into the log.
std::string Printable(std::string_view text) {
    std::string out;
    for (char ch : text.substr(0, 200)) {
        // The unsigned cast matters where char is signed: UTF-8 bytes from 0x80 up would be
        // negative there, pass the < 0x20 test and turn into '?'.
        auto c = static_cast<unsigned char>(ch);
        out += (c < 0x20 || c == 0x7F) ? '?' : ch;
    }
    if (text.size() > 200) out += "...";
    return out;
}

// Returns the reason for refusing, worded to end a log line, or nothing when the URL may be
// opened.
std::optional<std::string> UrlRefusal(std::string_view url) {
    if (url.empty()) return "it is empty";
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return "it contains control characters";
        if (c == ' ') return "it contains spaces";
    }
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "it has no scheme";
    std::string scheme(url.substr(0, colon));
    // Converts ASCII letters by hand, so the locale plays no part; "HTTPS" matches "https".
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    if (std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), scheme) == kAllowedSchemes.end()) {
        return "the scheme '" + Printable(scheme) + "' is not allowed";
    }
    if (url.substr(colon + 1, 2) != "//") return "it is not of the form scheme://...";
    if (url.size() == colon + 3) return "it has nothing after the scheme";
    return std::nullopt;
}

} // namespace

template <typename Arg>
int Application::Listeners<Arg>::Add(std::function<void(Arg)> callback) {
    // Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove
    // a newer listener. Each list counts separately.
    int id = nextId++;
    entries.push_back({id, std::move(callback)});
    return id;
}

template <typename Arg>
void Application::Listeners<Arg>::Remove(int id) {
    std::erase_if(entries, [id](const Entry& e) { return e.id == id; });
}

template <typename Arg>
void Application::Listeners<Arg>::Notify(Arg value) {
    // A listener may add or remove listeners; walk a snapshot of the ids and skip removed ones.
    std::vector<int> ids;
    // Listeners added during the walk are not in this snapshot and first hear the next change.
    ids.reserve(entries.size());
    for (const Entry& e : entries) ids.push_back(e.id);
    for (int id : ids) {
        auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries.end()) continue;
        // Copied because the callback may remove itself or add others, which could destroy or move
        // the stored function while it is running.
        std::function<void(Arg)> callback = it->callback;
        if (callback) callback(value);
    }
}

// The default launcher keeps a reference to the log, not to this object, so the log must outlive
// both.
Application::Application(Log& log)
    : log_(log), launcher_([&log](const std::vector<std::string>& argv) { return SpawnDetached(argv, log); }) {}

Application& World::application() {
    if (Application* application = application_.get()) return *application;
    return application_.Put(std::make_unique<Application>(log_));
}

bool Application::OpenURL(std::string_view url) {
    if (auto refusal = UrlRefusal(url)) {
        log_.Warning("OpenURL refused '" + Printable(url) + "': " + *refusal);
        return false;
    }
    if (!launcher_) {
        log_.Warning("OpenURL: no launcher set; '" + Printable(url) + "' not opened");
        return false;
    }
    // The URL is one argv element, so with the default launcher a '&' or ';' in it is plain text
    // and no shell interprets it.
    return launcher_({"xdg-open", std::string(url)});
}

void Application::SetLauncher(Launcher launcher) { launcher_ = std::move(launcher); }

bool Application::SpawnDetached(const std::vector<std::string>& argv, Log& log) {
    if (argv.empty() || argv[0].empty()) {
        log.Warning("SpawnDetached: no program given");
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // These pointers borrow from argv's strings, which stay alive through the spawn; the null
    // pointer after them marks the end.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno. Zero means the program
    // started, not that it managed to open the link.
    int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        log.Warning("Could not start '" + Printable(argv[0]) + "': " + std::strerror(rc));
        return false;
    }
    // Nobody waits for the opener, so reap it in the background; a detached thread blocked
    // in waitpid costs nothing and leaves no zombie behind.
    try {
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt waitpid, so EINTR retries; any other result ends the thread.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::exception& e) {
        // The program is already running here, so only the reaping is given up and the result
        // stays true.
        log.Warning("Started '" + Printable(argv[0]) + "' but cannot reap it: " + e.what());
    }
    return true;
}

NetworkReachability Application::Reachability() const {
    if (forcedOffline_) return NetworkReachability::NotReachable;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool found = false;
    for (ifaddrs* p = list; p != nullptr && !found; p = p->ifa_next) {
        // getifaddrs reports interfaces without an address with a null ifa_addr.
        if (p->ifa_addr == nullptr) continue;
        int family = p->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = p->ifa_flags;
        found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    // A desktop cannot tell a phone tether from a LAN; every real interface counts as LAN.
    return found ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

int Application::SystemMemoryMB() const {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    long long bytes = 0;
    // sysconf returns -1 when it cannot tell; /proc/meminfo is then the second source.
    if (pages > 0 && pageSize > 0) {
        bytes = static_cast<long long>(pages) * pageSize;
    } else {
        std::ifstream meminfo("/proc/meminfo");
        std::string line;
        while (std::getline(meminfo, line)) {
            if (line.rfind("MemTotal:", 0) != 0) continue;
            // Skips the 9 characters of "MemTotal:". The figure is in KiB: 8000000 gives
            // 8192000000 bytes, reported as 7812 MiB.
            std::istringstream fields(line.substr(9));
            long long kib = 0;
            if (fields >> kib) bytes = kib * 1024;
            break;
        }
    }
    if (bytes <= 0) {
        log_.Warning("SystemMemoryMB: physical memory size is unknown");
        return 0;
    }
    return static_cast<int>(std::min<long long>(bytes / (1024 * 1024), INT_MAX));
}

void Application::SetScreenSleepTimeout(int timeout) {
    // -1 and -2 are the named constants, so only values below -2 are refused; -5 becomes -2.
    if (timeout < kSystemSetting) {
        log_.Warning("SetScreenSleepTimeout(" + std::to_string(timeout) +
                     ") is not a number of seconds, kNeverSleep or kSystemSetting; using the system setting");
        timeout = kSystemSetting;
    }
    screenSleepTimeout_ = timeout;
}

const std::vector<std::string>& Application::QualityLevelNames() {
    // The position in this list is the level, so reordering it changes what stored levels and
    // kDefaultQualityLevel mean.
    static const std::vector<std::string> names = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return names;
}

void Application::SetQualityLevel(int level) {
    const int last = static_cast<int>(QualityLevelNames().size()) - 1;
    if (level < 0 || level > last) {
        int clamped = std::clamp(level, 0, last);
        log_.Warning("SetQualityLevel(" + std::to_string(level) + ") is out of range 0.." + std::to_string(last) +
                     "; using " + std::to_string(clamped) + " (" + QualityLevelNames()[clamped] + ")");
        level = clamped;
    }
    // Compared after clamping: asking for 9 while at 5 logs a warning but notifies nobody.
    if (level == qualityLevel_) return;
    // Stored before notifying, so a listener that sets the same level again stops at the check
    // above instead of recursing.
    qualityLevel_ = level;
    qualityListeners_.Notify(level);
}

int Application::AddQualityChangedListener(std::function<void(int level)> listener) {
    return qualityListeners_.Add(std::move(listener));
}

void Application::RemoveQualityChangedListener(int id) { qualityListeners_.Remove(id); }

int Application::AddPauseListener(std::function<void(bool paused)> listener) {
    return pauseListeners_.Add(std::move(listener));
}

void Application::RemovePauseListener(int id) { pauseListeners_.Remove(id); }

void Application::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    pauseListeners_.Notify(paused);
}

} // namespace engine
