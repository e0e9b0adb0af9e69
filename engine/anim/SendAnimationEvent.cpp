/*
 * Walks an object's components, looks up the event's function among each one's registered
 * operations and calls it where found. Failures are logged through the caller's WarnOnce, whose
 * keys decide which repeats stay silent.
 */
#include "engine/anim/SendAnimationEvent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

namespace engine {

int SendAnimationEvent(GameObject& object, const AnimationClip& clip, const AnimationEvent& event,
                       detail::WarnOnce& warned) {
    int answered = 0;
    bool found = false;
    const TypeRegistry& registry = TypeRegistry::Instance();
    // By index: an operation may add components to the object while we go.
    for (size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        const TypeInfo* info = registry.Of(*c);
        const OperationInfo* op = info ? info->FindOperation(event.function) : nullptr;
        if (!op) continue;
        found = true;
        // The operation gets a null argument when it declares no argument type or the event
        // carries none.
        const DataValue* arg = op->argTypeName.empty() || !event.argument ? nullptr : &*event.argument;
        std::string error;
        // A refusal does not end the loop. Its key holds type and function but not the error text,
        // so a later refusal with another reason is not logged.
        if (op->call(info->fromComponent(c), arg, error)) {
            ++answered;
        } else if (warned.First("call:" + info->name + "." + event.function)) {
            object.world().log().Warning("Animation event '" + event.function + "' of clip '" + clip.name + "' on '" +
                                         object.name() + "': " + info->name + " refused it: " + error);
        }
    }
    // When every match refused, the result is 0 but `found` is true, so this warning is not added.
    if (!found && warned.First("none:" + event.function))
        object.world().log().Warning("Animation event '" + event.function + "' of clip '" + clip.name +
                                     "': no component on '" + object.name() + "' has an operation of that name");
    return answered;
}

} // namespace engine
