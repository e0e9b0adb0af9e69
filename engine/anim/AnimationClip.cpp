/*
 * Turns clip text into curves and events, and answers the questions a player asks while a clip
 * runs. Parse reads a whole clip or gives up at the first problem, so a clip it returns has keys
 * in time order, one value per key, and sorted events. During playback the caller keeps an
 * unbounded playing time. WrapTime folds it into the clip for the curve samplers, while
 * CollectEvents takes the unfolded times, because it must tell one cycle from the next.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/core/MessageText.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace engine {

// These are the spellings used in clip files: Parse compares "wrapMode" against them, so changing
// one changes the file format.
std::string_view WrapModeName(WrapMode mode) {
    switch (mode) {
    case WrapMode::Once: return "once";
    case WrapMode::Loop: return "loop";
    case WrapMode::Clamp: return "clamp";
    case WrapMode::PingPong: return "pingPong";
    }
    return "once";
}

namespace {

// Key index i and the fraction u towards key i + 1 for a time; u is 0 on and outside the ends.
size_t Segment(const std::vector<float>& times, float t, float& u) {
    u = 0;
    size_t n = times.size();
    // At or before the first key, the first key is used; at or past the last, the last one. Beyond
    // these checks t lies strictly between two keys, so i + 1 exists.
    if (n <= 1 || t <= times.front()) return 0;
    if (t >= times.back()) return n - 1;
    // upper_bound finds the first key after t, so i is the last key at or before it. With times 0,
    // 1, 1, 2 and t = 1 it gives i = 2: the later of two equal keys wins, which makes the value
    // jump there.
    size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    float span = times[i + 1] - times[i];
    u = span > 0 ? (t - times[i]) / span : 1;
    return i;
}

} // namespace

Vec3 AnimationCurve::SampleVector(float time) const {
    if (vectors.empty()) return {};
    float u = 0;
    size_t i = Segment(times, time, u);
    // Returning here also keeps i + 1 from being read when i is the last key.
    if (u <= 0) return vectors[i];
    const Vec3 a = vectors[i], b = vectors[i + 1];
    return a + (b - a) * u;
}

Quat AnimationCurve::SampleRotation(float time) const {
    // Degrees are blended before conversion: halfway from 0 to 270 is 135, where a slerp between
    // the two end rotations would pass through -45.
    if (kind == CurveKind::Euler) return Quat::Euler(SampleVector(time));
    if (rotations.empty()) return {};
    float u = 0;
    size_t i = Segment(times, time, u);
    if (u <= 0) return rotations[i];
    return Slerp(rotations[i], rotations[i + 1], u);
}

float AnimationClip::WrapTime(double playTime) const {
    if (!(length > 0)) return 0;
    const double l = length;
    switch (wrapMode) {
    case WrapMode::Once:
    case WrapMode::Clamp: return static_cast<float>(std::clamp(playTime, 0.0, l));
    case WrapMode::Loop: {
        // fmod keeps the sign of its first argument, so time before the start needs the shift:
        // -0.5 in a 2 s clip becomes 1.5. Exactly 2 becomes 0, the start of the next cycle.
        double t = std::fmod(playTime, l);
        return static_cast<float>(t < 0 ? t + l : t);
    }
    case WrapMode::PingPong: {
        // A full cycle is there and back. In a 2 s clip, playing time 3 is past the turn and maps
        // to 4 - 3 = 1.
        double t = std::fmod(playTime, 2 * l);
        if (t < 0) t += 2 * l;
        return static_cast<float>(t > l ? 2 * l - t : t);
    }
    }
    return 0;
}

void AnimationClip::CollectEvents(double from, double to, bool includeFrom, std::vector<uint16_t>& out) const {
    if (events.empty() || to < from) return;
    // Shifted by the frame-time slack, the same for every step so chained windows never overlap:
    // an event at 0.4 s fires in the step that reaches 0.4 even if float sums read 0.39999999.
    const double lo = from + Time::kDueTolerance, hi = to + Time::kDueTolerance;
    // includeFrom admits an event exactly at `from`, such as one at 0 s on the first step, which
    // the open lower bound would drop.
    auto inWindow = [&](double t) { return (t > lo || (includeFrom && t >= from)) && t <= hi; };
    if (!looping() || !(length > 0)) {
        for (size_t i = 0; i < events.size(); ++i)
            if (inWindow(events[i].time)) out.push_back(static_cast<uint16_t>(i));
        return;
    }
    // Events are placed at cycle start plus event time, which is always in the forward half of a
    // ping-pong cycle. With length 2, an event at 0.5 fires at 0.5 and 4.5, not at 3.5 on the way
    // back.
    const double period = wrapMode == WrapMode::PingPong ? 2.0 * length : length;
    // Start of the cycle that contains `from`: with period 2 and from 5.5 it is 4. The loop walks
    // on from there, so indices come out in playing order.
    double cycle = std::floor(from / period) * period;
    for (int cycles = 0; cycle <= to && cycles < 3; ++cycles, cycle += period)
        for (size_t i = 0; i < events.size(); ++i)
            if (inWindow(cycle + events[i].time)) out.push_back(static_cast<uint16_t>(i));
}

// ---- reading ------------------------------------------------------------------------------------

namespace {

std::string Kind(const DataValue& v) { return std::string(DataValue::KindName(v.GetKind())); }

// Writes `out` only on success; a missing value (null) is reported as "nothing".
bool ReadTime(const DataValue* v, float& out, std::string_view what, std::string& error) {
    if (!v || !v->IsNumber() || !std::isfinite(v->AsNumber()) || v->AsNumber() < 0) {
        error = std::string(what) + ": expected a time in seconds (a number >= 0), got " +
                (v ? Clipped(v->ToText()) : "nothing");
        return false;
    }
    out = static_cast<float>(v->AsNumber());
    return true;
}

// Fails in two ways that callers tell apart: a wrong shape leaves `error` untouched, a bad element
// fills it. Elements before the bad one have already been written to `out`.
bool ReadNumbers(const DataValue& v, float* out, size_t count, std::string& error) {
    if (!v.IsArray() || v.AsArray().size() != count) return false;
    for (size_t i = 0; i < count; ++i) {
        const DataValue& e = v.AsArray()[i];
        if (!e.IsNumber() || !std::isfinite(e.AsNumber())) {
            error = "element " + std::to_string(i) + " is " + Clipped(e.ToText()) + ", not a number";
            return false;
        }
        out[i] = static_cast<float>(e.AsNumber());
    }
    return true;
}

// A misspelled field is refused rather than ignored, and the message lists the accepted ones.
// `object` must already be known to be an object.
bool CheckKeys(const DataValue& object, std::initializer_list<std::string_view> known, std::string_view where,
               std::string& error) {
    for (const auto& [key, value] : object.AsMembers()) {
        if (std::find(known.begin(), known.end(), key) != known.end()) continue;
        std::string list;
        for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
        error = std::string(where) + ": unknown field '" + key + "' (known: " + list + ")";
        return false;
    }
    return true;
}

struct PropertyName {
    std::string_view name;
    AnimatedProperty property;
    CurveKind kind;
    int axis;
};

// Both rotation rows drive the same property and differ only in how keys are stored and blended.
// The axis matters for the Scalar rows alone.
constexpr PropertyName kProperties[] = {
    {"localPosition", AnimatedProperty::LocalPosition, CurveKind::Vector, 0},
    {"localPosition.x", AnimatedProperty::LocalPosition, CurveKind::Scalar, 0},
    {"localPosition.y", AnimatedProperty::LocalPosition, CurveKind::Scalar, 1},
    {"localPosition.z", AnimatedProperty::LocalPosition, CurveKind::Scalar, 2},
    {"localRotation", AnimatedProperty::LocalRotation, CurveKind::Rotation, 0},
    {"localEulerAngles", AnimatedProperty::LocalRotation, CurveKind::Euler, 0},
    {"localScale", AnimatedProperty::LocalScale, CurveKind::Vector, 0},
    {"localScale.x", AnimatedProperty::LocalScale, CurveKind::Scalar, 0},
    {"localScale.y", AnimatedProperty::LocalScale, CurveKind::Scalar, 1},
    {"localScale.z", AnimatedProperty::LocalScale, CurveKind::Scalar, 2},
};

// Appends one value to the array that suits curve.kind, or nothing on failure. Scalars travel in
// x, where SampleScalar reads them.
bool ReadKeyValue(const DataValue& v, AnimationCurve& curve, std::string& error) {
    std::string detail;
    switch (curve.kind) {
    case CurveKind::Scalar:
        if (v.IsNumber() && std::isfinite(v.AsNumber())) {
            curve.vectors.push_back({static_cast<float>(v.AsNumber()), 0, 0});
            return true;
        }
        error = "expected a number, got " + Clipped(v.ToText());
        return false;
    case CurveKind::Vector:
    case CurveKind::Euler: {
        Vec3 e;
        if (ReadNumbers(v, &e.x, 3, detail)) {
            curve.vectors.push_back(e);
            return true;
        }
        error = "expected [x, y, z], got " + Clipped(v.ToText()) + (detail.empty() ? "" : " (" + detail + ")");
        return false;
    }
    case CurveKind::Rotation: {
        float q[4];
        if (ReadNumbers(v, q, 3, detail)) {
            curve.rotations.push_back(Quat::Euler(q[0], q[1], q[2]));
            return true;
        }
        // Four numbers are tried only if the three-number read failed on shape. With `detail` set,
        // the value was a triple holding a bad element, and that message is kept.
        if (detail.empty() && ReadNumbers(v, q, 4, detail)) {
            Quat r{q[0], q[1], q[2], q[3]};
            // Normalizing needs a usable length; the test is on its square, so lengths below
            // 0.0001 are refused.
            if (Dot(r, r) < 1e-8f) {
                error = "a quaternion of length 0 is no rotation";
                return false;
            }
            curve.rotations.push_back(r.Normalized());
            return true;
        }
        error = "expected Euler degrees [x, y, z] or a quaternion [x, y, z, w], got " + Clipped(v.ToText()) +
                (detail.empty() ? "" : " (" + detail + ")");
        return false;
    }
    }
    return false;
}

bool ReadCurve(const DataValue& v, size_t index, AnimationCurve& curve, std::string& error) {
    std::string where = "curve " + std::to_string(index);
    if (!v.IsObject()) {
        error = where + ": expected an object, got " + Kind(v);
        return false;
    }
    if (!CheckKeys(v, {"path", "property", "keys"}, where, error)) return false;
    if (const DataValue* path = v.Find("path")) {
        if (!path->IsString()) {
            error = where + ": \"path\" must be a string of '/'-separated child names, got " + Clipped(path->ToText());
            return false;
        }
        curve.path = path->AsString();
    }
    const DataValue* property = v.Find("property");
    const PropertyName* found = nullptr;
    if (property && property->IsString())
        for (const PropertyName& p : kProperties)
            if (p.name == property->AsString()) found = &p;
    if (!found) {
        std::string list;
        for (const PropertyName& p : kProperties) list += (list.empty() ? "" : ", ") + std::string(p.name);
        error = where + ": \"property\" must be one of " + list + ", got " +
                (property ? Clipped(property->ToText()) : "nothing");
        return false;
    }
    curve.property = found->property;
    // Must be set before the keys are read, since ReadKeyValue chooses the value format by it.
    curve.kind = found->kind;
    curve.axis = found->axis;
    where += " ('" + curve.path + "' " + std::string(found->name) + ")";

    const DataValue* keys = v.Find("keys");
    // Parse takes times.back() of each curve without checking, which relies on empty key lists
    // being refused here.
    if (!keys || !keys->IsArray() || keys->AsArray().empty()) {
        error = where + ": \"keys\" must be a non-empty array of {\"time\", \"value\"}";
        return false;
    }
    for (size_t k = 0; k < keys->AsArray().size(); ++k) {
        const DataValue& key = keys->AsArray()[k];
        std::string keyWhere = where + ", key " + std::to_string(k);
        if (!key.IsObject()) {
            error = keyWhere + ": expected {\"time\", \"value\"}, got " + Kind(key);
            return false;
        }
        if (!CheckKeys(key, {"time", "value"}, keyWhere, error)) return false;
        float time = 0;
        if (!ReadTime(key.Find("time"), time, keyWhere, error)) return false;
        // Equal times are allowed and make a jump. Keys out of order are refused, because Segment
        // searches by bisection.
        if (!curve.times.empty() && time < curve.times.back()) {
            error = keyWhere + ": time " + key.Find("time")->ToText() + " comes before the previous key's";
            return false;
        }
        const DataValue* value = key.Find("value");
        std::string valueError;
        if (!value || !ReadKeyValue(*value, curve, valueError)) {
            error = keyWhere + ": " + (value ? valueError : "no \"value\"");
            return false;
        }
        // Added after its value was accepted, so times and values stay the same length.
        curve.times.push_back(time);
    }
    return true;
}

bool ReadEvent(const DataValue& v, size_t index, AnimationEvent& event, std::string& error) {
    std::string where = "event " + std::to_string(index);
    if (!v.IsObject()) {
        error = where + ": expected an object, got " + Kind(v);
        return false;
    }
    if (!CheckKeys(v, {"time", "function", "argument"}, where, error)) return false;
    if (!ReadTime(v.Find("time"), event.time, where, error)) return false;
    const DataValue* function = v.Find("function");
    if (!function || !function->IsString() || function->AsString().empty()) {
        error = where + ": \"function\" must name an operation";
        return false;
    }
    event.function = function->AsString();
    if (const DataValue* argument = v.Find("argument")) event.argument = *argument;
    return true;
}

} // namespace

// Each step returns null as soon as `error` is set, so a half-read clip never leaves this
// function.
std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, std::string_view fallbackName,
                                                    std::string& error) {
    DataParseResult parsed = ParseDataText(text);
    if (!parsed.ok()) {
        error = parsed.error;
        return nullptr;
    }
    const DataValue& root = parsed.value;
    if (!root.IsObject()) {
        error = "expected a clip object, got " + Kind(root);
        return nullptr;
    }
    if (!CheckKeys(root, {"name", "length", "wrapMode", "curves", "events"}, "clip", error)) return nullptr;

    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::string(fallbackName);
    if (const DataValue* name = root.Find("name")) {
        if (!name->IsString() || name->AsString().empty()) {
            error = "\"name\" must be a non-empty string, got " + Clipped(name->ToText());
            return nullptr;
        }
        clip->name = name->AsString();
    }
    if (const DataValue* wrap = root.Find("wrapMode")) {
        bool known = false;
        for (WrapMode m : {WrapMode::Once, WrapMode::Loop, WrapMode::Clamp, WrapMode::PingPong})
            if (wrap->IsString() && wrap->AsString() == WrapModeName(m)) {
                clip->wrapMode = m;
                known = true;
            }
        if (!known) {
            error = "\"wrapMode\" must be one of once, loop, clamp, pingPong, got " + Clipped(wrap->ToText());
            return nullptr;
        }
    }
    if (const DataValue* curves = root.Find("curves")) {
        if (!curves->IsArray()) {
            error = "\"curves\" must be an array, got " + Kind(*curves);
            return nullptr;
        }
        clip->curves.resize(curves->AsArray().size());
        for (size_t i = 0; i < clip->curves.size(); ++i)
            if (!ReadCurve(curves->AsArray()[i], i, clip->curves[i], error)) return nullptr;
    }
    if (const DataValue* events = root.Find("events")) {
        if (!events->IsArray()) {
            error = "\"events\" must be an array, got " + Kind(*events);
            return nullptr;
        }
        clip->events.resize(events->AsArray().size());
        for (size_t i = 0; i < clip->events.size(); ++i)
            if (!ReadEvent(events->AsArray()[i], i, clip->events[i], error)) return nullptr;
        // CollectEvents hands out event indices as uint16_t.
        if (clip->events.size() > 0xFFFF) {
            error = "more than 65535 events";
            return nullptr;
        }
        // Events may be listed in any order in the file; those at the same time keep their file
        // order and so fire in it.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }

    // The default length covers events as well as keys: curves ending at 1.5 s and an event at 2 s
    // give 2 s.
    float lastKey = 0;
    for (const AnimationCurve& c : clip->curves) lastKey = std::max(lastKey, c.times.back());
    for (const AnimationEvent& e : clip->events) lastKey = std::max(lastKey, e.time);
    clip->length = lastKey;
    if (const DataValue* length = root.Find("length")) {
        if (!ReadTime(length, clip->length, "\"length\"", error)) return nullptr;
        // An explicit length may cut curves short, but an event beyond it would never be reached,
        // so that is an error.
        for (const AnimationEvent& e : clip->events)
            if (e.time > clip->length) {
                error = "event '" + e.function + "' at " + std::to_string(e.time) + " s lies past the clip's length";
                return nullptr;
            }
    }
    return clip;
}

} // namespace engine
