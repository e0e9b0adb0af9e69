#pragma once
// An event that interface controls and components raise: bindings from scene files call a
// reflected operation by name on a referenced component; code adds listeners at run time.
// RemoveAllListeners clears only the run-time listeners, never the file's bindings.
//
//   "onClick": [{"target": "gameManager", "operation": "Pause"},
//               {"target": "door1", "component": "DoorInteractable", "operation": "SetLocked", "argument": true}]

#include "engine/core/Reflection.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct EventBinding {
    Ref<Component> target;
    std::string operation;
    std::optional<DataValue> argument; // none: an event with a value passes its value
};

namespace detail {
// Calls a binding; logs nothing itself, returns false when the target is gone or the call failed.
bool CallBinding(const EventBinding& binding, const DataValue* eventValue, std::string& error);
bool ReadBindings(const DataValue& v, std::vector<EventBinding>& out, ReadContext& ctx, bool eventHasValue);
DataValue WriteBindings(const std::vector<EventBinding>& bindings);
void CopyBindings(std::vector<EventBinding>& dst, const std::vector<EventBinding>& src, const CopyRemap& remap);
void ReportBindingFailure(const EventBinding& binding, const std::string& error);
} // namespace detail

// An event with no value.
class Event {
public:
    int AddListener(std::function<void()> listener) {
        listeners_.push_back({nextId_, std::move(listener)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }

    void Invoke() const {
        for (const EventBinding& b : bindings) {
            std::string error;
            if (!detail::CallBinding(b, nullptr, error)) detail::ReportBindingFailure(b, error);
        }
        auto snapshot = listeners_; // a listener may add or remove listeners
        for (auto& [id, l] : snapshot) l();
    }

    std::vector<EventBinding> bindings;

private:
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
};

// An event carrying a value (a slider's value, a toggle's state, a dropdown's index).
template <class T>
class EventOf {
public:
    int AddListener(std::function<void(const T&)> listener) {
        listeners_.push_back({nextId_, std::move(listener)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(const T& value) const {
        DataValue v = FieldCodec<T>::Write(value);
        for (const EventBinding& b : bindings) {
            std::string error;
            if (!detail::CallBinding(b, &v, error)) detail::ReportBindingFailure(b, error);
        }
        auto snapshot = listeners_;
        for (auto& [id, l] : snapshot) l(value);
    }

    std::vector<EventBinding> bindings;

private:
    std::vector<std::pair<int, std::function<void(const T&)>>> listeners_;
    int nextId_ = 1;
};

template <>
struct FieldCodec<Event> {
    static std::string TypeName() { return "an array of bindings"; }
    static bool Read(const DataValue& v, Event& out, ReadContext& ctx) {
        return detail::ReadBindings(v, out.bindings, ctx, false);
    }
    static DataValue Write(const Event& in) { return detail::WriteBindings(in.bindings); }
    static void Copy(Event& dst, const Event& src, const CopyRemap& remap) {
        detail::CopyBindings(dst.bindings, src.bindings, remap);
    }
};

template <class T>
struct FieldCodec<EventOf<T>> {
    static std::string TypeName() { return "an array of bindings"; }
    static bool Read(const DataValue& v, EventOf<T>& out, ReadContext& ctx) {
        return detail::ReadBindings(v, out.bindings, ctx, true);
    }
    static DataValue Write(const EventOf<T>& in) { return detail::WriteBindings(in.bindings); }
    static void Copy(EventOf<T>& dst, const EventOf<T>& src, const CopyRemap& remap) {
        detail::CopyBindings(dst.bindings, src.bindings, remap);
    }
};

} // namespace engine
