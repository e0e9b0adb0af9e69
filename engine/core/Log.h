#pragma once
// The engine log: plain lines at three levels, fanned out to sinks. Tests attach a LogCapture.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Sink = std::function<void(const LogRecord&)>;

    void Info(std::string_view message) { Write(LogLevel::Info, message); }
    void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    void Error(std::string_view message) { Write(LogLevel::Error, message); }
    void Write(LogLevel level, std::string_view message);

    // Returns an id for RemoveSink. With no sink attached, lines go to stderr.
    int AddSink(Sink sink);
    void RemoveSink(int id);

private:
    struct Entry {
        int id;
        Sink sink;
    };
    std::vector<Entry> sinks_;
    int nextId_ = 1;
};

// Collects every line written while it lives; for tests and the scenario console.
class LogCapture {
public:
    explicit LogCapture(Log& log);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogRecord>& Records() const { return records_; }
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    int Count(LogLevel level) const;
    void Clear() { records_.clear(); }

private:
    Log& log_;
    int sinkId_;
    std::vector<LogRecord> records_;
};

} // namespace engine
