/*
 * Runs a state machine over a controller shared by path and writes the resulting pose to the
 * object and its children. Public calls go through Sync, which loads the controller on first use
 * or when its path has changed, then alter the current state, a pending fade or the parameters.
 * Evaluate, once a frame, advances the times, ends a finished fade, tries transitions, blends and
 * writes the pose, and sends events last. A fade is running exactly while next_ is not -1, and the
 * source pose can be frozen only during one.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/SendAnimationEvent.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("applyRootMotion", &Animator::applyRootMotion)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable)
        .Operation("Play", &Animator::PlayByName)
        .Operation("SetTrigger", &Animator::SetTriggerByName)
        .Operation("ResetTrigger", &Animator::ResetTriggerByName)
        .Operation("Rebind", &Animator::Rebind);
}

// ---- controller ---------------------------------------------------------------------------------

void Animator::Sync() const {
    // Comparing paths means that assigning `controller` takes effect at the next call, with a
    // fresh machine. A failed load also counts as loaded, so it is not retried until the path
    // changes.
    if (loaded_ && loadedPath_ == controller) return;
    // Lazily reading the file is not a visible change of the component.
    const_cast<Animator*>(this)->Load();
}

void Animator::Load() {
    loaded_ = true;
    loadedPath_ = controller;
    controller_ = controller.empty() ? nullptr : AnimationSystem::Of(world()).LoadController(controller);
    Bind();
    ResetMachine();
}

// Gives each state the index of its clip's binding, or -1 without a clip. Children are looked up
// from this object's transform, so the result holds for the hierarchy as it is now.
void Animator::Bind() {
    binding_.Clear();
    stateMaps_.clear();
    if (controller_) {
        const std::vector<AnimatorState>& states = controller_->states;
        stateMaps_.assign(states.size(), -1);
        std::vector<std::string> missing;
        for (size_t s = 0; s < states.size(); ++s) {
            if (!states[s].clip) continue;
            // States that play the same clip share one binding, so its paths are resolved, and
            // missing children listed, once per clip.
            for (size_t earlier = 0; earlier < s && stateMaps_[s] < 0; ++earlier)
                if (states[earlier].clip == states[s].clip) stateMaps_[s] = stateMaps_[earlier];
            if (stateMaps_[s] < 0) stateMaps_[s] = binding_.Bind(*states[s].clip, transform(), missing);
        }
        for (const std::string& m : missing)
            Warn("path:" + m, "Animator on '" + name() + "': a clip of controller '" + loadedPath_ + "' animates '" +
                                  m + "', which is not a child of '" + name() + "'");
    }
    // The buffers must match the channel count of the new binding; Evaluate copies one into
    // another without checking sizes.
    for (PoseBuffer* pose : {&sourcePose_, &destinationPose_, &output_, &frozen_})
        pose->Resize(binding_.channelCount());
}

// Looks the children up again while the state, times and parameters stay as they are. Needed after
// the hierarchy has changed.
void Animator::Rebind() {
    Sync();
    Bind();
}

// Puts everything back to the controller's defaults, parameters included. Without a controller it
// leaves no parameters and no current state, which Evaluate and the queries check for.
void Animator::ResetMachine() {
    parameters_.clear();
    current_ = next_ = -1;
    currentTime_ = previousCurrentTime_ = nextTime_ = previousNextTime_ = 0;
    fadeElapsed_ = fadeDuration_ = 0;
    sourceFrozen_ = false;
    if (!controller_) return;
    // Values are kept in the controller's order, so an index from FindParameter works for both
    // lists.
    for (const AnimatorParameter& p : controller_->parameters) {
        ParameterValue v;
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        v.b = p.defaultBool;
        parameters_.push_back(v);
    }
    current_ = controller_->defaultState;
    // Fresh means no step has been evaluated since the state was entered, so events exactly at its
    // start time still count.
    currentFresh_ = true;
    Request();
}

// Remembers the frame of the call, so that Evaluate holds time still if it runs in that same
// frame. Play in frame 120 before the pass shows the start pose in 120 and moves on in 121; after
// the pass, 121 advances normally.
void Animator::Request() {
    requested_ = true;
    requestFrame_ = world().frameCount();
}

const AnimatorController* Animator::runtimeController() const {
    Sync();
    return controller_.get();
}

void Animator::Warn(std::string_view key, const std::string& message) const {
    // Keys carry a prefix such as "state:" or "param:", so a state and a parameter of the same
    // name do not silence each other.
    if (warned_.First(key)) world().log().Warning(message);
}

// Must come before any use of controller_, since it does the loading as well as the check. `call`
// and `subject` only fill in the warning.
bool Animator::HasMachine(std::string_view call, std::string_view subject) const {
    Sync();
    if (controller_) return true;
    const std::string what = " (" + std::string(call) + " '" + std::string(subject) + "')";
    if (controller.empty()) Warn("none", "Animator on '" + name() + "' has no controller" + what);
    else
        Warn("unreadable",
             "Animator on '" + name() + "': its controller '" + controller + "' could not be read" + what);
    return false;
}

bool Animator::CheckLayer(int layer) const {
    if (layer == 0 || layer == -1) return true;
    Warn("layer:" + std::to_string(layer),
         "Animator on '" + name() + "': no layer " + std::to_string(layer) + " (it has layer 0 only)");
    return false;
}

// Expects a controller, so callers go through HasMachine first.
int Animator::StateIndex(std::string_view stateName) const {
    int s = controller_->FindState(stateName);
    if (s < 0)
        Warn("state:" + std::string(stateName),
             "Animator on '" + name() + "': no state '" + std::string(stateName) + "'");
    return s;
}

// Returns -1 after a warning for a missing controller, an unknown name or the wrong type, and
// callers then do nothing or return a default. With triggerCountsAsBool a trigger passes where a
// Bool is asked for, as GetBool wants.
int Animator::ParameterIndex(std::string_view parameter, AnimatorParameterType type, bool triggerCountsAsBool) const {
    if (!HasMachine("parameter", parameter)) return -1;
    int p = controller_->FindParameter(parameter);
    if (p < 0) {
        Warn("param:" + std::string(parameter),
             "Animator on '" + name() + "': no parameter '" + std::string(parameter) + "'");
        return -1;
    }
    AnimatorParameterType actual = controller_->parameters[static_cast<size_t>(p)].type;
    if (actual == type || (triggerCountsAsBool && actual == AnimatorParameterType::Trigger)) return p;
    Warn("type:" + std::string(parameter) + ":" + std::string(AnimatorParameterTypeName(type)),
         "Animator on '" + name() + "': parameter '" + std::string(parameter) + "' is a " +
             std::string(AnimatorParameterTypeName(actual)) + ", not a " +
             std::string(AnimatorParameterTypeName(type)));
    return -1;
}

// ---- calls --------------------------------------------------------------------------------------

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!HasMachine("Play", stateName) || !CheckLayer(layer)) return;
    int s = StateIndex(stateName);
    if (s < 0) return;
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    current_ = s;
    // normalizedTime is a fraction of the state's length: 0.5 of a 4 s state starts at 2 s.
    // Setting the previous time as well keeps the jump from looking like time played.
    currentTime_ = previousCurrentTime_ = normalizedTime * controller_->states[static_cast<size_t>(s)].length();
    currentFresh_ = true;
    // A running fade is dropped, along with its frozen source.
    next_ = -1;
    fadeElapsed_ = fadeDuration_ = 0;
    sourceFrozen_ = false;
    Request();
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer, float normalizedTimeOffset) {
    if (!HasMachine("CrossFade", stateName) || !CheckLayer(layer)) return;
    int s = StateIndex(stateName);
    if (s < 0) return;
    // Without a usable duration there is nothing to blend over, and Evaluate divides by it, so
    // this becomes a plain jump.
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        Play(stateName, layer, normalizedTimeOffset);
        return;
    }
    if (!std::isfinite(normalizedTimeOffset)) normalizedTimeOffset = 0;
    if (next_ >= 0) {
        // Interrupted: leave from the blend as last shown, and count as being in the state we were
        // heading to.
        frozen_.values = output_.values;
        frozen_.touched = output_.touched;
        // While frozen, the source neither advances nor sends events; CompleteFade lifts this when
        // the fade ends.
        sourceFrozen_ = true;
        current_ = next_;
        currentTime_ = previousCurrentTime_ = nextTime_;
    }
    next_ = s;
    nextTime_ = previousNextTime_ = normalizedTimeOffset * controller_->states[static_cast<size_t>(s)].length();
    nextFresh_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = seconds;
    Request();
}

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer, float normalizedTimeOffset) {
    if (!HasMachine("CrossFade", stateName)) return;
    // The duration is a fraction of the current state's length: 0.25 of a 2 s state fades for 0.5
    // s. A length of 0 turns the call into a jump.
    CrossFadeInFixedTime(stateName, normalizedDuration * GetCurrentStateLength(), layer, normalizedTimeOffset);
}

void Animator::SetBool(std::string_view parameter, bool value) {
    if (int p = ParameterIndex(parameter, AnimatorParameterType::Bool); p >= 0)
        parameters_[static_cast<size_t>(p)].b = value;
}

bool Animator::GetBool(std::string_view parameter) const {
    int p = ParameterIndex(parameter, AnimatorParameterType::Bool, true);
    return p >= 0 && parameters_[static_cast<size_t>(p)].b;
}

void Animator::SetFloat(std::string_view parameter, float value) {
    if (int p = ParameterIndex(parameter, AnimatorParameterType::Float); p >= 0)
        parameters_[static_cast<size_t>(p)].f = value;
}

float Animator::GetFloat(std::string_view parameter) const {
    int p = ParameterIndex(parameter, AnimatorParameterType::Float);
    return p >= 0 ? parameters_[static_cast<size_t>(p)].f : 0.0f;
}

void Animator::SetInteger(std::string_view parameter, int value) {
    if (int p = ParameterIndex(parameter, AnimatorParameterType::Int); p >= 0)
        parameters_[static_cast<size_t>(p)].i = value;
}

int Animator::GetInteger(std::string_view parameter) const {
    int p = ParameterIndex(parameter, AnimatorParameterType::Int);
    return p >= 0 ? parameters_[static_cast<size_t>(p)].i : 0;
}

// Stays set until a transition conditioned on it is taken, ResetTrigger clears it or the machine
// is reset.
void Animator::SetTrigger(std::string_view parameter) {
    if (int p = ParameterIndex(parameter, AnimatorParameterType::Trigger); p >= 0)
        parameters_[static_cast<size_t>(p)].b = true;
}

void Animator::ResetTrigger(std::string_view parameter) {
    if (int p = ParameterIndex(parameter, AnimatorParameterType::Trigger); p >= 0)
        parameters_[static_cast<size_t>(p)].b = false;
}

bool Animator::HasParameter(std::string_view parameter) const {
    Sync();
    return controller_ && controller_->FindParameter(parameter) >= 0;
}

bool Animator::HasState(std::string_view stateName) const {
    Sync();
    return controller_ && controller_->FindState(stateName) >= 0;
}

// ---- queries ------------------------------------------------------------------------------------

std::string_view Animator::GetCurrentStateName() const {
    // During a fade this is still the state being left. The view points into the controller's
    // data, so it must not outlive the controller.
    Sync();
    return controller_ && current_ >= 0 ? std::string_view(controller_->states[static_cast<size_t>(current_)].name)
                                        : std::string_view();
}

bool Animator::IsInState(std::string_view stateName) const {
    std::string_view current = GetCurrentStateName();
    return !current.empty() && current == stateName;
}

float Animator::GetCurrentStateLength() const {
    Sync();
    return controller_ && current_ >= 0 ? controller_->states[static_cast<size_t>(current_)].length() : 0.0f;
}

// Not wrapped, so it counts cycles: 5 s into a 2 s loop gives 2.5.
float Animator::GetCurrentNormalizedTime() const {
    float length = GetCurrentStateLength();
    return length > 0 ? static_cast<float>(currentTime_ / length) : 0.0f;
}

bool Animator::IsInTransition() const {
    Sync();
    return next_ >= 0;
}

std::string_view Animator::GetNextStateName() const {
    Sync();
    return controller_ && next_ >= 0 ? std::string_view(controller_->states[static_cast<size_t>(next_)].name)
                                     : std::string_view();
}

float Animator::GetTransitionProgress() const {
    Sync();
    return next_ >= 0 && fadeDuration_ > 0 ? static_cast<float>(std::min(1.0, fadeElapsed_ / fadeDuration_)) : 0.0f;
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Animator::OnEnable() {
    AnimationSystem::Of(world()).Add(*this);
    // Whatever time passed while it was off does not count.
    if (loaded_) Request();
}

void Animator::OnDisable() {
    // Looks the system up without creating it, since there is nothing to remove from a new one.
    if (AnimationSystem* system = world().GetSubsystem<AnimationSystem>()) system->Remove(*this);
    // Unless told to keep its state, it starts again from the default state with default
    // parameters when re-enabled.
    if (loaded_ && !keepStateOnDisable) ResetMachine();
}

// ---- the machine --------------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    // All conditions must hold, so a transition without conditions passes.
    for (const AnimatorCondition& c : t.conditions) {
        const ParameterValue& v = parameters_[static_cast<size_t>(c.parameter)];
        const bool isFloat = controller_->parameters[static_cast<size_t>(c.parameter)].type ==
                             AnimatorParameterType::Float;
        // Int parameters are compared with the rounded threshold: 2.6 becomes 3, so Greater needs
        // at least 4.
        const int threshold = static_cast<int>(std::lround(c.threshold));
        bool holds = false;
        switch (c.mode) {
        case AnimatorCondition::Mode::If: holds = v.b; break;
        case AnimatorCondition::Mode::IfNot: holds = !v.b; break;
        case AnimatorCondition::Mode::Greater: holds = isFloat ? v.f > c.threshold : v.i > threshold; break;
        case AnimatorCondition::Mode::Less: holds = isFloat ? v.f < c.threshold : v.i < threshold; break;
        case AnimatorCondition::Mode::Equals: holds = v.i == threshold; break;
        case AnimatorCondition::Mode::NotEquals: holds = v.i != threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t) const {
    if (!t.hasExitTime) return true;
    const AnimatorState& state = controller_->states[static_cast<size_t>(current_)];
    const double length = state.length();
    // Frame times summed in floats fall a hair short of round numbers; that still counts.
    const double before = previousCurrentTime_ / length, now = (currentTime_ + Time::kDueTolerance) / length;
    const double exit = t.exitTime;
    if (state.clip && state.clip->looping() && exit < 1) {
        // A looping state reaches a fractional exit time once per cycle.
        const double cycle = std::floor(now - exit);
        return cycle >= 0 && (cycle + exit > before || (currentFresh_ && cycle + exit >= before));
    }
    // Otherwise the exit time stays reached once passed, so the conditions may come true later.
    return now >= exit;
}

// Candidates are tried in list order and the first that fits is taken, so their order is their
// priority.
bool Animator::TryTransitions(const std::vector<int>& candidates) {
    for (int index : candidates) {
        const AnimatorTransition& t = controller_->transitions[static_cast<size_t>(index)];
        // Without this, an any-state transition whose condition stays true would restart its own
        // target again and again.
        if (t.from == AnimatorTransition::kAnyState && t.to == current_ && !t.canTransitionToSelf) continue;
        if (!ExitTimeReached(t) || !ConditionsHold(t)) continue;
        Take(t);
        return true;
    }
    return false;
}

void Animator::Take(const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (controller_->parameters[static_cast<size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            parameters_[static_cast<size_t>(c.parameter)].b = false; // used up by this transition
    const AnimatorState& to = controller_->states[static_cast<size_t>(t.to)];
    // Worked out before current_ changes, because a relative duration is a fraction of the state
    // being left, while the offset below is a fraction of the target.
    const double duration = t.fixedDuration ? t.duration
                                            : t.duration * controller_->states[static_cast<size_t>(current_)].length();
    const double start = t.offset * to.length();
    // No fade: the target becomes current at once, and Evaluate samples it in this same frame.
    if (duration <= 0) {
        current_ = t.to;
        currentTime_ = previousCurrentTime_ = start;
        currentFresh_ = true;
        return;
    }
    next_ = t.to;
    nextTime_ = previousNextTime_ = start;
    nextFresh_ = true;
    fadeElapsed_ = 0;
    fadeDuration_ = duration;
}

// The previous time and the fresh flag move over too, so the step that ends the fade still
// collects the events of the state arrived in.
void Animator::CompleteFade() {
    current_ = next_;
    currentTime_ = nextTime_;
    previousCurrentTime_ = previousNextTime_;
    currentFresh_ = nextFresh_;
    next_ = -1;
    fadeElapsed_ = fadeDuration_ = 0;
    sourceFrozen_ = false;
}

void Animator::SampleState(int state, double time, PoseBuffer& pose) const {
    const AnimatorState& s = controller_->states[static_cast<size_t>(state)];
    // Time is wrapped only for sampling; the stored times keep growing, as exit times and events
    // need. A state without a clip leaves the pose untouched.
    if (s.clip) binding_.Sample(stateMaps_[static_cast<size_t>(state)], *s.clip, s.clip->WrapTime(time), pose);
}

// Only collects indices into `scratch`; Evaluate does the sending. Clearing first matters, as the
// buffers are reused between frames.
void Animator::SendEvents(int state, double from, double to, bool includeFrom, std::vector<uint16_t>& scratch) {
    scratch.clear();
    const std::shared_ptr<const AnimationClip>& clip = controller_->states[static_cast<size_t>(state)].clip;
    if (!clip || clip->events.empty()) return;
    clip->CollectEvents(from, to, includeFrom, scratch);
}

void Animator::Evaluate(float deltaTime) {
    Sync();
    if (!controller_ || current_ < 0) return;
    // A state set during this frame is shown at its start instead of already one step in.
    double step = requested_ && requestFrame_ == world().frameCount() ? 0.0 : deltaTime;
    requested_ = false;
    step *= speed;

    const std::vector<AnimatorState>& states = controller_->states;
    // Kept for the exit-time test and the event window, which both need the span this step
    // covered.
    previousCurrentTime_ = currentTime_;
    if (!sourceFrozen_) currentTime_ += step * states[static_cast<size_t>(current_)].speed;
    if (next_ >= 0) {
        previousNextTime_ = nextTime_;
        nextTime_ += step * states[static_cast<size_t>(next_)].speed;
        fadeElapsed_ += std::abs(step); // a machine played backwards still fades forwards
        // Done before transitions are tried, so the state just arrived in can be left in the same
        // frame.
        if (Time::HasReached(fadeElapsed_, fadeDuration_)) CompleteFade();
    }
    // One transition a frame at most, and none while a fade runs.
    if (next_ < 0 && !TryTransitions(controller_->anyStateTransitions))
        TryTransitions(states[static_cast<size_t>(current_)].transitions);

    const PoseBuffer* source = &frozen_;
    if (!sourceFrozen_) {
        sourcePose_.Clear();
        SampleState(current_, currentTime_, sourcePose_);
        source = &sourcePose_;
    }
    if (next_ >= 0) {
        destinationPose_.Clear();
        SampleState(next_, nextTime_, destinationPose_);
        // The weight stays below 1, since a finished fade was completed above, and is 0 for a fade
        // begun in this frame.
        binding_.Blend(*source, destinationPose_, static_cast<float>(fadeElapsed_ / fadeDuration_), output_);
    } else {
        std::copy(source->values.begin(), source->values.end(), output_.values.begin());
        std::copy(source->touched.begin(), source->touched.end(), output_.touched.begin());
    }
    binding_.Write(output_);

    // Events of the states that played this step; sent last, since a receiver may change the state.
    const int current = current_, next = next_;
    // When time ran backwards the window is reversed and CollectEvents gives nothing. A state
    // entered this frame has an empty span, but its fresh flag still lets events at its start
    // through.
    if (!sourceFrozen_) SendEvents(current, previousCurrentTime_, currentTime_, currentFresh_, currentEvents_);
    else currentEvents_.clear();
    if (next >= 0) SendEvents(next, previousNextTime_, nextTime_, nextFresh_, nextEvents_);
    else nextEvents_.clear();
    // Cleared before anything is sent: a receiver that calls Play sets the flag anew, and that
    // must last until the next frame.
    currentFresh_ = false;
    nextFresh_ = false;
    if (currentEvents_.empty() && nextEvents_.empty()) return;
    std::shared_ptr<const AnimatorController> keep = controller_; // a receiver may swap the controller
    // Uses the saved state index and the kept controller, because current_ and controller_ may
    // change with each event sent. The clip is not null, as indices are collected only from states
    // that have one.
    for (uint16_t e : currentEvents_) {
        const AnimationClip& clip = *keep->states[static_cast<size_t>(current)].clip;
        SendAnimationEvent(gameObject(), clip, clip.events[e], warned_);
    }
    if (next >= 0)
        for (uint16_t e : nextEvents_) {
            const AnimationClip& clip = *keep->states[static_cast<size_t>(next)].clip;
            SendAnimationEvent(gameObject(), clip, clip.events[e], warned_);
        }
}

} // namespace engine
