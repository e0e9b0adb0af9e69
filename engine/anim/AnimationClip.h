#pragma once
// A keyframed clip: linear curves on the local position, rotation or scale of the animated object
// or of its children named by path, plus timed events. Read from JSON content (docs/animation.md);
// clips are immutable once read and shared by every player that uses them.

#include "engine/core/DataValue.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What happens past the end: once stops there, clamp keeps playing the last pose, loop starts
// over, ping-pong plays back and forth.
enum class WrapMode { Once, Loop, Clamp, PingPong };
std::string_view WrapModeName(WrapMode mode);

enum class AnimatedProperty { LocalPosition, LocalRotation, LocalScale };

// How the keys of a curve are kept and blended.
enum class CurveKind {
    Vector,   // three numbers, each linear
    Scalar,   // one axis of a position or scale; the other axes are left as they are
    Rotation, // quaternions, slerped the short way
    Euler,    // Euler degrees, each linear, so one pair of keys may turn more than 180 degrees
};

struct AnimationCurve {
    std::string path; // "" is the animated object itself, else '/'-separated child names
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    CurveKind kind = CurveKind::Vector;
    int axis = 0;                // Scalar curves: 0, 1 or 2 for x, y or z
    std::vector<float> times;    // ascending
    std::vector<Vec3> vectors;   // Vector, Euler and Scalar (in x) keys
    std::vector<Quat> rotations; // Rotation keys

    // Values at `time` (clip time, already wrapped); before the first key the first value, after
    // the last key the last value.
    Vec3 SampleVector(float time) const;
    float SampleScalar(float time) const { return SampleVector(time).x; }
    Quat SampleRotation(float time) const;
};

// An operation called by name on the animated object's components when playback passes `time`.
struct AnimationEvent {
    float time = 0;
    std::string function;
    std::optional<DataValue> argument; // given to operations that take one
};

class AnimationClip {
public:
    std::string name;
    float length = 0; // seconds; the last key's time unless the file says otherwise
    WrapMode wrapMode = WrapMode::Once;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events; // ascending by time

    bool looping() const { return wrapMode == WrapMode::Loop || wrapMode == WrapMode::PingPong; }
    // Playing time (seconds since the start, unbounded) to clip time under the wrap mode.
    float WrapTime(double playTime) const;
    // Indices of the events playback passes going from `from` to `to` (playing times, from <= to):
    // times in (from, to], or [from, to] when `includeFrom` (the first step after a start).
    // Looping clips repeat their events every cycle; ping-pong clips fire them on forward passes.
    // Appends to `out`, at most three cycles' worth, so a long hitch cannot flood the game.
    void CollectEvents(double from, double to, bool includeFrom, std::vector<uint16_t>& out) const;

    // Reads a clip from JSON text. `fallbackName` names it when the file has no "name". On bad
    // input: null, and `error` says what and where.
    static std::shared_ptr<AnimationClip> Parse(std::string_view text, std::string_view fallbackName,
                                                std::string& error);
};

} // namespace engine
