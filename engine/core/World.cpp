/*
 * Owns the game objects and drives them through creation, frames and destruction. New objects
 * enter through CreateObject or, staged first, through Commit; active flags are then settled over
 * the tree, and RefreshComponent turns flag changes into Awake, OnEnable and OnDisable. Step runs
 * the frame: fixed steps, Start and Update, sequences, tweens, LateUpdate, rendering, and last the
 * queued destroys. Callbacks may change the world while it is being walked, so lists are cleared
 * by nulling slots and compacted later, and delayed work holds Refs that are checked before use.
 */
#include "engine/core/World.h"

#include "engine/core/AssetSource.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/tasks/SequenceScheduler.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <unordered_set>

namespace engine {

GameObject& StagedObjects::Create(std::string name, GameObject* parent) {
    objects_.push_back(std::make_unique<GameObject>(world_, std::move(name)));
    GameObject& o = *objects_.back();
    // Keeps the local values as they are. The new object is not in the world yet, so OnReparented
    // returns at once and no lifecycle step runs before Commit.
    if (parent) o.transform().SetParent(&parent->transform(), false);
    return o;
}

World::World(WorldOptions options) : options_(std::move(options)) {
    random_ = std::make_unique<Random>();
    random_->Seed(options_.seed);
    sequences_ = std::make_unique<SequenceScheduler>(time_, log_);
    std::filesystem::path content = options_.contentDirectory.empty() ? std::filesystem::path(ZORVIK_CONTENT_DIR)
                                                                      : options_.contentDirectory;
    assets_ = std::make_unique<FolderAssetSource>(content);
}

World::~World() {
    // Tear down without lifecycle callbacks reaching half-destroyed services: components get
    // their disable and destroy steps while everything still exists.
    tearingDown_ = true;
    // DestroyNow takes the last root off the list, which ends the loop. The guard bounds it in
    // case destroy steps keep adding roots, and tearingDown_ keeps RefreshComponent from enabling
    // components meanwhile.
    for (int guard = 0; !roots_.empty() && guard < 1000000; ++guard) DestroyNow(*roots_.back());
    scenes_.Reset();
    subsystems_.clear();
}

void World::SetAssetSource(std::unique_ptr<AssetSource> source) {
    if (source) assets_ = std::move(source);
}

// ---- objects --------------------------------------------------------------------------------

void World::AdoptObject(std::unique_ptr<GameObject> object, SceneSlot scene) {
    GameObject& o = *object;
    o.inWorld_ = true;
    o.scene_ = scene;
    // The object's own index in objects_, which lets DestroyNow remove it without a search; it
    // must be kept right whenever an entry moves.
    o.worldSlot_ = objects_.size();
    objects_.push_back(std::move(object));
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *object;
    SceneSlot scene = parent ? parent->scene_ : activeSlot_;
    AdoptObject(std::move(object), scene);
    if (parent) {
        o.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o.transform_);
    } else {
        AddRoot(o);
    }
    std::vector<GameObject*> changed;
    SetActiveInHierarchyTree(o, parent ? parent->activeInHierarchy_ : true, changed);
    return o;
}

// Brings staged objects into play in three passes: ownership, then roots and scenes, then active
// flags and callbacks. Adoption has to come first because RefreshComponent ignores objects that
// are not in the world. Objects that stay inactive are not in the changed list, so their
// components are not awoken here.
void World::Commit(StagedObjects&& staged, SceneSlot scene) {
    std::vector<GameObject*> created;
    created.reserve(staged.objects_.size());
    for (auto& object : staged.objects_) {
        created.push_back(object.get());
        AdoptObject(std::move(object), scene);
    }
    staged.objects_.clear();
    // Roots join in staging order; a staged object already parented to a live object stays there.
    // (A set, not a search of `created` per object: a scene of 200,000 objects loads in linear time.)
    const std::unordered_set<const GameObject*> createdSet(created.begin(), created.end());
    std::vector<GameObject*> tops;
    for (GameObject* o : created) {
        Transform* p = o->transform_.parent_;
        if (!p) {
            AddRoot(*o);
            tops.push_back(o);
        } else if (!createdSet.contains(&p->gameObject())) {
            // Under a live parent the parent's scene wins over the one passed in, and the whole
            // staged subtree takes it too.
            o->scene_ = p->gameObject().scene_;
            SetSceneTree(*o, o->scene_);
            tops.push_back(o);
        }
    }
    // Flags first for every tree, then the creation and enable steps, so an Awake that looks at
    // another new object finds it active already.
    std::vector<GameObject*> changed;
    for (GameObject* top : tops) {
        Transform* p = top->transform_.parent_;
        SetActiveInHierarchyTree(*top, p ? p->gameObject().activeInHierarchy_ : true, changed);
    }
    for (GameObject* o : changed)
        for (size_t i = 0; i < o->components_.size(); ++i) RefreshComponent(*o->components_[i]);
}

GameObject* World::Instantiate(const GameObject& original, GameObject* parent) {
    return InstantiateImpl(original, parent, nullptr);
}

GameObject* World::Instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    std::pair<Vec3, Quat> pose{position, rotation};
    return InstantiateImpl(original, parent, &pose);
}

// Copies in two passes: first the objects and components, noting each original and its copy in the
// remap, then the registered fields. Fields need the full remap, since a component may refer to
// another object further down the tree whose copy would not exist yet in a single pass.
GameObject* World::InstantiateImpl(const GameObject& original, GameObject* parent, const std::pair<Vec3, Quat>* pose) {
    StagedObjects staged(*this);
    CopyRemap remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject&(const GameObject&, GameObject*)> copyTree = [&](const GameObject& src,
                                                                              GameObject* dstParent) -> GameObject& {
        GameObject& dst = staged.Create(src.name(), dstParent);
        remap.Add(&src, &dst);
        dst.tag_ = src.tag_;
        dst.layer_ = src.layer_;
        dst.activeSelf_ = src.activeSelf_;
        dst.transform_.localPosition_ = src.transform_.localPosition_;
        dst.transform_.localRotation_ = src.transform_.localRotation_;
        dst.transform_.localScale_ = src.transform_.localScale_;
        for (const auto& c : src.components_) {
            // A component already marked for destruction is left out and gets no remap entry.
            if (c->destroyPending_) continue;
            const TypeInfo* info = TypeRegistry::Instance().Of(*c);
            if (!info) {
                log_.Warning("Instantiate: a component of '" + src.name() +
                             "' has no registered type and is not copied");
                continue;
            }
            std::unique_ptr<Component> copy = info->create();
            // Set before the component is attached, so a disabled original yields a copy that is
            // awoken at Commit but not enabled.
            copy->enabled_ = c->enabled_;
            Component* raw = dst.AddComponent(std::move(copy));
            remap.Add(c.get(), raw);
            pairs.emplace_back(c.get(), raw);
        }
        for (const Transform* child : src.transform_.children_) copyTree(child->gameObject(), &dst);
        return dst;
    };
    GameObject& top = copyTree(original, nullptr);
    top.name_ += "(Clone)";
    // The copy of a child starts where the original stands, not at the original's local offset.
    if (original.transform_.parent_ && !parent) {
        top.transform_.localPosition_ = original.transform_.position();
        top.transform_.localRotation_ = original.transform_.rotation();
    }
    for (auto& [src, dst] : pairs) {
        const TypeInfo* info = TypeRegistry::Instance().Of(*src);
        for (const FieldInfo& f : info->fields) f.copy(info->fromComponent(dst), info->fromComponentConst(src), remap);
    }
    // Attached only after copying: if the parent lies inside the original's own tree, copyTree
    // would otherwise walk into the copies it is making. It must also precede the pose below,
    // which SetPosition and SetRotation convert into the parent's space.
    if (parent) top.transform_.SetParent(&parent->transform_, false);
    // Placed before committing, so the creation steps already see the final pose.
    if (pose) {
        top.transform_.SetPosition(pose->first);
        top.transform_.SetRotation(pose->second);
    }
    Commit(std::move(staged), parent ? parent->scene_ : activeSlot_);
    return &top;
}

void World::AddRoot(GameObject& object) { roots_.push_back(&object); }

void World::RemoveRoot(GameObject& object) {
    // Searched from the back: teardown and scene unloads remove the last root first, so removing
    // every root of a large scene stays linear.
    auto it = std::find(roots_.rbegin(), roots_.rend(), &object);
    // A reverse iterator's base is one element further on, so stepping once more lands on the
    // match itself: in A, B, C with B found, it.base() is C and next(it).base() is B.
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

void World::SetSceneTree(GameObject& object, SceneSlot scene) {
    object.scene_ = scene;
    for (Transform* child : object.transform_.children_) SetSceneTree(child->gameObject(), scene);
}

// Settles what a new parent implies: root list, scene and active state. An object that becomes a
// root keeps the scene it had, while one under a parent takes the parent's scene with its whole
// subtree. Moving under an inactive parent therefore disables its components and stops their
// sequences.
void World::OnReparented(GameObject& object, bool wasRoot) {
    if (!object.inWorld_) return;
    bool isRoot = object.transform_.parent_ == nullptr;
    if (wasRoot && !isRoot) RemoveRoot(object);
    if (!wasRoot && isRoot) AddRoot(object);
    if (!isRoot) SetSceneTree(object, object.transform_.parent_->gameObject().scene_);
    OnActiveChanged(object);
}

void World::DontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform_.root().gameObject();
    if (&root != &object)
        log_.Warning("DontDestroyOnLoad: '" + object.name() + "' is not a root; keeping its root '" + root.name() +
                     "'");
    // The whole root tree moves to the persistent slot, which DestroySceneObjects passes over.
    SetSceneTree(root, kPersistentScene);
}

GameObject* World::FindByPath(std::string_view path, bool includeInactive) const {
    if (path.starts_with('/')) path.remove_prefix(1); // "/Root/Child" names a root explicitly
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // Roots may share a name, so a failed path goes on to the next namesake: with two roots named
    // Level of which just the second has a Door, "Level/Door" finds the second's.
    for (GameObject* root : roots_) {
        if (root->name() != first || root->destroyPending_) continue;
        GameObject* found = root;
        if (slash != std::string_view::npos) {
            Transform* t = root->transform_.Find(path.substr(slash + 1));
            found = t ? &t->gameObject() : nullptr;
        }
        if (found && !found->destroyPending_ && (includeInactive || found->activeInHierarchy_)) return found;
    }
    return nullptr;
}

GameObject* World::Find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(nameOrPath, false);
    std::function<GameObject*(GameObject&)> search = [&](GameObject& o) -> GameObject* {
        // An inactive object hides its whole subtree, as nothing below it can be active. The
        // search goes depth first, in root and sibling order.
        if (!o.activeInHierarchy_) return nullptr;
        if (o.name() == nameOrPath && !o.destroyPending_) return &o;
        for (Transform* c : o.transform_.children_)
            if (GameObject* f = search(c->gameObject())) return f;
        return nullptr;
    };
    for (GameObject* root : roots_)
        if (GameObject* f = search(*root)) return f;
    return nullptr;
}

// ---- lifecycle ------------------------------------------------------------------------------

void World::SetActiveInHierarchyTree(GameObject& object, bool parentActive, std::vector<GameObject*>& changed) {
    bool active = parentActive && object.activeSelf_;
    if (active != object.activeInHierarchy_) {
        object.activeInHierarchy_ = active;
        changed.push_back(&object);
    }
    for (Transform* child : object.transform_.children_) SetActiveInHierarchyTree(child->gameObject(), active, changed);
}

void World::OnActiveChanged(GameObject& object) {
    Transform* p = object.transform_.parent_;
    std::vector<GameObject*> changed;
    SetActiveInHierarchyTree(object, p ? p->gameObject().activeInHierarchy_ : true, changed);
    for (GameObject* o : changed) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            RefreshComponent(c);
            // Leaving the hierarchy ends the component's sequences for good.
            if (!o->activeInHierarchy_) sequences_->StopAll(&c);
        }
    }
}

// Brings one component in line with its flags, and does nothing when they already agree. Awake
// runs once, on the first time the object is active, even if the component itself is disabled.
// Start is not called here but queued at the first enabling for FlushStarts.
void World::RefreshComponent(Component& c) {
    GameObject& o = *c.gameObject_;
    if (!o.inWorld_) return;
    if (o.activeInHierarchy_ && !c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Worked out after Awake, which may have disabled the component or its object.
    bool want = c.awoken_ && c.enabled_ && o.activeInHierarchy_ && !tearingDown_;
    if (want && !c.enabledActive_) {
        // The state is set before the callback, so a nested refresh from within OnEnable sees it
        // as enabled and does not enable it twice.
        SetEnabledActive(c, true);
        c.OnEnable();
        // OnEnable may have switched the component off again, hence the second look at
        // enabledActive_.
        if (!c.started_ && !c.startQueued_ && c.enabledActive_) {
            c.startQueued_ = true;
            startQueue_.emplace_back(&c);
        }
    } else if (!want && c.enabledActive_) {
        SetEnabledActive(c, false);
        c.OnDisable();
    }
}

void World::FlushStarts() {
    while (!startQueue_.empty()) {
        std::vector<Ref<Component>> batch;
        // Swapped out because a Start may enable more components and grow the queue; the outer
        // loop then starts those in the same flush.
        batch.swap(startQueue_);
        for (Ref<Component>& ref : batch) {
            Component* c = ref.Get();
            if (!c) continue;
            // Cleared even when Start is skipped, so a component disabled while waiting is queued
            // again at its next enabling.
            c->startQueued_ = false;
            if (c->enabledActive_ && !c->started_) {
                c->started_ = true;
                c->Start();
            }
        }
    }
}

// The one place that flips enabledActive_, keeping the update list and the lists from
// EnabledListOf in step with it. Setting the flag elsewhere would leave stale entries in them.
void World::SetEnabledActive(Component& c, bool on) {
    c.enabledActive_ = on;
    if (on) AddToUpdateList(c);
    else RemoveFromUpdateList(c);
    for (const auto& list : enabledLists_) {
        if (!list->matches(&c)) continue;
        if (on) {
            list->members.push_back(&c);
            continue;
        }
        auto it = std::find(list->members.begin(), list->members.end(), &c);
        if (it == list->members.end()) continue;
        // While a list is being walked, erasing would shift the members still to come, so the
        // entry is nulled and CompactEnabledList removes it later.
        if (list->walking > 0) {
            *it = nullptr;
            list->holes = true;
        } else {
            list->members.erase(it);
        }
    }
}

// Builds the list for a key on first request by walking the hierarchy; from then on
// SetEnabledActive maintains it, adding newcomers at the end. Lists are held by unique_ptr, so a
// returned reference survives the addition of other lists.
World::EnabledList& World::EnabledListOf(const void* key, bool (*matches)(const Component*)) {
    for (const auto& list : enabledLists_)
        if (list->key == key) return *list;
    auto list = std::make_unique<EnabledList>();
    list->key = key;
    list->matches = matches;
    // Those enabled before anyone asked join in hierarchy order.
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        for (const auto& c : o.components_)
            if (c->enabledActive_ && matches(c.get())) list->members.push_back(c.get());
        for (Transform* child : o.transform_.children_) collect(child->gameObject());
    };
    for (GameObject* root : roots_) collect(*root);
    enabledLists_.push_back(std::move(list));
    return *enabledLists_.back();
}

void World::CompactEnabledList(EnabledList& list) {
    std::erase(list.members, nullptr);
    list.holes = false;
}

void World::AddToUpdateList(Component& c) {
    c.updateSlot_ = static_cast<int>(updateList_.size());
    updateList_.push_back(&c);
}

void World::RemoveFromUpdateList(Component& c) {
    if (c.updateSlot_ < 0) return;
    // Nulled rather than erased, so other components' slots stay valid and a running
    // StepComponents loop keeps its place.
    updateList_[static_cast<size_t>(c.updateSlot_)] = nullptr;
    c.updateSlot_ = -1;
    updateListDirty_ = true;
}

void World::CompactUpdateList() {
    // Moving entries under a running loop would make it skip some, so compaction waits until no
    // step is in progress. Order is kept: A, null, B becomes A, B with B's slot going from 2 to 1.
    if (!updateListDirty_ || iterating_ > 0) return;
    size_t out = 0;
    for (Component* c : updateList_) {
        if (!c) continue;
        c->updateSlot_ = static_cast<int>(out);
        updateList_[out++] = c;
    }
    updateList_.resize(out);
    updateListDirty_ = false;
}

// ---- destruction ----------------------------------------------------------------------------

void World::MarkDestroyPending(GameObject& object) {
    object.destroyPending_ = true;
    for (Transform* child : object.transform_.children_) MarkDestroyPending(child->gameObject());
}

void World::Destroy(GameObject* object, float delay) {
    if (!object || !object->inWorld_) return;
    if (delay > 0) {
        // Due on the scaled clock: a delay of 2 at time 10 falls due at 12, and a time scale of 0
        // holds it back. The object is not marked as pending until then, and the Ref reads null if
        // it goes earlier.
        timedDestroys_.push_back({Ref<GameObject>(object), {}, time_.time() + delay});
        return;
    }
    // Marking covers the whole subtree, so a child destroyed after its parent in the same frame is
    // not queued a second time.
    if (object->destroyPending_) return;
    MarkDestroyPending(*object);
    pendingObjectDestroys_.emplace_back(object);
}

void World::Destroy(Component* component, float delay) {
    if (!component || !component->gameObject_ || !component->gameObject_->inWorld_) return;
    if (delay > 0) {
        timedDestroys_.push_back({{}, Ref<Component>(component), time_.time() + delay});
        return;
    }
    if (component->destroyPending_) return;
    component->destroyPending_ = true;
    pendingComponentDestroys_.emplace_back(component);
}

// Takes one component out in lifecycle order: disabled, sequences stopped, OnDestroy, then freed
// by the erase. OnDestroy is called only if Awake ran, so a component that was never active gets
// neither.
void World::DestroyComponentNow(Component& c) {
    GameObject& o = *c.gameObject_;
    if (c.enabledActive_) {
        SetEnabledActive(c, false);
        c.OnDisable();
    }
    sequences_->StopAll(&c);
    sequences_->Cancel(&c, "");
    if (c.awoken_) c.OnDestroy();
    RemoveFromUpdateList(c);
    // A destroy step may have started a sequence or scheduled a call; neither outlives it.
    sequences_->StopAll(&c);
    sequences_->Cancel(&c, "");
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != o.components_.end()) o.components_.erase(it);
}

// Destroys a whole tree at once, whereas Destroy queues it for the end of the frame. Callbacks run
// while the objects are still linked and owned; unlinking and freeing follow once they are done.
void World::DestroyNow(GameObject& object) {
    std::vector<GameObject*> tree;
    std::function<void(GameObject&)> collect = [&](GameObject& o) {
        tree.push_back(&o);
        for (Transform* c : o.transform_.children_) collect(c->gameObject());
    };
    collect(object);
    for (GameObject* o : tree) o->destroyPending_ = true;

    // Disable steps for the whole tree first, then destroy steps, as an object leaving play would.
    for (GameObject* o : tree) {
        // With this off, RefreshComponent will not wake or enable the object's components again
        // during the steps below.
        o->activeInHierarchy_ = false;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.enabledActive_) {
                SetEnabledActive(c, false);
                c.OnDisable();
            }
            sequences_->StopAll(&c);
            sequences_->Cancel(&c, "");
        }
    }
    for (GameObject* o : tree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.awoken_) {
                c.awoken_ = false; // at most once
                c.OnDestroy();
            }
            RemoveFromUpdateList(c);
            sequences_->StopAll(&c);
            sequences_->Cancel(&c, "");
        }

    // Collect again: a destroy step may have moved objects in or out of the tree.
    tree.clear();
    collect(object);
    Transform* parent = object.transform_.parent_;
    if (parent) std::erase(parent->children_, &object.transform_);
    else RemoveRoot(object);
    object.transform_.parent_ = nullptr;
    // Free leaves first so no transform points at a freed parent meanwhile.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        GameObject* o = *it;
        size_t slot = o->worldSlot_;
        std::unique_ptr<GameObject> owned = std::move(objects_[slot]);
        if (slot + 1 != objects_.size()) {
            // The last object fills the gap so removal needs no shifting: freeing slot 1 of 4
            // moves the object from slot 3 to slot 1, and its worldSlot_ has to follow.
            objects_[slot] = std::move(objects_.back());
            objects_[slot]->worldSlot_ = slot;
        }
        objects_.pop_back();
        for (auto& c : owned->components_) RemoveFromUpdateList(*c);
        owned->transform_.children_.clear();
        owned.reset();
    }
}

void World::DestroySceneObjects() {
    // Destroy steps may create objects in the dying scene; they go with it (bounded, in case a
    // destroy step keeps creating).
    for (int round = 0; round < 64; ++round) {
        // Held as Refs, so a root already gone by its turn is skipped.
        std::vector<Ref<GameObject>> doomed;
        for (GameObject* root : roots_)
            if (root->scene_ != kPersistentScene) doomed.emplace_back(root);
        if (doomed.empty()) return;
        // Last root first, as the world's own teardown does (see RemoveRoot).
        for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
            if (GameObject* o = it->Get()) DestroyNow(*o);
    }
    log_.Error("Objects kept being created while the scene was unloaded; some remain");
}

void World::EndOfFrame() {
    // Timed destroys that are due join this frame's destroys.
    for (size_t i = 0; i < timedDestroys_.size();) {
        TimedDestroy& t = timedDestroys_[i];
        if (Time::HasReached(time_.time(), t.due)) {
            // No delay is passed, so this puts the object on the pending list that the loop below
            // empties.
            if (GameObject* o = t.object.Get()) Destroy(o);
            if (Component* c = t.component.Get()) Destroy(c);
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // Destroy steps may destroy more; keep going until nothing is pending (bounded, in case of a loop).
    for (int round = 0; round < 64 && (!pendingComponentDestroys_.empty() || !pendingObjectDestroys_.empty());
         ++round) {
        std::vector<Ref<Component>> components;
        // Swapped out so that destroys requested by the callbacks collect in a fresh list for the
        // next round. Whatever is left after 64 rounds stays queued for the next frame.
        components.swap(pendingComponentDestroys_);
        for (Ref<Component>& ref : components)
            if (Component* c = ref.Get()) DestroyComponentNow(*c);
        std::vector<Ref<GameObject>> objects;
        objects.swap(pendingObjectDestroys_);
        for (Ref<GameObject>& ref : objects)
            if (GameObject* o = ref.Get()) DestroyNow(*o);
    }
    CompactUpdateList();
    ForEachService([](WorldService& s) { s.EndOfFrame(); });
    // Repeated because a service's end of frame may have disabled components and left new empty
    // slots.
    CompactUpdateList();
}

// ---- the frame ------------------------------------------------------------------------------

template <class StepFn>
void World::StepComponents(int64_t Component::*lastRun, int64_t now, StepFn step) {
    // Index loop: a step may enable components (appended) or disable them (slot cleared).
    ++iterating_;
    for (size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i];
        // The stamp prevents a second run in one pass: a component disabled and enabled again gets
        // a new slot at the end, which the loop still reaches. Components without Start yet are
        // passed over.
        if (!c || !c->started_ || c->*lastRun == now) continue;
        c->*lastRun = now;
        step(*c);
    }
    --iterating_;
}

// Turns uneven frame times into equal steps of 0.02 s and carries the rest over: a frame of 0.05 s
// runs two steps and keeps 0.01, so another 0.05 s makes 0.06 and runs three. The 1e-9 lets a step
// run when rounding leaves the sum just short.
void World::RunFixedSteps() {
    time_.fixedAccumulator_ += time_.deltaTime_;
    int steps = 0;
    while (time_.fixedAccumulator_ + 1e-9 >= Time::kFixedDeltaTime && steps < Time::kMaxFixedStepsPerFrame) {
        time_.fixedAccumulator_ -= Time::kFixedDeltaTime;
        time_.fixedTime_ += Time::kFixedDeltaTime;
        ++time_.fixedStepCount_;
        ++steps;
        // While this is set, time() and deltaTime() answer with the fixed clock, so the callbacks
        // and subsystems below read step time without knowing it.
        time_.inFixedStep_ = true;
        FlushStarts();
        StepComponents(&Component::lastFixedStep_, time_.fixedStepCount_, [](Component& c) { c.FixedUpdate(); });
        ForEachSubsystem([&](Subsystem& s) { s.PhysicsStep(*this, Time::kFixedDeltaTime); });
        sequences_->ResumeAfterPhysicsStep();
        ForEachSubsystem([&](Subsystem& s) { s.NavigationStep(*this, Time::kFixedDeltaTime); });
        time_.inFixedStep_ = false;
    }
    // Past the bound the backlog is dropped rather than carried into a spiral; only the part of a
    // step that was not due yet carries over.
    if (steps == Time::kMaxFixedStepsPerFrame && time_.fixedAccumulator_ + 1e-9 >= Time::kFixedDeltaTime)
        time_.fixedAccumulator_ = std::fmod(time_.fixedAccumulator_, Time::kFixedDeltaTime);
}

void World::Step(double realDeltaSeconds) {
    double real = realDeltaSeconds > 0 ? realDeltaSeconds : 0;
    ++time_.frameCount_;
    time_.unscaledDeltaTime_ = real;
    time_.unscaledTime_ += real;
    // Only scaled time is capped: a 2 s hitch at scale 0.5 adds about 0.167 s of play but the full
    // 2 s of unscaled time.
    time_.deltaTime_ = std::min(real, Time::kMaximumDeltaTime) * time_.timeScale_;
    time_.time_ += time_.deltaTime_;

    ForEachService([](WorldService& s) { s.BeginFrame(); });
    ForEachSubsystem([&](Subsystem& s) { s.PollInput(*this); });

    RunFixedSteps();
    CompactUpdateList();

    ForEachSubsystem([&](Subsystem& s) { s.DispatchInterfaceEvents(*this); });

    // Needed besides the flush in the fixed steps, since a short frame may run none, and interface
    // events may have enabled more components. It gives them Start before their first Update.
    FlushStarts();
    StepComponents(&Component::lastUpdateFrame_, time_.frameCount_, [](Component& c) { c.Update(); });

    sequences_->ResumeDue();
    sequences_->RunDueCalls();

    ForEachSubsystem([&](Subsystem& s) { s.AdvanceTweens(*this); });

    // No starts are flushed after Update, so a component first enabled during Update gets no
    // LateUpdate this frame.
    StepComponents(&Component::lastLateUpdateFrame_, time_.frameCount_, [](Component& c) { c.LateUpdate(); });
    ForEachSubsystem([&](Subsystem& s) { s.EvaluateAnimation(*this); });

    ForEachService([](WorldService& s) { s.BeforeRender(); });
    ForEachSubsystem([&](Subsystem& s) { s.Render(*this); });

    // Comes last, so objects destroyed during the frame remain in place through LateUpdate and
    // rendering.
    EndOfFrame();
}

} // namespace engine
