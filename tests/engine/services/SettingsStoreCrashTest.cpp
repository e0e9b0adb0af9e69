// Kills a process in the middle of flushing settings, over and over, and checks that the file
// always holds one complete generation: never a mix, never nothing, never an older one.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "engine/core/Random.h"
#include "SettingsGeneration.h"
#include "support/ScratchDir.h"

extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

// Generous: a loaded 2-core CI machine under sanitizers may take seconds to start a child.
constexpr int kFirstFlushTimeoutMs = 60000;
constexpr int kRounds = 50;

class FlushChild {
public:
    explicit FlushChild(const fs::path& file) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        readEnd_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = ZORVIK_SETTINGS_FLUSH_CHILD;
        std::string target = file.string();
        char* argv[] = {program.data(), target.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~FlushChild() {
        if (pid_ > 0) Kill();
        if (readEnd_ >= 0) ::close(readEnd_);
    }
    FlushChild(const FlushChild&) = delete;
    FlushChild& operator=(const FlushChild&) = delete;

    bool Started() const { return pid_ > 0; }

    // True once the child reports its first completed flush; false if it dies or times out.
    bool WaitForFirstFlush() {
        pollfd p{readEnd_, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, kFirstFlushTimeoutMs);
        } while (ready < 0 && errno == EINTR);
        char byte = 0;
        return ready == 1 && ::read(readEnd_, &byte, 1) == 1 && byte == 'F';
    }

    // Returns the wait status.
    int Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int readEnd_ = -1;
};

TEST(SettingsStoreCrashTest, KillDuringFlushesLeavesOneCompleteGeneration) {
    testing::ScratchDir dir;
    ASSERT_TRUE(dir.Valid());
    const fs::path file = dir / "saves" / "settings.json";
    Random random(20240611);
    int lastGeneration = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FlushChild child(file);
        ASSERT_TRUE(child.Started()) << "cannot start " << ZORVIK_SETTINGS_FLUSH_CHILD;
        ASSERT_TRUE(child.WaitForFirstFlush()) << "the child never completed a flush";
        // Random moments after the first flush land anywhere in the write, fsync, rename cycle.
        std::this_thread::sleep_for(std::chrono::microseconds(random.RangeInt(0, 20000)));
        int status = child.Kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself (status " << status << "): a flush or load failed";

        Log log;
        LogCapture capture(log);
        SettingsStore store(file, log);
        ASSERT_TRUE(store.Load());
        EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
        int generation = store.GetInt("generation", -1);
        // Each child continues from the file and flushed at least once, so the count must rise.
        ASSERT_GT(generation, lastGeneration) << "the file lost completed flushes";
        ASSERT_EQ(testing::CheckGeneration(store, generation), "") << "generation " << generation;
        lastGeneration = generation;

        for (const auto& entry : fs::directory_iterator(file.parent_path())) {
            ASSERT_EQ(entry.path(), file) << "left behind: " << entry.path();
        }
    }
}

} // namespace
} // namespace engine
