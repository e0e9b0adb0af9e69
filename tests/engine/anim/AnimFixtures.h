#pragma once
// Shared set-up for the animation tests: a headless world reading the small clips and controllers
// under tests/engine/anim/content/, and an in-memory content source for broken-file cases.

#include "engine/core/AssetSource.h"
#include "engine/core/World.h"
#include "support/MemoryAssets.h"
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

} // namespace engine::testing
