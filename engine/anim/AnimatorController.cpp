/*
 * Turns the text of an animator controller into a checked AnimatorController, or into null and one
 * message that says where the first problem lies. Parse reads parameters, then states, then
 * transitions, and needs that order: transitions and their conditions name the earlier entries and
 * are stored as positions in the vectors. The Read helpers share one convention: false means
 * `error` is filled and the caller gives up at once, while an absent optional field leaves its
 * output untouched and counts as success. Reordering or removing parameters, states or transitions
 * after parsing would break the stored positions.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/core/MessageText.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine {

// These words are part of the file format as well as of the messages: ReadParameter finds a type
// by comparing the "type" field with them, so changing one changes which files load.
std::string_view AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
    }
    // Reached only by a value that no case names; it gives every path a return.
    return "bool";
}

// Exact, case-sensitive search from the front. Parse refuses a second state of the same name, so a
// parsed controller has at most one match, and it uses -1 during loading as proof that a name is
// still free.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Refuses a misspelt field, which would otherwise pass as an absent optional one and quietly leave
// its default in force. Callers test IsObject first, because this goes straight to the members.
bool CheckKeys(const DataValue& object, std::initializer_list<std::string_view> known, const std::string& where,
               std::string& error) {
    for (const auto& [key, value] : object.AsMembers()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string list;
        // The separator is empty for the first name only, so "name" and "type" give "name, type".
        for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        error = where + ": unknown field '" + key + "' (known: " + list + ")";
        return false;
    }
    return true;
}

// A missing field fails only when required. An empty string also fails when required but is
// accepted when optional, so a state may have "clip": "" but not "name": "".
bool ReadString(const DataValue& object, std::string_view key, std::string& out, bool required,
                const std::string& where, std::string& error) {
    const DataValue* v = object.Find(key);
    if (!v) {
        if (required) error = where + ": \"" + std::string(key) + "\" is missing";
        return !required;
    }
    if (!v->IsString() || (required && v->AsString().empty())) {
        error = where + ": \"" + std::string(key) + "\" must be a string, got " + Clipped(v->ToText());
        return false;
    }
    out = v->AsString();
    return true;
}

// `out` must already hold the default, since an absent field returns true without writing to it.
// With nonNegative set, 0 passes and -0.5 is refused.
bool ReadFloat(const DataValue& object, std::string_view key, float& out, const std::string& where, std::string& error,
               bool nonNegative = false) {
    const DataValue* v = object.Find(key);
    if (!v) return true;
    // The kind is tested first so that AsNumber is read only from a number; infinities and NaN are
    // refused whatever the sign rule.
    if (!v->IsNumber() || !std::isfinite(v->AsNumber()) || (nonNegative && v->AsNumber() < 0)) {
        error = where + ": \"" + std::string(key) + "\" must be a " + (nonNegative ? "number >= 0" : "number") +
                ", got " + Clipped(v->ToText());
        return false;
    }
    out = static_cast<float>(v->AsNumber());
    return true;
}

bool ReadBool(const DataValue& object, std::string_view key, bool& out, const std::string& where, std::string& error) {
    const DataValue* v = object.Find(key);
    if (!v) return true;
    if (!v->IsBool()) {
        error = where + ": \"" + std::string(key) + "\" must be true or false, got " + Clipped(v->ToText());
        return false;
    }
    out = v->AsBool();
    return true;
}

// Reads the name before the rest so that later messages can quote it. The default goes only into
// the member that matches the type; the other default members keep their initial values.
bool ReadParameter(const DataValue& v, const std::string& where, AnimatorParameter& p, std::string& error) {
    if (!v.IsObject()) {
        error = where + ": expected an object";
        return false;
    }
    if (!CheckKeys(v, {"name", "type", "default"}, where, error)) return false;
    if (!ReadString(v, "name", p.name, true, where, error)) return false;
    std::string type;
    if (!ReadString(v, "type", type, true, where + " ('" + p.name + "')", error)) return false;
    // p.type holds a value before the loop as well, so it can't show whether a name matched; this
    // flag does.
    bool known = false;
    for (auto t : {AnimatorParameterType::Float, AnimatorParameterType::Int, AnimatorParameterType::Bool,
                   AnimatorParameterType::Trigger})
        if (type == AnimatorParameterTypeName(t)) {
            p.type = t;
            known = true;
        }
    std::string named = where + " ('" + p.name + "')";
    if (!known) {
        error = named + ": \"type\" must be float, int, bool or trigger, got '" + type + "'";
        return false;
    }
    const DataValue* def = v.Find("default");
    if (!def) return true;
    // A good default returns from inside its case, and a break means the wrong kind and leads to
    // the shared message below. For a bool 'Run' with "default": 1 that reads "parameter 0
    // ('Run'): the default 1 is not a bool".
    switch (p.type) {
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger:
        if (!def->IsBool()) break;
        p.defaultBool = def->AsBool();
        return true;
    case AnimatorParameterType::Float:
        if (!def->IsNumber() || !std::isfinite(def->AsNumber())) break;
        p.defaultFloat = static_cast<float>(def->AsNumber());
        return true;
    case AnimatorParameterType::Int:
        // A number that isn't an integer is refused here, before the cast could cut off its
        // fraction.
        if (!def->IsInteger()) break;
        p.defaultInt = static_cast<int>(def->AsNumber());
        return true;
    }
    error = named + ": the default " + Clipped(def->ToText()) + " is not a " +
            std::string(AnimatorParameterTypeName(p.type));
    return false;
}

// Turns a parameter name into its index and the comparison into a mode and threshold, so the
// parameters must all be loaded. If 'Speed' is the third parameter, {"parameter": "Speed",
// "greater": 2} becomes index 2, mode Greater, threshold 2. Bool and trigger conditions use the
// mode alone and leave the threshold as it was.
bool ReadCondition(const DataValue& v, const std::string& where, const AnimatorController& controller,
                   AnimatorCondition& c, std::string& error) {
    if (!v.IsObject()) {
        error = where + ": expected an object";
        return false;
    }
    if (!CheckKeys(v, {"parameter", "equals", "notEquals", "greater", "less"}, where, error)) return false;
    std::string name;
    if (!ReadString(v, "parameter", name, true, where, error)) return false;
    c.parameter = controller.FindParameter(name);
    if (c.parameter < 0) {
        error = where + ": no parameter '" + name + "'";
        return false;
    }
    const AnimatorParameter& p = controller.parameters[static_cast<size_t>(c.parameter)];
    std::string named = where + " on " + std::string(AnimatorParameterTypeName(p.type)) + " '" + name + "'";
    const DataValue* op = nullptr;
    std::string_view opName;
    // A condition stores a single mode and threshold, so a second comparison stops the load
    // instead of being dropped.
    for (std::string_view key : {"equals", "notEquals", "greater", "less"})
        if (const DataValue* found = v.Find(key)) {
            if (op) {
                error = named + ": give one comparison, not several";
                return false;
            }
            op = found;
            opName = key;
        }
    switch (p.type) {
    case AnimatorParameterType::Trigger:
        if (op) {
            error = named + ": a trigger condition holds while the trigger is set and takes no comparison";
            return false;
        }
        c.mode = AnimatorCondition::Mode::If;
        return true;
    case AnimatorParameterType::Bool:
        if (!op) {
            // Without a comparison a bool must be true, the same as {"equals": true}.
            c.mode = AnimatorCondition::Mode::If;
            return true;
        }
        if (opName != "equals" || !op->IsBool()) {
            error = named + ": a bool condition is {\"equals\": true or false}";
            return false;
        }
        c.mode = op->AsBool() ? AnimatorCondition::Mode::If : AnimatorCondition::Mode::IfNot;
        return true;
    case AnimatorParameterType::Float:
        // Floats get no equality test, and `op` is checked first because it is null when no
        // comparison was given.
        if (!op || (opName != "greater" && opName != "less") || !op->IsNumber()) {
            error = named + ": a float condition is {\"greater\": n} or {\"less\": n}";
            return false;
        }
        break;
    case AnimatorParameterType::Int:
        if (!op || !op->IsInteger()) {
            error = named + ": an int condition is one of equals, notEquals, greater or less with an integer";
            return false;
        }
        break;
    }
    // Only float and int conditions get here, and both cases have made sure that `op` is set. A
    // new parameter type that breaks out of the switch must do the same.
    c.threshold = static_cast<float>(op->AsNumber());
    c.mode = opName == "greater"  ? AnimatorCondition::Mode::Greater
             : opName == "less"   ? AnimatorCondition::Mode::Less
             : opName == "equals" ? AnimatorCondition::Mode::Equals
                                  : AnimatorCondition::Mode::NotEquals;
    return true;
}

// Fills `t` but doesn't add it to the controller; Parse does that once the whole entry has proved
// valid. All states must be loaded, since a transition may lead to one listed later than its
// source.
bool ReadTransition(const DataValue& v, const std::string& where, AnimatorController& controller, AnimatorTransition& t,
                    std::string& error) {
    if (!v.IsObject()) {
        error = where + ": expected an object";
        return false;
    }
    if (!CheckKeys(v,
                   {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
                    "canTransitionToSelf"},
                   where, error))
        return false;
    std::string from, to;
    if (!ReadString(v, "from", from, true, where, error) || !ReadString(v, "to", to, true, where, error)) return false;
    std::string named = where + " ('" + from + "' -> '" + to + "')";
    t.from = from == "*" ? AnimatorTransition::kAnyState : controller.FindState(from);
    // The "*" test keeps the any-state marker, which is no index into the states, out of the range
    // check.
    if (from != "*" && t.from < 0) {
        error = named + ": no state '" + from + "' (\"*\" means any state)";
        return false;
    }
    t.to = controller.FindState(to);
    if (t.to < 0) {
        error = named + ": no state '" + to + "'";
        return false;
    }
    // Giving "exitTime" switches the exit time on by itself, and an explicit "hasExitTime" read
    // next overrides that. "exitTime": 0.9 alone gives true; with "hasExitTime": false it gives
    // false, though 0.9 is still stored.
    t.hasExitTime = v.Find("exitTime") != nullptr;
    // The chain stops at the first failure, so a later field can't overwrite its message. Negative
    // exit times, durations and offsets are refused.
    if (!ReadBool(v, "hasExitTime", t.hasExitTime, named, error) ||
        !ReadFloat(v, "exitTime", t.exitTime, named, error, true) ||
        !ReadFloat(v, "duration", t.duration, named, error, true) ||
        !ReadBool(v, "fixedDuration", t.fixedDuration, named, error) ||
        !ReadFloat(v, "offset", t.offset, named, error, true) ||
        !ReadBool(v, "canTransitionToSelf", t.canTransitionToSelf, named, error))
        return false;
    if (const DataValue* conditions = v.Find("conditions")) {
        if (!conditions->IsArray()) {
            error = named + ": \"conditions\" must be an array";
            return false;
        }
        // Sized first and filled in place, so each condition keeps its position in the file and
        // messages can nest: "transition 2 ('Idle' -> 'Walk'), condition 0: no parameter 'Sped'".
        t.conditions.resize(conditions->AsArray().size());
        for (size_t i = 0; i < t.conditions.size(); ++i)
            if (!ReadCondition(conditions->AsArray()[i], named + ", condition " + std::to_string(i), controller,
                               t.conditions[i], error))
                return false;
    }
    // An empty "conditions" array counts the same as none.
    if (t.conditions.empty() && !t.hasExitTime) {
        // It would fire on every frame it is checked.
        error = named + ": a transition needs a condition or an exit time";
        return false;
    }
    return true;
}

} // namespace

// Never hands out a partly filled controller: every failure returns null with `error` set, and the
// local pointer frees what was built. On success `error` is left as the caller passed it.
std::shared_ptr<AnimatorController> AnimatorController::Parse(std::string_view text, std::string& error) {
    DataParseResult parsed = ParseDataText(text);
    if (!parsed.ok()) {
        error = parsed.error;
        return nullptr;
    }
    const DataValue& root = parsed.value;
    if (!root.IsObject()) {
        error = "expected a controller object, got " + std::string(DataValue::KindName(root.GetKind()));
        return nullptr;
    }
    if (!CheckKeys(root, {"parameters", "states", "defaultState", "transitions"}, "controller", error)) return nullptr;
    auto controller = std::make_shared<AnimatorController>();

    if (const DataValue* parameters = root.Find("parameters")) {
        if (!parameters->IsArray()) {
            error = "\"parameters\" must be an array";
            return nullptr;
        }
        for (size_t i = 0; i < parameters->AsArray().size(); ++i) {
            AnimatorParameter p;
            std::string where = "parameter " + std::to_string(i);
            if (!ReadParameter(parameters->AsArray()[i], where, p, error)) return nullptr;
            // Checked before the push, or the parameter would find itself. Names are unique across
            // types, so a float and a bool can't share one.
            if (controller->FindParameter(p.name) >= 0) {
                error = where + ": a second parameter named '" + p.name + "'";
                return nullptr;
            }
            controller->parameters.push_back(std::move(p));
        }
    }

    const DataValue* states = root.Find("states");
    // Parameters and transitions may be absent or empty, but a controller needs at least one
    // state.
    if (!states || !states->IsArray() || states->AsArray().empty()) {
        error = "\"states\" must be a non-empty array";
        return nullptr;
    }
    for (size_t i = 0; i < states->AsArray().size(); ++i) {
        const DataValue& v = states->AsArray()[i];
        std::string where = "state " + std::to_string(i);
        if (!v.IsObject()) {
            error = where + ": expected an object";
            return nullptr;
        }
        AnimatorState s;
        if (!CheckKeys(v, {"name", "clip", "speed"}, where, error) ||
            !ReadString(v, "name", s.name, true, where, error))
            return nullptr;
        where += " ('" + s.name + "')";
        // The clip is optional. Speed is read without the non-negative rule, so zero and negative
        // values are accepted.
        if (!ReadString(v, "clip", s.clipPath, false, where, error) || !ReadFloat(v, "speed", s.speed, where, error))
            return nullptr;
        if (controller->FindState(s.name) >= 0) {
            error = where + ": a second state with this name";
            return nullptr;
        }
        controller->states.push_back(std::move(s));
    }

    if (const DataValue* def = root.Find("defaultState")) {
        // A value that isn't a string becomes -1 too, so it gets the same message as an unknown
        // name. This must follow the loop above, which fills the states being searched.
        controller->defaultState = def->IsString() ? controller->FindState(def->AsString()) : -1;
        if (controller->defaultState < 0) {
            error = "\"defaultState\" " + Clipped(def->ToText()) + " is not one of the states";
            return nullptr;
        }
    }

    if (const DataValue* transitions = root.Find("transitions")) {
        if (!transitions->IsArray()) {
            error = "\"transitions\" must be an array";
            return nullptr;
        }
        for (size_t i = 0; i < transitions->AsArray().size(); ++i) {
            AnimatorTransition t;
            if (!ReadTransition(transitions->AsArray()[i], "transition " + std::to_string(i), *controller, t, error))
                return nullptr;
            // The size before the push is the position this transition will get. For Idle->Walk,
            // *->Hit, Idle->Run in that order, Idle lists 0 and 2 and the any-state list holds 1,
            // so both lists keep file order.
            int index = static_cast<int>(controller->transitions.size());
            if (t.from == AnimatorTransition::kAnyState) controller->anyStateTransitions.push_back(index);
            else controller->states[static_cast<size_t>(t.from)].transitions.push_back(index);
            // Moved last, because the lines above still read t.from.
            controller->transitions.push_back(std::move(t));
        }
    }
    return controller;
}

} // namespace engine
