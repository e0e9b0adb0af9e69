#pragma once
// Scenes: the build list, loading by name or build index at the end of the frame, background
// loads with held activation, and the active scene's name and index.

#include "engine/core/DataValue.h"
#include "engine/core/GameObject.h"
#include "engine/core/WorldService.h"
#include "engine/scene/SceneFile.h"

#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;
struct SceneBlueprint;

struct BuildListEntry {
    std::string name; // load name, e.g. "MainMenu"
    std::string path; // content path of the scene file, e.g. "scenes/MainMenu.json"
};

struct ActiveScene {
    std::string name;
    int buildIndex = -1; // -1 when the scene is not in the build list
    bool IsValid() const { return !name.empty(); }
};

// Handle of a background load. Progress climbs to 0.9 while activation is held back and is 1
// once the new scene is in. Allowing activation lets the switch happen at the end of a frame.
class AsyncSceneLoad {
public:
    float progress() const { return progress_; }
    bool isDone() const { return done_; }
    bool allowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }
    // Why the load failed, when it did (the handle is then done with progress where it stopped).
    const std::string& error() const { return error_; }

private:
    friend class SceneManager;
    float progress_ = 0;
    bool done_ = false;
    bool allowActivation_ = true;
    std::string error_;
};

class SceneManager : public WorldService {
public:
    explicit SceneManager(World& world);
    ~SceneManager() override;

    // The build list; index 0 is the first scene, 1 the main menu.
    void SetBuildList(std::vector<BuildListEntry> entries);
    // Reads "build.json" from the content: {"scenes": [{"name": ..., "path": ...}, ...]}.
    bool LoadBuildList(std::string_view contentPath = "build.json");
    const std::vector<BuildListEntry>& buildList() const { return buildList_; }
    int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }
    int BuildIndexOf(std::string_view name) const;

    // What a scene file may ask for (objects, template nesting); a file past them fails its load.
    void SetReadLimits(const SceneReadLimits& limits) { readLimits_ = limits; }
    const SceneReadLimits& readLimits() const { return readLimits_; }

    // Takes effect at the end of the frame. Unknown names and indices log an error and keep
    // the current scene; a later request in the same frame replaces an earlier one.
    void LoadScene(std::string_view name);
    void LoadScene(int buildIndex);
    // Reads the file in the background; the switch waits for allowSceneActivation. A file that
    // cannot be read or parsed ends the handle with an error at once, held back or not.
    std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(int buildIndex);

    // Loads now, outside the frame (tools, tests, the first scene). False with a logged error
    // when the file is missing or broken; the current scene is then kept.
    bool LoadSceneImmediate(std::string_view name);

    const ActiveScene& GetActiveScene() const { return active_; }
    // The settings sections of the active scene's file (navigation and the like); null when none.
    const DataValue& GetActiveSceneSettings() const;
    // Called after each scene switch, once the new objects exist.
    int AddSceneLoadedListener(std::function<void(const ActiveScene&)> listener);
    void RemoveSceneLoadedListener(int id);

    // Makes every background load take at least this many real seconds, with progress rising
    // evenly meanwhile: for tests and the scenario console to see a slow load.
    void SetMinimumBackgroundLoadSeconds(double seconds) { minimumBackgroundSeconds_ = seconds; }

    // The world calls this at the end of every frame.
    void ProcessPendingLoad();
    // The world calls this once per frame before the end of frame to advance background loads.
    void UpdateBackgroundLoads();
    void BeforeRender() override { UpdateBackgroundLoads(); }
    void EndOfFrame() override { ProcessPendingLoad(); }

    struct Impl; // private state; named here so helpers in the source file can use its types

private:
    // False when the file does not resolve; the reasons are logged and, if asked, put in `error`.
    bool SwitchTo(std::shared_ptr<const SceneBlueprint> blueprint, const std::string& name, int buildIndex,
                  std::string* error = nullptr);
    World& world_;
    double minimumBackgroundSeconds_ = 0;
    std::vector<BuildListEntry> buildList_;
    SceneReadLimits readLimits_;
    ActiveScene active_;
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
