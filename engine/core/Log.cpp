/*
 * Hands each log line to the attached sinks in the order they were added, or to stderr when there
 * are none. LogCapture is one such sink, attached by its constructor and detached by its
 * destructor, so the Log must outlive it.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
    LogRecord record{level, std::string(message)};
    if (sinks_.empty()) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level).data(), record.message.c_str());
        return;
    }
    // A sink may add or remove sinks; iterate over a snapshot of the ids.
    std::vector<int> ids;
    ids.reserve(sinks_.size());
    for (const Entry& e : sinks_) ids.push_back(e.id);
    for (int id : ids) {
        // Looked up afresh for each id: a sink removed by an earlier one is skipped, and one added
        // meanwhile first gets the next record.
        auto it = std::find_if(sinks_.begin(), sinks_.end(), [id](const Entry& e) { return e.id == id; });
        if (it != sinks_.end()) {
            // Called through a copy, because a sink that removes itself or adds another would
            // otherwise destroy or move the function while it runs.
            Sink sink = it->sink;
            sink(record);
        }
    }
}

int Log::AddSink(Sink sink) {
    int id = nextId_++;
    sinks_.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    // Ids are handed out in rising order and not reused, so removing an old id twice cannot hit a
    // newer sink.
    std::erase_if(sinks_, [id](const Entry& e) { return e.id == id; });
}

LogCapture::LogCapture(Log& log) : log_(log) {
    sinkId_ = log_.AddSink([this](const LogRecord& r) { records_.push_back(r); });
}

LogCapture::~LogCapture() { log_.RemoveSink(sinkId_); }

// Case-sensitive; an empty fragment matches any record, but still gives false when nothing was
// captured.
bool LogCapture::Contains(std::string_view fragment) const {
    return std::any_of(records_.begin(), records_.end(),
                       [&](const LogRecord& r) { return r.message.find(fragment) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    return std::any_of(records_.begin(), records_.end(), [&](const LogRecord& r) {
        return r.level == level && r.message.find(fragment) != std::string::npos;
    });
}

int LogCapture::Count(LogLevel level) const {
    return static_cast<int>(
        std::count_if(records_.begin(), records_.end(), [&](const LogRecord& r) { return r.level == level; }));
}

} // namespace engine
