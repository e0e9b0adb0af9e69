/*
 * Chooses the folder for saves and logs by trying candidates in a fixed order and stopping at the
 * first usable one.
 */
#include "engine/services/DataDirectory.h"

#include <cstdlib>
#include <utility>

namespace engine {

namespace {
bool IsSet(const char* value) { return value != nullptr && value[0] != '\0'; }
// IsSet must come first, because a path cannot be built from a null pointer.
bool IsAbsolute(const char* value) { return IsSet(value) && std::filesystem::path(value).is_absolute(); }
} // namespace

std::filesystem::path ResolveDataDirectory(std::optional<std::string> flagValue, const char* envValue,
                                           const char* xdgDataHome, const char* home) {
    if (flagValue && !flagValue->empty()) return std::filesystem::path(*flagValue);
    if (IsSet(envValue)) return std::filesystem::path(envValue);
    // A relative value such as "data" is skipped and HOME is tried next, just as if the variable
    // were unset.
    if (IsAbsolute(xdgDataHome)) return std::filesystem::path(xdgDataHome) / kDataFolderName;
    if (IsAbsolute(home)) return std::filesystem::path(home) / ".local" / "share" / kDataFolderName;
    return std::filesystem::path(kFallbackDataDirectory);
}

std::filesystem::path ResolveDataDirectoryFromEnvironment(std::optional<std::string> flagValue) {
    return ResolveDataDirectory(std::move(flagValue), std::getenv("ZORVIK_DATA_DIR"), std::getenv("XDG_DATA_HOME"),
                                std::getenv("HOME"));
}

} // namespace engine
