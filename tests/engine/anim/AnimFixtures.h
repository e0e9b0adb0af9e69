#pragma once
// Shared set-up for the animation tests: a headless world reading the small clips and controllers
// under tests/engine/anim/content/, and an in-memory content source for broken-file cases.

#include "engine/core/AssetSource.h"
#include "engine/core/World.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <map>
#include <string>

namespace engine::testing {

inline WorldOptions AnimContent() {
    WorldOptions options;
    options.contentDirectory = engine::testing::TestsDirectory() / "engine/anim/content";
    return options;
}

// Content given as text by path, for files too broken to keep as fixtures one by one.
class MemoryAssets : public AssetSource {
public:
    explicit MemoryAssets(std::map<std::string, std::string, std::less<>> files) : files_(std::move(files)) {}
    std::optional<std::string> ReadText(std::string_view path) const override {
        auto it = files_.find(path);
        if (it == files_.end()) return std::nullopt;
        return it->second;
    }
    bool Exists(std::string_view path) const override { return files_.find(path) != files_.end(); }
    std::string Describe(std::string_view path) const override { return "memory:" + std::string(path); }

private:
    std::map<std::string, std::string, std::less<>> files_;
};

} // namespace engine::testing
