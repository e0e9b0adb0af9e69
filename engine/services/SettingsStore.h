#pragma once
// The key-value store behind saves and options: ints, floats and strings by key, held in memory
// and written to one JSON file by Flush. A flush replaces the file atomically, so a crash leaves
// the old or the new contents whole; a damaged file is set aside for inspection, never overwritten.

#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/WorldService.h"

namespace engine {

// Not thread-safe: one owner per file, which the game's save code is.
class SettingsStore : public WorldService {
public:
    // Nothing is read until Load; the folder of `file` is created by the first Flush.
    // An empty path keeps the store in memory only (worlds built by tests that need no disk).
    SettingsStore(std::filesystem::path file, Log& log);

    // Replaces what is in memory with the file's contents. A missing file gives an empty store.
    // A damaged or unreadable file also gives an empty store, plus a warning naming it, and is
    // renamed to "<name>.corrupt-<n>" so the next flush cannot destroy it. Entries that do not read
    // (a float holding text, an int out of range) cost those entries alone: the others are kept and
    // written back at once, the file as it was is set aside as above, and one warning names the
    // file and the entries. Returns false in both cases.
    // Temporary files left behind by a flush that crashed are removed.
    bool Load();

    // The stored value, or `defaultValue` when the key is absent or holds another type.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Replaces the key whatever type it held. Keys and strings must be valid UTF-8; anything
    // else is refused with a warning. Floats come back bit-exact (NaN comes back as a NaN).
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Every key, sorted; for tools and the console.
    std::vector<std::string> Keys() const;

    // Writes everything to disk: a temporary file in the same folder, fsync, rename over the
    // target, fsync the folder. Returns false, with a warning, when any step fails; a failure
    // before the rename leaves the old file untouched. A flush that would write what the file
    // already holds (the file unchanged since this store last read or wrote it) writes nothing.
    bool Flush();

    const std::filesystem::path& File() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;

    bool ValidKey(std::string_view key, std::string_view operation) const;
    void Set(std::string_view key, Value value);
    bool SetDamagedFileAside(std::string_view reason, std::string_view outcome = "the settings start empty");
    void RemoveStrayTempFiles() const;
    std::optional<std::string> Encode() const;

    // Which file sits at file_: a flush is skipped only while it is still the one last written.
    struct FileStamp {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
        bool operator==(const FileStamp&) const = default;
    };
    struct Saved {
        std::string text;
        FileStamp stamp;
    };
    std::optional<FileStamp> StampOfFile() const;
    void RememberSaved(std::optional<std::string> text);

    std::filesystem::path file_;
    Log& log_;
    std::map<std::string, Value, std::less<>> values_;
    // What the file holds, as last read or written; nothing when unknown.
    std::optional<Saved> saved_;
    // Something unreadable sits at file_ and could not be set aside yet; Flush must not replace it.
    bool damagedFileInPlace_ = false;
};

} // namespace engine
