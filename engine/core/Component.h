#pragma once
// A component: the unit of game code attached to a game object. The world drives its lifecycle
// (creation, enable, start, fixed/per-frame/late steps, disable, destroy) as the engine contract says.

#include "engine/core/Object.h"
#include "engine/tasks/Sequence.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;
class World;
struct TypeInfo;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    World& world() const;
    const std::string& name() const;
    bool CompareTag(std::string_view tag) const;

    // The component's own switch; steps run only while it is on and its object is active.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enabledActive_; }
    bool HasStarted() const { return started_; }

    template <class T>
    T* GetComponent() const;

    // Timed sequences owned by this component; they end for good when it is destroyed or its
    // object becomes inactive, and keep running while it is merely disabled.
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(const SequenceHandle& handle);
    void StopAllSequences();

    // Delayed calls of a reflected operation by name, after `delay` scaled seconds.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke(std::string_view operation);
    void CancelInvoke();
    bool IsInvoking(std::string_view operation) const;

    // The reflected description of this component's type, if registered.
    const TypeInfo* GetTypeInfo() const;

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class World;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledActive_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyPending_ = false;
    int updateSlot_ = -1; // index in the world's update list while enabled and active
    // A component disabled and re-enabled within a frame moves to the end of the update list;
    // these keep it from stepping twice in that frame.
    int64_t lastFixedStep_ = -1;
    int64_t lastUpdateFrame_ = -1;
    int64_t lastLateUpdateFrame_ = -1;
};

} // namespace engine
