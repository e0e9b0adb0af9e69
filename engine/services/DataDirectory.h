#pragma once
// Where saves and logs live. Resolved once at start-up from the command line and environment,
// so test runs and play sessions can be pointed at separate folders and never share saves.

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Folder name used under XDG_DATA_HOME or ~/.local/share.
inline constexpr const char* kDataFolderName = "zorvik-plindrow";
// Used only when nothing else is known; relative to the working directory.
inline constexpr const char* kFallbackDataDirectory = "zorvik-data";

// Picks the first that is set and non-empty: the --data-dir flag value, ZORVIK_DATA_DIR,
// $XDG_DATA_HOME/zorvik-plindrow, $HOME/.local/share/zorvik-plindrow, then "zorvik-data".
// XDG_DATA_HOME and HOME count only when absolute, as the XDG base directory rules ask.
// Pure: the caller passes the values, so every branch can be tested.
std::filesystem::path ResolveDataDirectory(std::optional<std::string> flagValue, const char* envValue,
                                           const char* xdgDataHome, const char* home);

// The same, reading ZORVIK_DATA_DIR, XDG_DATA_HOME and HOME from this process's environment.
std::filesystem::path ResolveDataDirectoryFromEnvironment(std::optional<std::string> flagValue);

} // namespace engine
