/*
 * Connects the event bindings kept in scene data with reflected operations on live components.
 * ReadBindings resolves each target and checks its operation and static argument once, at load;
 * CallBinding looks the operation up again by name on each call, so a binding stores no pointer
 * into the type info. WriteBindings turns bindings back into data, and CopyBindings points copied
 * bindings at the remapped components. Errors go to the ReadContext while loading, and at run time
 * into a string that Event::Invoke hands to ReportBindingFailure.
 */
#include "engine/core/Event.h"

#include "engine/core/World.h"

namespace engine::detail {

namespace {
// The result may be null, so each caller here tests it before looking up an operation or a name.
const TypeInfo* InfoOf(const Component& c) { return TypeRegistry::Instance().Of(c); }
} // namespace

bool CallBinding(const EventBinding& binding, const DataValue* eventValue, std::string& error) {
    Component* target = binding.target.Get();
    if (!target) {
        error = "its target no longer exists";
        return false;
    }
    const TypeInfo* info = InfoOf(*target);
    const OperationInfo* op = info ? info->FindOperation(binding.operation) : nullptr;
    if (!op) {
        error = "no operation '" + binding.operation + "'";
        return false;
    }
    // The binding's own argument wins over the event's value: with argument true on an event that
    // carries 0.5, the operation gets true. An operation with an empty argTypeName is passed null
    // instead of the event's value, so a slider's event can also call an operation that takes
    // nothing.
    const DataValue* arg = binding.argument ? &*binding.argument : (op->argTypeName.empty() ? nullptr : eventValue);
    return op->call(info->fromComponent(target), arg, error);
}

void ReportBindingFailure(const EventBinding& binding, const std::string& error) {
    // A binding whose target died is normal after a scene change; anything else is worth a line.
    if (Component* target = binding.target.Get())
        target->world().log().Warning("Event binding '" + binding.operation + "' on '" + target->name() +
                                      "' failed: " + error);
}

// All or nothing: entries collect in `result`, and `out` is replaced only when every one of them
// passed. If the second of three is bad, the third is still checked so that its errors show in the
// same load, but `out` keeps its earlier contents and the call returns false.
bool ReadBindings(const DataValue& v, std::vector<EventBinding>& out, ReadContext& ctx, bool eventHasValue) {
    if (!v.IsArray()) {
        ctx.Error("expected an array of bindings, got " + std::string(DataValue::KindName(v.GetKind())));
        return false;
    }
    std::vector<EventBinding> result;
    bool ok = true;
    for (size_t i = 0; i < v.AsArray().size(); ++i) {
        ReadContext::Scope scope(ctx, "binding " + std::to_string(i));
        const DataValue& b = v.AsArray()[i];
        const DataValue* targetId = b.Find("target");
        const DataValue* operation = b.Find("operation");
        // Find gives nullptr on a non-object, so the look-ups above may run before this test. The
        // test must come before AsMembers below, which throws on any other kind.
        if (!b.IsObject() || !targetId || !operation || !operation->IsString()) {
            ctx.Error("a binding needs \"target\" and \"operation\"");
            ok = false;
            continue;
        }
        // An unknown key fails the load but does not skip the entry, so a misspelt key and a wrong
        // operation can both be reported at once.
        for (const auto& [key, value] : b.AsMembers()) {
            if (key != "target" && key != "operation" && key != "component" && key != "argument") {
                ctx.Error("unknown key '" + key + "'");
                ok = false;
            }
        }
        bool resolved = false;
        ResolvedTarget target = ResolveReference(*targetId, ctx, resolved);
        if (!resolved) {
            ok = false;
            continue;
        }
        const DataValue* componentName = b.Find("component");
        // A reference that resolves straight to a component is used as it is; the search below
        // runs only when it resolved to an object.
        Component* component = target.component;
        if (!component) {
            // The named component type, else the first component offering the operation.
            for (const auto& c : target.object->components()) {
                const TypeInfo* info = InfoOf(*c);
                if (!info) continue;
                // A given component name alone decides the match, and a type lacking the operation
                // is caught by the check after the loop. With no name, order counts: if the second
                // and fourth components both offer "Pause", the second is bound.
                if (componentName ? (componentName->IsString() && info->name == componentName->AsString())
                                  : info->FindOperation(operation->AsString()) != nullptr) {
                    component = c.get();
                    break;
                }
            }
        }
        const TypeInfo* info = component ? InfoOf(*component) : nullptr;
        const OperationInfo* op = info ? info->FindOperation(operation->AsString()) : nullptr;
        if (!op) {
            ctx.Error("'" + targetId->AsString() + "' has no operation '" + operation->AsString() + "'" +
                      (componentName && componentName->IsString() ? " on " + componentName->AsString() : ""));
            ok = false;
            continue;
        }
        EventBinding binding;
        binding.target.Reset(component);
        binding.operation = operation->AsString();
        if (const DataValue* arg = b.Find("argument")) binding.argument = *arg;
        // Without a static argument the value must come from the event. Event passes eventHasValue
        // as false, so the omission is an error there, while EventOf accepts it; the type of the
        // event's value is not compared here.
        if (!op->argTypeName.empty() && !binding.argument && !eventHasValue) {
            ctx.Error("operation '" + binding.operation + "' takes " + op->argTypeName + "; give an \"argument\"");
            ok = false;
            continue;
        }
        // A static argument is known now, so a bad one is a load error rather than a warning on every call.
        if (binding.argument) {
            std::string argError;
            if (op->argTypeName.empty()) {
                ctx.Error("operation '" + binding.operation + "' takes no argument");
                ok = false;
                continue;
            }
            // The argument check is optional per operation; where there is none, only the presence
            // of an argument has been verified.
            if (op->checkArgument && !op->checkArgument(*binding.argument, argError)) {
                ctx.Error("operation '" + binding.operation + "' takes " + op->argTypeName + ": " + argError);
                ok = false;
                continue;
            }
        }
        result.push_back(std::move(binding));
    }
    if (ok) out = std::move(result);
    return ok;
}

// A binding whose target is gone is still written, with a null target and no "component" key, so
// the array keeps its length and order. For a live target the component type goes beside the name,
// so that reading an object reference back picks that type and not merely the first component
// offering the operation.
DataValue WriteBindings(const std::vector<EventBinding>& bindings) {
    DataValue::Array arr;
    for (const EventBinding& b : bindings) {
        DataValue entry = DataValue::MakeObject();
        Component* target = b.target.Get();
        entry.Set("target", target ? DataValue(target->name()) : DataValue());
        if (target)
            if (const TypeInfo* info = InfoOf(*target)) entry.Set("component", DataValue(info->name));
        entry.Set("operation", DataValue(b.operation));
        if (b.argument) entry.Set("argument", *b.argument);
        arr.push_back(std::move(entry));
    }
    return DataValue(std::move(arr));
}

void CopyBindings(std::vector<EventBinding>& dst, const std::vector<EventBinding>& src, const CopyRemap& remap) {
    dst = src;
    for (EventBinding& b : dst) {
        // Only targets found in the remap move to their copies; a target outside the copied set
        // stays shared with the source. The cast below relies on the remap pairing a component
        // with a component.
        if (Component* t = b.target.Get())
            if (Object* mapped = remap.Find(t)) b.target.Reset(static_cast<Component*>(mapped));
    }
}

} // namespace engine::detail
