#pragma once
// The one way content (scenes, templates, clips, sounds, fonts) is read. On desktop it is a folder;
// a phone build reads the same relative paths from the app package.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class AssetSource {
public:
    // No content file is read past this, whatever it is.
    static constexpr size_t kMaxFileBytes = size_t{256} << 20;

    virtual ~AssetSource() = default;
    // Paths are relative, '/'-separated, and may not climb out of the content root.
    virtual std::optional<std::string> ReadText(std::string_view path) const = 0;
    // The same with a cap on the size and, on failure, why in words ("it does not exist", "it is
    // a folder", "it is larger than 64 MB"). Loaders that report a failure read through this.
    virtual std::optional<std::string> Read(std::string_view path, size_t maxBytes, std::string& error) const;
    virtual bool Exists(std::string_view path) const = 0;
    // A description for messages ("content/scenes/Main.json").
    virtual std::string Describe(std::string_view path) const { return std::string(path); }
};

class FolderAssetSource : public AssetSource {
public:
    explicit FolderAssetSource(std::filesystem::path root) : root_(std::move(root)) {}
    std::optional<std::string> ReadText(std::string_view path) const override;
    std::optional<std::string> Read(std::string_view path, size_t maxBytes, std::string& error) const override;
    bool Exists(std::string_view path) const override;
    std::string Describe(std::string_view path) const override;
    const std::filesystem::path& root() const { return root_; }

    // Turns a content path into a file path, or nothing when it is absolute or climbs out.
    std::optional<std::filesystem::path> Resolve(std::string_view path) const;

private:
    std::filesystem::path root_;
};

} // namespace engine
