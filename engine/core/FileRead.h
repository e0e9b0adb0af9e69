#pragma once
// Reading a whole file that may be anything a user points us at: only regular files are read (a
// pipe would block the load for ever, a device never ends, a folder is no file), and never more
// than a cap, so a wrong path costs a clear message, not a hang or all the memory there is.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The file's bytes, or nothing with `error` saying why in words for a message ("it is a folder",
// "it is larger than 64 MB", "it does not exist").
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& error);

// "64 MB", "512 KB", "100 bytes": for messages about caps.
std::string ByteSizeText(size_t bytes);

} // namespace engine
