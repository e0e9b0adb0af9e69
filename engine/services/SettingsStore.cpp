/*
 * Keeps typed key-value settings in memory and saves them as one JSON file. Load parses the file
 * into values_, the setters change only memory, and Flush encodes the map and swaps it in through
 * a temporary file. saved_ pairs the last known text with a stamp of the file on disk, which lets
 * Flush skip a write that would change nothing. damagedFileInPlace_ marks something at the path
 * that could not be loaded or moved away, and Flush must not overwrite it. World::settings calls
 * Load when it creates the store, so its callers start from the saved values.
 */
#include "engine/services/SettingsStore.h"

#include "engine/core/World.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace engine {

static_assert(sizeof(int) == 4, "saved ints are 32-bit");

namespace {

using Json = nlohmann::json;
using ValueMap = std::map<std::string, std::variant<int, float, std::string>, std::less<>>;

// Encode writes this name and the version below, and ParseDocument insists on both; changing
// either makes existing files count as damaged.
constexpr const char* kFormatName = "zorvik-settings";
constexpr int kFormatVersion = 1;
// A settings file this large is not ours; refuse it rather than exhaust memory.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;
// Bounds the search for a free ".corrupt-N" name in SetDamagedFileAside.
constexpr int kMaxCorruptCopies = 10000;

std::string ErrnoText(int error) { return std::strerror(error); }

std::string Quoted(const std::filesystem::path& path) {
    // Built by appending: GCC 12 misreports "'" + s + "'" as an overlapping copy under -O3.
    std::string out;
    out.reserve(path.native().size() + 2);
    out.append(1, '\'').append(path.native()).append(1, '\'');
    return out;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF. This matches what the
// JSON writer and reader accept, so whatever Set admits can always be flushed and read back.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        // lo and hi bound only the first continuation byte, where the special cases lie; later
        // ones may be anything in 0x80..0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they end in the refusal
        // below, as does a stray continuation byte.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c == 0xE0) {
            // A second byte below 0xA0 would encode something under U+0800, which fits in two
            // bytes.
            extra = 2, lo = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            extra = 2;
        } else if (c == 0xED) {
            // A second byte above 0x9F would encode a surrogate, U+D800 to U+DFFF.
            extra = 2, hi = 0x9F;
        } else if (c == 0xF0) {
            // A second byte below 0x90 would encode something under U+10000, which fits in three
            // bytes.
            extra = 3, lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            extra = 3;
        } else if (c == 0xF4) {
            // A second byte above 0x8F would pass U+10FFFF.
            extra = 3, hi = 0x8F;
        } else {
            return false;
        }
        // Catches a sequence cut off by the end of the text: with E2 82 as the last bytes, n - i
        // is 2 and extra is 2, so it is refused before a third byte is read.
        if (n - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return false;
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Keys can be anything; keep log lines on one line and of sane length.
std::string Printable(std::string_view text) {
    std::string out;
    for (char ch : text.substr(0, 80)) {
        auto c = static_cast<unsigned char>(ch);
        out += (c < 0x20 || c == 0x7F) ? '?' : ch;
    }
    if (text.size() > 80) out += "...";
    return out;
}

Json FloatToJson(float value) {
    // Finite floats go through double, whose shortest round-trip text parses back to the same
    // double and so to the same float. JSON has no NaN or infinity; those are spelled out.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // 0.1f is written as 0.10000000149011612: longer than the literal in code, but it reads back
    // as exactly the same float.
    return static_cast<double>(value);
}

std::optional<float> FloatFromJson(const Json& j) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "nan") return std::numeric_limits<float>::quiet_NaN();
        if (s == "inf") return std::numeric_limits<float>::infinity();
        if (s == "-inf") return -std::numeric_limits<float>::infinity();
        return std::nullopt;
    }
    // Whole numbers pass too, so a value of 2 in the file reads as 2.0f.
    if (!j.is_number()) return std::nullopt;
    double d = j.get<double>();
    // Checked before the cast, since converting a double outside float's range is undefined. 1e39
    // is refused rather than turned into infinity.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        return std::nullopt;
    }
    return static_cast<float>(d);
}

std::optional<int> IntFromJson(const Json& j) {
    // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
    // as well, so this test must come first. 3000000000 exceeds 2147483647 and is refused here
    // instead of wrapping.
    if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    // Only negative numbers from a parsed file get this far. A number written as 5.0 is a float to
    // the parser and is refused.
    if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// Why one entry cannot be read, or nothing when it reads; a good entry goes into `out`.
std::optional<std::string> ReadEntry(const std::string& key, const Json& entry, ValueMap& out) {
    // The reasons are worded to follow the quoted key, as in "'volume' is not a float".
    if (!entry.is_object()) return "is not an object";
    auto type = entry.find("type");
    auto value = entry.find("value");
    if (type == entry.end() || !type->is_string() || value == entry.end()) return "lacks \"type\" or \"value\"";
    const auto& typeName = type->get_ref<const std::string&>();
    if (typeName == "int") {
        auto v = IntFromJson(*value);
        if (!v) return "is not a 32-bit integer";
        out.insert_or_assign(key, *v);
    } else if (typeName == "float") {
        auto v = FloatFromJson(*value);
        if (!v) return "is not a float";
        out.insert_or_assign(key, *v);
    } else if (typeName == "string") {
        if (!value->is_string()) return "is not a string";
        out.insert_or_assign(key, value->get<std::string>());
    } else {
        return "has unknown type '" + Printable(typeName) + "'";
    }
    return std::nullopt;
}

// Fills `out` from a parsed document, or returns why the document is not a settings file. An
// entry that does not read costs that entry alone: it is described in `damagedEntries`.
std::optional<std::string> ParseDocument(const Json& doc, ValueMap& out, std::vector<std::string>& damagedEntries) {
    if (!doc.is_object()) return "the top level is not an object";
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatName) {
        return "missing or wrong \"format\"";
    }
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer()) return "missing \"version\"";
    // Any other version, older or newer, is refused before the entries are looked at, so a
    // different layout is never read by this version's rules.
    if (version->get<int64_t>() != kFormatVersion) {
        return "unsupported version " + std::to_string(version->get<int64_t>());
    }
    auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_object()) return "missing \"entries\" object";

    for (const auto& [key, entry] : entries->items()) {
        if (auto problem = ReadEntry(key, entry, out)) damagedEntries.push_back("'" + Printable(key) + "' " + *problem);
    }
    return std::nullopt;
}

// One line for a warning: the first few damaged entries, then how many more.
std::string ListEntries(const std::vector<std::string>& entries) {
    // With 8 damaged entries the line shows five and ends in "; and 3 more".
    constexpr size_t kShown = 5;
    std::string out;
    for (size_t i = 0; i < entries.size() && i < kShown; ++i) {
        if (i) out += "; ";
        out += entries[i];
    }
    if (entries.size() > kShown) out += "; and " + std::to_string(entries.size() - kShown) + " more";
    return out;
}

// write may take only part of the data, so the loop goes on with the rest. On failure errno is
// left for the caller to report.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Reads the whole file, or says in `whyNot` why it cannot.
std::optional<std::string> ReadAll(const std::filesystem::path& path, std::string& whyNot) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        whyNot = "cannot open: " + ErrnoText(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Refuses an oversized file before reading any of it. The loop below checks again, because the
    // file can grow after this point.
    if (::fstat(fd, &st) == 0 && st.st_size > kMaxFileBytes) {
        ::close(fd);
        whyNot = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            // The message is built before close, which may change errno.
            whyNot = "cannot read: " + ErrnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
            whyNot = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

// A bare "settings.json" has an empty parent; "." lets the folder be scanned, created and synced
// like any other.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    auto folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Flush and RemoveStrayTempFiles both build on this prefix; if they differed, leftovers would
// never be found.
std::string TempPrefix(const std::filesystem::path& file) { return file.filename().string() + ".tmp-"; }

} // namespace

// Reads nothing; the store is empty until Load. An empty path means the settings live in memory
// only.
SettingsStore::SettingsStore(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) {}

SettingsStore& World::settings() {
    if (SettingsStore* settings = settings_.get()) return *settings;
    std::filesystem::path file;
    // Without a data directory the path stays empty, and both Load and Flush then succeed without
    // touching the disk.
    if (!options_.dataDirectory.empty()) file = options_.dataDirectory / "settings.json";
    SettingsStore& settings = settings_.Put(std::make_unique<SettingsStore>(file, log_));
    // The result can be ignored: a failed Load has logged its warning and leaves a usable store.
    settings.Load();
    return settings;
}

// Guards the setters, so text the JSON writer would reject never enters values_. Getters need no
// check, as such a key is simply not found.
bool SettingsStore::ValidKey(std::string_view key, std::string_view operation) const {
    if (IsValidUtf8(key)) return true;
    log_.Warning(std::string(operation) + ": key '" + Printable(key) + "' is not valid UTF-8; ignored (settings " +
                 Quoted(file_) + ")");
    return false;
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // Types are not converted: a key stored by SetInt gives GetFloat its default, even if the
    // number would fit.
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Returns a copy, so a later Set or DeleteKey cannot invalidate what the caller holds.
        if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    }
    return std::string(defaultValue);
}

void SettingsStore::Set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // The new value replaces the type as well: after SetFloat on a key that held an int,
        // GetInt returns its default.
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
}

void SettingsStore::SetInt(std::string_view key, int value) {
    if (ValidKey(key, "SetInt")) Set(key, value);
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    if (ValidKey(key, "SetFloat")) Set(key, value);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    if (!ValidKey(key, "SetString")) return;
    // Checked before anything changes, so a refused value leaves the previous one in place.
    if (!IsValidUtf8(value)) {
        log_.Warning("SetString: value for key '" + Printable(key) + "' is not valid UTF-8; ignored (settings " +
                     Quoted(file_) + ")");
        return;
    }
    Set(key, std::string(value));
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

// Clears memory only; the file keeps its entries until the next Flush.
void SettingsStore::DeleteAll() { values_.clear(); }

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    // The map is ordered, so the keys come out sorted by their bytes.
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

void SettingsStore::RemoveStrayTempFiles() const {
    // A flush names its temporary "<name>.tmp-<pid>". One whose process is gone was left by a
    // crash; one of a live process may be a flush in progress, so it stays.
    std::error_code ec;
    const std::string prefix = TempPrefix(file_);
    std::filesystem::directory_iterator it(FolderOf(file_), ec), end;
    // An error ends the scan quietly. On a first run the folder may not exist yet, and then the
    // loop never starts.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        long pid = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        auto [ptr, err] = std::from_chars(first, last, pid);
        // The rest of the name must be one positive number, so "settings.json.tmp-12x" is left
        // alone. Zero and negative values must not reach kill, where they address groups of
        // processes.
        if (err != std::errc() || ptr != last || pid <= 0) continue;
        // Our own pid counts as gone because no other live process can have it. Signal 0 only
        // tests for existence; a failure such as EPERM means the process exists under another
        // user, so only ESRCH marks the file as stray.
        bool ownerGone = pid == static_cast<long>(::getpid()) ||
                         (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
        if (!ownerGone) continue;
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

// Moves the damaged file to the first free ".corrupt-N" name. True means the path is clear for a
// new file; false leaves damagedFileInPlace_ set, which holds Flush back.
bool SettingsStore::SetDamagedFileAside(std::string_view reason, std::string_view outcome) {
    for (int n = 1; n <= kMaxCorruptCopies; ++n) {
        std::filesystem::path aside = file_;
        aside += ".corrupt-" + std::to_string(n);
        struct stat st {};
        // lstat makes a dangling link count as taken too. With -1 and -2 present, -3 is used; a
        // name that cannot be examined is passed over.
        if (::lstat(aside.c_str(), &st) == 0 || errno != ENOENT) continue; // never overwrite a kept one
        // The new name is in the same folder, so this only renames and copies no data. If the path
        // is a link, the link moves and its target stays.
        if (::rename(file_.c_str(), aside.c_str()) == 0) {
            damagedFileInPlace_ = false;
            log_.Warning("Settings file " + Quoted(file_) + " is damaged (" + std::string(reason) + "); " +
                         std::string(outcome) + ". The damaged file was kept as " + Quoted(aside));
            return true;
        }
        int error = errno;
        if (error == ENOENT) { // someone removed it meanwhile; nothing left to protect
            damagedFileInPlace_ = false;
            return true;
        }
        damagedFileInPlace_ = true;
        log_.Warning("Settings file " + Quoted(file_) + " is damaged (" + std::string(reason) + "); " +
                     std::string(outcome) + ". It could not be set aside (" + ErrnoText(error) +
                     "), so it will not be overwritten");
        return false;
    }
    damagedFileInPlace_ = true;
    log_.Warning("Settings file " + Quoted(file_) + " is damaged (" + std::string(reason) + "); " +
                 std::string(outcome) +
                 "; too many kept copies already, so it stays in place and will not be overwritten");
    return false;
}

bool SettingsStore::Load() {
    // Everything is reset first, so loading again drops changes that were not flushed.
    values_.clear();
    saved_.reset();
    damagedFileInPlace_ = false;
    if (file_.empty()) return true; // kept in memory only
    RemoveStrayTempFiles();

    struct stat st {};
    // lstat looks at the path itself, so ENOENT really means nothing is there. stat would give the
    // same error for a dangling link, which is handled separately below.
    if (::lstat(file_.c_str(), &st) != 0) {
        int error = errno;
        if (error == ENOENT) return true; // first run: nothing saved yet
        // Something may exist here that could not be examined, so Flush has to treat it as in the
        // way.
        damagedFileInPlace_ = true;
        log_.Warning("Settings file " + Quoted(file_) + " cannot be inspected (" + ErrnoText(error) +
                     "); starting with empty settings");
        return false;
    }
    // On success stat overwrites st with the link's target, so the regular-file check below judges
    // the target.
    if (S_ISLNK(st.st_mode) && ::stat(file_.c_str(), &st) != 0) {
        damagedFileInPlace_ = true;
        log_.Warning("Settings file " + Quoted(file_) + " is a dangling link; starting with empty settings");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // Possibly a folder the path was mistakenly pointed at; moving it would surprise more than help.
        damagedFileInPlace_ = true;
        log_.Warning("Settings file " + Quoted(file_) + " is not a regular file; starting with empty settings");
        return false;
    }

    std::string whyNot;
    std::optional<std::string> text = ReadAll(file_, whyNot);
    if (!text) {
        SetDamagedFileAside(whyNot);
        return false;
    }

    // Parsed into a separate map, so values_ stays empty when the document as a whole is refused.
    ValueMap parsed;
    std::vector<std::string> damagedEntries;
    std::optional<std::string> problem;
    try {
        // Syntax errors give a discarded value instead of an exception; the catch is for whatever
        // else is thrown, such as running out of memory.
        Json doc = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
        problem = doc.is_discarded() ? std::optional<std::string>("not valid JSON")
                                     : ParseDocument(doc, parsed, damagedEntries);
    } catch (const std::exception& e) {
        problem = std::string("unreadable: ") + e.what();
    }
    if (problem) {
        SetDamagedFileAside(*problem);
        return false;
    }
    values_ = std::move(parsed);
    if (!damagedEntries.empty()) {
        // The file as it was stays aside for inspection; the entries that read are written back
        // at once, so they no longer depend on that copy.
        std::string kept = std::to_string(values_.size()) + (values_.size() == 1 ? " entry" : " entries");
        SetDamagedFileAside(ListEntries(damagedEntries), "those entries were dropped, the other " + kept + " kept");
        // saved_ is empty here, so this write is not skipped as unchanged. If the file could not
        // be set aside, Flush tries that once more and otherwise refuses to write.
        Flush();
        // False although the store is usable, because some entries were lost.
        return false;
    }
    // Remembers our own encoding rather than the text just read. Flush compares encodings, so a
    // file with different spacing but the same values is not rewritten.
    RememberSaved(Encode());
    return true;
}

// The same values always give the same text, because keys are written in sorted order; the
// comparison in Flush relies on that. Returns nothing, after a warning, when encoding throws.
std::optional<std::string> SettingsStore::Encode() const {
    try {
        Json entries = Json::object();
        for (const auto& [key, value] : values_) {
            Json entry;
            if (const int* i = std::get_if<int>(&value)) {
                // nlohmann turns a braced list of pairs into an object when each pair starts with
                // a string.
                entry = {{"type", "int"}, {"value", *i}};
            } else if (const float* f = std::get_if<float>(&value)) {
                entry = {{"type", "float"}, {"value", FloatToJson(*f)}};
            } else {
                entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
            }
            entries[key] = std::move(entry);
        }
        Json doc = {{"format", kFormatName}, {"version", kFormatVersion}, {"entries", std::move(entries)}};
        return doc.dump(2) + "\n";
    } catch (const std::exception& e) {
        log_.Warning("Settings " + Quoted(file_) + " could not be encoded (" + e.what() + "); not saved");
        return std::nullopt;
    }
}

std::optional<SettingsStore::FileStamp> SettingsStore::StampOfFile() const {
    struct stat st {};
    // A link or a missing file gets no stamp, so the shortcut in Flush cannot apply to it.
    if (::lstat(file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    // Device and inode reveal a file that was replaced, size and modification time one that was
    // edited in place.
    return FileStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                     static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

void SettingsStore::RememberSaved(std::optional<std::string> text) {
    // Cleared first, so if encoding or stamping fails, no old record remains that could make Flush
    // skip a needed write.
    saved_.reset();
    if (!text) return;
    if (auto stamp = StampOfFile()) saved_ = Saved{std::move(*text), *stamp};
}

bool SettingsStore::Flush() {
    if (file_.empty()) return true; // kept in memory only
    std::optional<std::string> encoded = Encode();
    if (!encoded) return false;
    std::string text = std::move(*encoded);
    // Game code flushes after every change it makes, and start-up stores values it already has:
    // when the file still is the one last read or written and would get the same text, the
    // write and its two syncs are skipped.
    if (saved_ && saved_->text == text && !damagedFileInPlace_ && StampOfFile() == saved_->stamp) return true;

    const std::filesystem::path folder = FolderOf(file_);
    std::error_code ec;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        log_.Warning("Settings " + Quoted(file_) + " not saved: cannot create folder " + Quoted(folder) + " (" +
                     ec.message() + ")");
        return false;
    }
    if (damagedFileInPlace_) {
        struct stat st {};
        bool present = ::lstat(file_.c_str(), &st) == 0;
        // The path is examined again because things may have changed since Load. If nothing is
        // there now, saving goes ahead. A folder or link is never moved, while a regular file gets
        // another attempt at being set aside.
        if (present && (!S_ISREG(st.st_mode) || !SetDamagedFileAside("it could not be read when loading"))) {
            log_.Warning("Settings " + Quoted(file_) + " not saved: an unreadable file is in the way");
            return false;
        }
        damagedFileInPlace_ = false;
    }

    // The temporary sits in the same folder because rename cannot cross file systems. The pid in
    // its name keeps two processes from writing to the same one.
    std::filesystem::path temp = folder / (TempPrefix(file_) + std::to_string(::getpid()));
    // Every use comes before the rename has succeeded, so the previous settings file is still
    // whole. The error is passed in because unlink may change errno.
    auto fail = [&](const std::string& step, int error) {
        ::unlink(temp.c_str());
        log_.Warning("Settings " + Quoted(file_) + " not saved: " + step + " failed (" + ErrnoText(error) + ")");
        return false;
    };

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("creating " + Quoted(temp), errno);
    if (!WriteAll(fd, text)) {
        // Kept before close, which may overwrite errno.
        int error = errno;
        ::close(fd);
        return fail("writing", error);
    }
    // The data must be on disk before the rename makes it the file, or a power cut could
    // leave a renamed but empty file.
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        return fail("fsync", error);
    }
    // close can still report a failed write on some file systems, so it is checked while the old
    // file is in place.
    if (::close(fd) != 0) return fail("closing", errno);
    // rename replaces the file in one step: a reader sees either the old content or the new, never
    // a part.
    if (::rename(temp.c_str(), file_.c_str()) != 0) return fail("replacing the file", errno);
    // Done only after the rename, when the path names the new file and the stamp describes it.
    RememberSaved(text);

    // Make the rename itself durable. Some file systems cannot sync folders (EINVAL); the
    // replacement has still happened there, so that is not a failure.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        log_.Warning("Settings " + Quoted(file_) + " saved, but its folder could not be opened to sync (" +
                     ErrnoText(errno) + ")");
        // The new content is already in place at this point; false says only that it might not
        // survive a power cut.
        return false;
    }
    int syncResult = ::fsync(dirFd);
    // Read before close, which may change errno. It matters only when syncResult is not zero.
    int syncError = errno;
    ::close(dirFd);
    if (syncResult != 0 && syncError != EINVAL) {
        log_.Warning("Settings " + Quoted(file_) + " saved, but syncing its folder failed (" + ErrnoText(syncError) +
                     ")");
        return false;
    }
    return true;
}

} // namespace engine
