#pragma once
// The state machine an Animator runs: parameters with defaults, states (each a clip and a speed),
// the default state and transitions with conditions, exit times and durations. Read from JSON
// content (docs/animation.md); immutable once read and shared by every Animator that uses it.

#include "engine/anim/AnimationClip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
std::string_view AnimatorParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false; // bools and triggers
};

struct AnimatorCondition {
    // If: a bool is true or a trigger is set. IfNot: a bool is false.
    enum class Mode { If, IfNot, Greater, Less, Equals, NotEquals };
    int parameter = -1;
    Mode mode = Mode::If;
    float threshold = 0; // ints compare against it rounded
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions; // all must hold
    bool hasExitTime = false;
    float exitTime = 1; // normalised time of the source state
    float duration = 0; // seconds when fixedDuration, else a fraction of the source state's length
    bool fixedDuration = true;
    float offset = 0;                 // normalised time the destination starts at
    bool canTransitionToSelf = false; // any-state transitions only
};

struct AnimatorState {
    std::string name;
    std::string clipPath;                      // empty: a state that poses nothing
    std::shared_ptr<const AnimationClip> clip; // null when unset or unreadable
    float speed = 1;
    std::vector<int> transitions; // indices into the controller's transitions, in file order

    // Seconds of one pass; a state without a clip, or with a single pose, counts as one second.
    float length() const { return clip && clip->length > 0 ? clip->length : 1.0f; }
};

class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions; // checked before the current state's own
    int defaultState = 0;

    int FindState(std::string_view name) const;
    int FindParameter(std::string_view name) const;

    // Reads a controller from JSON text; states' clips are left for the caller to load. On bad
    // input: null, and `error` says what and where.
    static std::shared_ptr<AnimatorController> Parse(std::string_view text, std::string& error);
};

} // namespace engine
