#pragma once
// The world: every object and component, the frame loop and the services game code reaches
// (time, log, random numbers, input, scenes, settings, application). Tests build as many as they like.

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/core/WorldService.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class Application;
class AssetSource;
class Input;
class Random;
class SceneManager;
class SequenceScheduler;
class SettingsStore;

struct WorldOptions {
    uint32_t seed = 1;
    // Where saves live; empty keeps the settings store in memory only (tests that need no disk).
    std::filesystem::path dataDirectory;
    // Content root for scenes, templates and assets; empty means the source tree's content/.
    std::filesystem::path contentDirectory;
    bool headless = true;
};

// An engine service that takes part in the frame: physics, navigation, interface, tweens,
// animation, rendering. Each hook runs at its place in the frame order; all default to nothing.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void PollInput(World&) {}
    // One fixed step: simulate, then deliver contact and trigger callbacks.
    virtual void PhysicsStep(World&, double /*fixedDeltaTime*/) {}
    virtual void NavigationStep(World&, double /*fixedDeltaTime*/) {}
    virtual void DispatchInterfaceEvents(World&) {}
    virtual void AdvanceTweens(World&) {}
    virtual void EvaluateAnimation(World&) {}
    virtual void Render(World&) {}
};

// Objects created but not yet part of the world: loaders build here, then commit or drop them.
// Dropping runs no lifecycle steps at all.
class StagedObjects {
public:
    explicit StagedObjects(World& world) : world_(world) {}
    GameObject& Create(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    bool empty() const { return objects_.empty(); }

private:
    friend class World;
    World& world_;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

class World {
public:
    explicit World(WorldOptions options = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const WorldOptions& options() const { return options_; }
    Log& log() { return log_; }
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return *random_; }
    SequenceScheduler& sequences() { return *sequences_; }
    // The services of the layers above, each made on first use by the layer that defines it
    // (input/Input.cpp, scene/SceneManager.cpp, services/SettingsStore.cpp, services/Application.cpp).
    Input& input();
    SceneManager& scenes();
    // Read from the data directory's settings.json when first asked for.
    SettingsStore& settings();
    Application& application();
    const AssetSource& assets() const { return *assets_; }
    void SetAssetSource(std::unique_ptr<AssetSource> source);

    // ---- the frame ----
    // Runs one frame that took `realDeltaSeconds` of real time.
    void Step(double realDeltaSeconds);
    int64_t frameCount() const { return time_.frameCount(); }

    // ---- objects ----
    // A new active root (or child of `parent`) in the active scene.
    GameObject& CreateObject(std::string name = "GameObject", GameObject* parent = nullptr);
    // Moves staged objects into `scene` and runs their creation and enable steps; starts follow
    // before the next per-frame step.
    void Commit(StagedObjects&& staged, SceneSlot scene);
    // Deep copy of a tree with its components' reflected fields; references inside the tree
    // follow the copies. The copy is active if the original is. Without a parent or pose, the
    // copy stands where the original stands in the world; with a parent, the original's local
    // placement is kept relative to the new parent.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    GameObject* Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);

    // Takes effect at the end of the frame, or after `delay` scaled seconds.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component, float delay = 0);
    // Keeps the object's root alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);

    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }
    // An active object by name, or by a '/'-separated path from a root.
    GameObject* Find(std::string_view nameOrPath) const;
    // By path from a root; may reach inactive objects.
    GameObject* FindByPath(std::string_view path, bool includeInactive = true) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* root : roots_)
            if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* root : roots_)
            for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
        return out;
    }

    // Every enabled-and-active component of type T, in the order they became so (a scene's own in
    // hierarchy order, as its load enables them). The lifecycle keeps these lists, so systems that
    // look their components up every step or frame walk a short list instead of the object tree;
    // the first call for a type builds its list. `visit` may enable or disable components: one
    // that leaves is skipped if not reached yet, one that joins is visited at the end.
    template <class T, class F>
    void ForEachEnabled(F&& visit) {
        static_assert(std::is_base_of_v<Component, T>);
        auto matches = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        EnabledList& list = EnabledListOf(EnabledKey<T>(), matches);
        EnabledList::Walk walk(*this, list);
        for (size_t i = 0; i < list.members.size(); ++i)
            if (Component* c = list.members[i]) visit(*static_cast<T*>(c));
    }
    template <class T>
    std::vector<T*> EnabledComponents() {
        std::vector<T*> out;
        ForEachEnabled<T>([&out](T& t) { out.push_back(&t); });
        return out;
    }

    // Counts every transform change in the world, so systems that mirror transforms can skip
    // looking when nothing moved since they last did.
    uint64_t transformChangeCount() const { return transformChanges_; }
    void NoteTransformChanged() { ++transformChanges_; }

    // ---- subsystems ----
    template <class T>
    T& AddSubsystem(std::unique_ptr<T> subsystem) {
        T& ref = *subsystem;
        subsystems_.push_back(std::move(subsystem));
        return ref;
    }
    template <class T>
    T* GetSubsystem() const {
        for (const auto& s : subsystems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // ---- used by the scene manager ----
    // Destroys at once every object not in the persistent scene (their disable and destroy steps run).
    void DestroySceneObjects();
    SceneSlot activeSceneSlot() const { return activeSlot_; }
    void SetActiveSceneSlot(SceneSlot slot) { activeSlot_ = slot; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    // By index: a hook may add a subsystem (created on first use) while the others run.
    template <class F>
    void ForEachSubsystem(F&& f) {
        for (size_t i = 0; i < subsystems_.size(); ++i) f(*subsystems_[i]);
    }
    // In a fixed order, whichever have been made.
    template <class F>
    void ForEachService(F&& f) {
        for (WorldService* s : {input_.hooks(), settings_.hooks(), application_.hooks(), scenes_.hooks()})
            if (s) f(*s);
    }

    // The enabled-and-active components of one type, for ForEachEnabled.
    struct EnabledList {
        const void* key = nullptr;
        bool (*matches)(const Component*) = nullptr;
        std::vector<Component*> members; // null where one left while the list was being walked
        int walking = 0;
        bool holes = false;
        struct Walk {
            Walk(World& w, EnabledList& l) : world(w), list(l) { ++list.walking; }
            ~Walk() {
                if (--list.walking == 0 && list.holes) world.CompactEnabledList(list);
            }
            World& world;
            EnabledList& list;
        };
    };
    template <class T>
    static const void* EnabledKey() {
        static const char key = 0;
        return &key;
    }
    EnabledList& EnabledListOf(const void* key, bool (*matches)(const Component*));
    void CompactEnabledList(EnabledList& list);

    // Lifecycle plumbing.
    // The one place a component starts or stops being enabled and active, called just before its
    // enable or disable step: the update list and the enabled lists follow the flag.
    void SetEnabledActive(Component& c, bool on);
    void RefreshComponent(Component& c);
    void OnActiveChanged(GameObject& object);
    void SetActiveInHierarchyTree(GameObject& object, bool parentActive, std::vector<GameObject*>& changed);
    void FlushStarts();
    // Runs one step of every started, enabled, active component, at most once per `now`.
    template <class StepFn>
    void StepComponents(int64_t Component::*lastRun, int64_t now, StepFn step);
    void AddToUpdateList(Component& c);
    void RemoveFromUpdateList(Component& c);
    void CompactUpdateList();
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void EndOfFrame();
    void RunFixedSteps();
    void RemoveRoot(GameObject& object);
    void AddRoot(GameObject& object);
    GameObject* InstantiateImpl(const GameObject& original, GameObject* parent, const std::pair<Vec3, Quat>* pose);
    void AdoptObject(std::unique_ptr<GameObject> object, SceneSlot scene);
    void MarkDestroyPending(GameObject& object);
    void OnReparented(GameObject& object, bool wasRoot);
    void SetSceneTree(GameObject& object, SceneSlot scene);

    WorldOptions options_;
    Log log_;
    Time time_;
    std::unique_ptr<Random> random_;
    WorldServiceSlot<Input> input_;
    std::unique_ptr<SequenceScheduler> sequences_;
    WorldServiceSlot<SettingsStore> settings_;
    WorldServiceSlot<Application> application_;
    std::unique_ptr<AssetSource> assets_;
    WorldServiceSlot<SceneManager> scenes_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> updateList_;
    bool updateListDirty_ = false;
    int iterating_ = 0;
    std::vector<Ref<Component>> startQueue_;
    std::vector<std::unique_ptr<EnabledList>> enabledLists_;

    struct TimedDestroy {
        Ref<GameObject> object;
        Ref<Component> component;
        double due;
    };
    std::vector<TimedDestroy> timedDestroys_;
    std::vector<Ref<GameObject>> pendingObjectDestroys_;
    std::vector<Ref<Component>> pendingComponentDestroys_;
    SceneSlot activeSlot_ = 0;
    uint64_t transformChanges_ = 0;
    bool tearingDown_ = false;
};

} // namespace engine
