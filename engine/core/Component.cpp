/*
 * Connects a component to its game object and, through that, to the world's scheduler, log and
 * update lists. The short accessors dereference gameObject_ unchecked, so they need an attached
 * component. The sequence and Invoke calls test for the object and its place in the world first,
 * and otherwise do nothing or return an empty result.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/tasks/SequenceScheduler.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
World& Component::world() const { return gameObject_->world(); }
const std::string& Component::name() const { return gameObject_->name(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag is set before this call, so the world sees the new value. Outside a world only the
    // flag changes.
    if (gameObject_ && gameObject_->inWorld_) world().RefreshComponent(*this);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    // Only the object's state is tested, not enabled_, so a disabled component on an active object
    // can still start a sequence.
    if (!gameObject_ || !gameObject_->inWorld_ || !gameObject_->activeInHierarchy()) {
        if (gameObject_) world().log().Warning("A sequence could not be started because '" + name() + "' is inactive");
        return {};
    }
    return world().sequences().Start(this, std::move(sequence));
}

void Component::StopSequence(const SequenceHandle& handle) {
    if (gameObject_ && gameObject_->inWorld_) world().sequences().Stop(handle);
}

void Component::StopAllSequences() {
    if (gameObject_ && gameObject_->inWorld_) world().sequences().StopAll(this);
}

const TypeInfo* Component::GetTypeInfo() const { return TypeRegistry::Instance().Of(*this); }

void Component::Invoke(std::string_view operation, float delay) {
    if (!gameObject_ || !gameObject_->inWorld_) return;
    const TypeInfo* info = GetTypeInfo();
    const OperationInfo* op = info ? info->FindOperation(operation) : nullptr;
    // A delayed call has no argument to pass, so an operation that declares an argument type is
    // refused now, with a warning, rather than when the delay is over.
    if (!op || !op->argTypeName.empty()) {
        world().log().Warning("Invoke: '" + std::string(operation) + "' is not an operation without arguments of " +
                              (info ? info->name : std::string("this component")));
        return;
    }
    // The component may be destroyed during the delay, so the callback holds a Ref and looks it up
    // again when it runs. op and info are captured as plain pointers and must stay valid until
    // then.
    Ref<Component> self(this);
    world().sequences().Schedule(this, std::string(operation), delay, [self, op, info] {
        Component* c = self.Get();
        if (!c) return;
        std::string error;
        op->call(info->fromComponent(c), nullptr, error);
    });
}

void Component::CancelInvoke(std::string_view operation) {
    // An empty name is ignored here; cancelling everything takes the overload without arguments.
    if (gameObject_ && gameObject_->inWorld_ && !operation.empty()) world().sequences().Cancel(this, operation);
}

void Component::CancelInvoke() {
    if (gameObject_ && gameObject_->inWorld_) world().sequences().Cancel(this, "");
}

bool Component::IsInvoking(std::string_view operation) const {
    return gameObject_ && gameObject_->inWorld_ && world().sequences().IsPending(this, operation);
}

} // namespace engine
