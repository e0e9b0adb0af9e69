// The scene and template reader on arbitrary text. Templates named by the input are read from the
// game's content folder, so the seeds' template instances expand as in the game.
#include "FuzzSupport.h"

#include "engine/core/AssetSource.h"
#include "engine/scene/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const engine::FolderAssetSource content(ZORVIK_CONTENT_DIR);
    zorvik::fuzz::RegisterAllTypes();
    // A smaller object cap than the game's keeps one input from taking seconds.
    engine::SceneReadLimits limits;
    limits.maxObjects = 20'000;
    engine::ReadSceneText(content, zorvik::fuzz::AsText(data, size), "fuzz.json", limits);
    return 0;
}
