#include "engine/core/AssetSource.h"

#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::filesystem::path> FolderAssetSource::Resolve(std::string_view path) const {
    if (path.empty()) return std::nullopt;
    std::filesystem::path relative{std::string(path)};
    if (relative.is_absolute() || relative.has_root_name()) return std::nullopt;
    for (const auto& part : relative.lexically_normal())
        if (part == "..") return std::nullopt;
    return root_ / relative.lexically_normal();
}

std::optional<std::string> FolderAssetSource::ReadText(std::string_view path) const {
    auto file = Resolve(path);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

bool FolderAssetSource::Exists(std::string_view path) const {
    auto file = Resolve(path);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

std::string FolderAssetSource::Describe(std::string_view path) const {
    auto file = Resolve(path);
    return file ? file->string() : std::string(path);
}

} // namespace engine
