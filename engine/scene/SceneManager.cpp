/*
 * Turns scene requests into scene switches. A plain request waits in a single slot and a
 * background request in a list with its own reader thread, but both produce a blueprint that ends
 * in SwitchTo, which stages the new objects, destroys the old ones, commits and then tells the
 * listeners. Once per frame UpdateBackgroundLoads must run before ProcessPendingLoad, since it
 * collects the finished reads and sets the progress that the latter tests. The reader threads work
 * on their own copies of path and limits and share only the asset source; the rest of the state
 * has no lock and belongs to the thread that runs the world.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/AssetSource.h"
#include "engine/core/World.h"
#include "engine/scene/SceneFile.h"

#include <future>

namespace engine {

// Created on first use and then kept in the world's slot, so later calls return the same manager.
SceneManager& World::scenes() {
    if (SceneManager* scenes = scenes_.get()) return *scenes;
    return scenes_.Put(std::make_unique<SceneManager>(*this));
}

struct SceneManager::Impl {
    struct Request {
        std::string name;
        int buildIndex = -1;
        std::string path;
    };
    struct Background {
        Request request;
        std::shared_ptr<AsyncSceneLoad> handle;
        std::future<SceneReadResult> reading;
        // Holds the result once it is taken from the future, which can give it up only once; empty
        // means still reading.
        std::optional<SceneReadResult> read;
        double startedAt = 0;
    };
    // One slot: a later valid request overwrites an earlier one, while a rejected request leaves
    // it as it was.
    std::optional<Request> pending;
    // Kept in the order the loads were started, which decides who activates first when several are
    // ready.
    std::vector<Background> background;
    // Keeps the settings alive that GetActiveSceneSettings returns by reference.
    std::shared_ptr<const SceneBlueprint> activeBlueprint;
    std::vector<std::pair<int, std::function<void(const ActiveScene&)>>> loadedListeners;
    int nextListenerId = 1;
    SceneSlot nextSlot = 1;
};

SceneManager::SceneManager(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}

// A future already emptied by get() is no longer valid, and waiting on it would be undefined,
// hence the valid() test.
SceneManager::~SceneManager() {
    // A worker still reading must finish before the asset source it reads from goes away.
    for (auto& b : impl_->background)
        if (b.reading.valid()) b.reading.wait();
}

void SceneManager::SetBuildList(std::vector<BuildListEntry> entries) { buildList_ = std::move(entries); }

bool SceneManager::LoadBuildList(std::string_view contentPath) {
    const AssetSource& assets = world_.assets();
    std::string why;
    std::optional<std::string> text = assets.Read(contentPath, kMaxSceneFileBytes, why);
    if (!text) {
        world_.log().Error("Build list " + assets.Describe(contentPath) + " cannot be read: " + why);
        return false;
    }
    DataParseResult parsed = ParseDataText(*text);
    if (!parsed.ok()) {
        world_.log().Error("Build list " + assets.Describe(contentPath) + ": malformed JSON at " + parsed.error);
        return false;
    }
    const DataValue* scenes = parsed.value.Find("scenes");
    if (!scenes || !scenes->IsArray()) {
        world_.log().Error("Build list " + assets.Describe(contentPath) + ": \"scenes\" must be an array");
        return false;
    }
    std::vector<BuildListEntry> entries;
    for (const DataValue& s : scenes->AsArray()) {
        const DataValue* name = s.Find("name");
        const DataValue* path = s.Find("path");
        if (!name || !name->IsString() || !path || !path->IsString()) {
            world_.log().Error("Build list " + assets.Describe(contentPath) +
                               ": every scene needs \"name\" and \"path\" strings");
            return false;
        }
        entries.push_back({name->AsString(), path->AsString()});
    }
    // Assigned only after every entry has passed, so a failure part way through leaves the
    // previous list in force.
    buildList_ = std::move(entries);
    return true;
}

// Names may repeat; the first match wins, so later duplicates can be reached only by index.
// Returns -1 when there is no match.
int SceneManager::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
// A negative index means "look up by name"; otherwise the name is ignored and the index is
// checked, so with 3 scenes 2 is accepted and 3 is refused. The entry is copied, so replacing the
// build list later does not alter a request already made.
std::optional<SceneManager::Impl::Request> MakeRequest(const std::vector<BuildListEntry>& list, std::string_view name,
                                                       int index, Log& log) {
    if (index < 0) {
        // The first entry of the name, as BuildIndexOf answers.
        for (size_t i = 0; i < list.size() && index < 0; ++i)
            if (list[i].name == name) index = static_cast<int>(i);
        if (index < 0) {
            log.Error("Scene '" + std::string(name) + "' is not in the build list");
            return std::nullopt;
        }
    } else if (index >= static_cast<int>(list.size())) {
        log.Error("Scene build index " + std::to_string(index) + " is outside the build list (" +
                  std::to_string(list.size()) + " scenes)");
        return std::nullopt;
    }
    const BuildListEntry& e = list[static_cast<size_t>(index)];
    return SceneManager::Impl::Request{e.name, index, e.path};
}
} // namespace

void SceneManager::LoadScene(std::string_view name) {
    if (auto r = MakeRequest(buildList_, name, -1, world_.log())) impl_->pending = std::move(r);
}

void SceneManager::LoadScene(int buildIndex) {
    // Refused here because MakeRequest would take a negative index as a lookup of the empty name.
    if (buildIndex < 0) {
        world_.log().Error("Scene build index " + std::to_string(buildIndex) + " is outside the build list");
        return;
    }
    if (auto r = MakeRequest(buildList_, "", buildIndex, world_.log())) impl_->pending = std::move(r);
}

namespace {
std::shared_ptr<AsyncSceneLoad> StartBackground(SceneManager::Impl& impl, World& world,
                                                const SceneManager::Impl::Request& request) {
    SceneManager::Impl::Background b;
    b.request = request;
    b.handle = std::make_shared<AsyncSceneLoad>();
    b.startedAt = world.time().unscaledTime();
    const AssetSource* assets = &world.assets();
    std::string path = request.path;
    SceneReadLimits limits = world.scenes().readLimits();
    // The async policy forces a real thread: a deferred task would never report ready to the poll
    // in UpdateBackgroundLoads. The asset source is captured as a bare pointer, which holds
    // because the destructor waits for unfinished readers.
    b.reading = std::async(std::launch::async, [assets, path, limits] { return ReadSceneFile(*assets, path, limits); });
    auto handle = b.handle;
    impl.background.push_back(std::move(b));
    return handle;
}
} // namespace

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(std::string_view name) {
    auto request = MakeRequest(buildList_, name, -1, world_.log());
    // Callers get a handle that is already done, not null. It never enters the background list,
    // and MakeRequest has already logged the error.
    if (!request) {
        auto handle = std::make_shared<AsyncSceneLoad>();
        handle->done_ = true;
        handle->error_ = "Scene '" + std::string(name) + "' is not in the build list";
        return handle;
    }
    return StartBackground(*impl_, world_, *request);
}

std::shared_ptr<AsyncSceneLoad> SceneManager::LoadSceneAsync(int buildIndex) {
    // This range check is also what allows the optional from MakeRequest to be dereferenced below
    // without a test.
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        world_.log().Error("Scene build index " + std::to_string(buildIndex) + " is outside the build list (" +
                           std::to_string(buildList_.size()) + " scenes)");
        auto handle = std::make_shared<AsyncSceneLoad>();
        handle->done_ = true;
        handle->error_ = "build index " + std::to_string(buildIndex) + " is outside the build list";
        return handle;
    }
    // By the index itself: a name may appear twice in the list.
    return StartBackground(*impl_, world_, *MakeRequest(buildList_, "", buildIndex, world_.log()));
}

void SceneManager::UpdateBackgroundLoads() {
    double now = world_.time().unscaledTime();
    for (Impl::Background& b : impl_->background) {
        if (!b.read) {
            // Headless runs are deterministic: wait for the reader rather than race it.
            if (world_.options().headless) b.reading.wait();
            if (b.reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready) b.read = b.reading.get();
        }
        // With a minimum of 4 seconds, 1 second elapsed gives 0.25 and anything from 4 seconds on
        // gives 1. Progress is 0.9 times the smaller share, so it stays 0 until the read is in and
        // is then 0.225 at 1 second. A minimum of zero skips the division.
        float timeShare = minimumBackgroundSeconds_ > 0
                              ? static_cast<float>(std::min(1.0, (now - b.startedAt) / minimumBackgroundSeconds_))
                              : 1.0f;
        if (b.read && !b.read->ok()) {
            // Nothing to activate: say so now rather than after activation is allowed.
            world_.log().Error("Scene '" + b.request.name + "' was not loaded:\n  " + b.read->error);
            b.handle->error_ = b.read->error;
            b.handle->done_ = true;
            continue;
        }
        float readShare = b.read ? 1.0f : 0.0f;
        b.handle->progress_ = 0.9f * std::min(timeShare, readShare);
    }
    // Failed loads are removed after the loop, as erasing inside it would invalidate the
    // iteration. The caller's shared handle outlives the entry.
    std::erase_if(impl_->background, [](const Impl::Background& b) { return b.handle->done_; });
}

// The reference points into the active blueprint, so don't keep it across a scene switch.
const DataValue& SceneManager::GetActiveSceneSettings() const {
    static const DataValue none;
    return impl_->activeBlueprint ? impl_->activeBlueprint->settings : none;
}

int SceneManager::AddSceneLoadedListener(std::function<void(const ActiveScene&)> listener) {
    impl_->loadedListeners.push_back({impl_->nextListenerId, std::move(listener)});
    return impl_->nextListenerId++;
}

void SceneManager::RemoveSceneLoadedListener(int id) {
    std::erase_if(impl_->loadedListeners, [id](const auto& l) { return l.first == id; });
}

// Staging is the only step that can return false, and it runs before anything of the current scene
// is touched. From DestroySceneObjects on there is no way back.
bool SceneManager::SwitchTo(std::shared_ptr<const SceneBlueprint> blueprint, const std::string& name, int buildIndex,
                            std::string* error) {
    // Build the new scene aside first: a broken file must leave the current scene as it is.
    StagedObjects staged(world_);
    std::vector<std::string> errors;
    if (!StageBlueprint(*blueprint, staged, errors)) {
        std::string message = "Scene '" + name + "' was not loaded:";
        for (const std::string& e : errors) message += "\n  " + e;
        world_.log().Error(message);
        if (error) *error = errors.empty() ? "the scene file is broken" : errors.front();
        return false;
    }
    world_.DestroySceneObjects();
    SceneSlot slot = impl_->nextSlot++;
    world_.SetActiveSceneSlot(slot);
    // Name, index and settings are set before Commit because it runs the creation and enable
    // steps, and code there that asks for the active scene must see the new one.
    active_ = {name, buildIndex};
    impl_->activeBlueprint = std::move(blueprint);
    world_.Commit(std::move(staged), slot);
    // Iterates over a copy, so a listener may add or remove listeners during the call. One removed
    // meanwhile is still called this time, and one added waits for the next switch.
    auto listeners = impl_->loadedListeners;
    for (auto& [id, l] : listeners) l(active_);
    return true;
}

// Leaves the pending slot and the background list alone, so a request already waiting still takes
// effect at a later end of frame.
bool SceneManager::LoadSceneImmediate(std::string_view name) {
    auto request = MakeRequest(buildList_, name, -1, world_.log());
    if (!request) return false;
    SceneReadResult read = ReadSceneFile(world_.assets(), request->path, readLimits_);
    if (!read.ok()) {
        world_.log().Error("Scene '" + request->name + "' was not loaded:\n  " + read.error);
        return false;
    }
    return SwitchTo(read.blueprint, request->name, request->buildIndex);
}

void SceneManager::ProcessPendingLoad() {
    // A plain load asked for this frame comes first; then a background load that is ready and allowed.
    if (impl_->pending) {
        // The slot is emptied before the switch, so a LoadScene call made by the new scene's
        // startup code or a listener is kept for the next frame instead of being cleared. If this
        // load fails, a ready background load may still activate below.
        Impl::Request request = std::move(*impl_->pending);
        impl_->pending.reset();
        SceneReadResult read = ReadSceneFile(world_.assets(), request.path, readLimits_);
        if (!read.ok()) world_.log().Error("Scene '" + request.name + "' was not loaded:\n  " + read.error);
        else if (SwitchTo(read.blueprint, request.name, request.buildIndex)) return; // one scene switch per frame
    }
    for (size_t i = 0; i < impl_->background.size(); ++i) {
        Impl::Background& b = impl_->background[i];
        // The small tolerance absorbs float rounding around 0.9, the value reached when both the
        // read and the minimum time are complete.
        if (!b.read || b.handle->progress_ < 0.9f - 1e-6f || !b.handle->allowActivation_) continue;
        // Moved out and erased before switching, because code run by the switch may start another
        // background load, and growing the vector would invalidate the reference.
        Impl::Background done = std::move(b);
        impl_->background.erase(impl_->background.begin() + static_cast<long>(i));
        if (SwitchTo(done.read->blueprint, done.request.name, done.request.buildIndex, &done.handle->error_))
            done.handle->progress_ = 1.0f;
        // Set on failure too: the handle then ends with its error filled in by SwitchTo and
        // progress left at 0.9.
        done.handle->done_ = true;
        break; // one scene switch per frame
    }
}

} // namespace engine
