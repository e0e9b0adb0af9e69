#pragma once
// Content held in memory by path, for scenes, clips, meshes and side files a test writes itself
// (or files too broken to keep as fixtures). Messages describe a path as "memory:<path>", so a
// test can tell its own files from the content folder's.

#include "engine/core/AssetSource.h"
#include "engine/core/World.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace engine::testing {

class MemoryAssets final : public AssetSource {
public:
    using Files = std::map<std::string, std::string, std::less<>>;

    MemoryAssets() = default;
    explicit MemoryAssets(Files given) : files(std::move(given)) {}

    Files files;

    std::optional<std::string> ReadText(std::string_view path) const override {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool Exists(std::string_view path) const override { return files.find(path) != files.end(); }
    std::string Describe(std::string_view path) const override { return "memory:" + std::string(path); }
};

// Makes a MemoryAssets the world's asset source (the world owns it) and returns it to fill.
inline MemoryAssets& UseMemoryAssets(World& world, MemoryAssets::Files files = {}) {
    auto assets = std::make_unique<MemoryAssets>(std::move(files));
    MemoryAssets& ref = *assets;
    world.SetAssetSource(std::move(assets));
    return ref;
}

} // namespace engine::testing
