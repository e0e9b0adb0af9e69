/*
 * Reads content by relative path, with a size limit and a reason on failure. In the folder source,
 * Read, Exists and Describe pass the path through Resolve first, so the rule that keeps paths
 * inside the root lives in one place.
 */
#include "engine/core/AssetSource.h"

#include "engine/core/FileRead.h"

#include <algorithm>

namespace engine {

std::optional<std::filesystem::path> FolderAssetSource::Resolve(std::string_view path) const {
    if (path.empty()) return std::nullopt;
    std::filesystem::path relative{std::string(path)};
    // A Windows path such as "C:x" has a root name without being absolute, and joining it could
    // discard root_.
    if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    // Normalising comes first, so "a/../b" passes as "b" while "a/../../b" still holds a ".." and
    // is refused.
    for (const auto& part : relative.lexically_normal())
        if (part == "..") return std::nullopt;
    return root_ / relative.lexically_normal();
}

// Fallback for sources that supply only ReadText: the size is checked after the whole file is in
// memory.
std::optional<std::string> AssetSource::Read(std::string_view path, size_t maxBytes, std::string& error) const {
    std::optional<std::string> bytes = ReadText(path);
    if (!bytes) {
        error = Exists(path) ? "it cannot be read" : "it does not exist";
        return std::nullopt;
    }
    if (bytes->size() > maxBytes) {
        error = "it is larger than " + ByteSizeText(maxBytes);
        return std::nullopt;
    }
    return bytes;
}

// Relies on this class overriding Read; the base version calls ReadText, and the two would recurse
// without end.
std::optional<std::string> FolderAssetSource::ReadText(std::string_view path) const {
    std::string ignored;
    return Read(path, kMaxFileBytes, ignored);
}

std::optional<std::string> FolderAssetSource::Read(std::string_view path, size_t maxBytes, std::string& error) const {
    auto file = Resolve(path);
    if (!file) {
        error = "the path is absolute or leaves the content folder";
        return std::nullopt;
    }
    return ReadRegularFile(*file, std::min(maxBytes, kMaxFileBytes), error);
}

bool FolderAssetSource::Exists(std::string_view path) const {
    auto file = Resolve(path);
    // With an error code, a failed file query gives false instead of throwing.
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

std::string FolderAssetSource::Describe(std::string_view path) const {
    auto file = Resolve(path);
    return file ? file->string() : std::string(path);
}

} // namespace engine
