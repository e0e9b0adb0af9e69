#pragma once
// Runs a controller's state machine on the object and its children: parameters set by game code
// drive transitions between states, each state plays its clip, and changes of state cross-fade the
// two poses. Evaluated each frame in scaled time after the late per-frame step, only while enabled
// and active. Unknown state or parameter names leave a warning and change nothing.
//
//   animator->SetBool("Attack", true);
//   animator->SetTrigger("MeleAttack");
//   animator->CrossFadeInFixedTime("Walk", 0.12f);

#include "engine/anim/AnimatorController.h"
#include "engine/anim/PoseBinding.h"
#include "engine/anim/detail/WarnOnce.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimationSystem;

class Animator : public Component {
public:
    // Content path of the controller; read at first use and again whenever it changes.
    std::string controller;
    // Playback speed of the whole machine, fades included.
    float speed = 1;
    // Kept for game code that switches it; clips never move the object by accumulated motion:
    // curves on the object itself set its local values like any other curve.
    bool applyRootMotion = false;
    // Off: disabling (or deactivating) returns the machine to its default state and parameters,
    // so the next enable starts afresh.
    bool keepStateOnDisable = false;

    // Jumps to a state at a normalised time (0 = its start); the next evaluation shows it.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    // Cross-fades from the current pose to the state over `seconds` of animator time. A fade
    // started during another fade leaves from the pose as it stands.
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = 0, float normalizedTimeOffset = 0);
    // The same with a duration given as a fraction of the current state's length.
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = 0, float normalizedTimeOffset = 0);

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const; // bools and triggers
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    // A trigger stays set until a transition that tests it is taken, or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool HasParameter(std::string_view name) const;
    bool HasState(std::string_view name) const;

    // The state playing (during a fade, the one being left); empty without a controller.
    std::string_view GetCurrentStateName() const;
    bool IsInState(std::string_view stateName) const;
    // Of the current state: 0 at its start, 1 after one pass, above 1 after that.
    float GetCurrentNormalizedTime() const;
    float GetCurrentStateLength() const;
    bool IsInTransition() const;
    std::string_view GetNextStateName() const; // empty unless fading
    // 0..1 through the running fade; 0 when none.
    float GetTransitionProgress() const;

    // The controller in use, null when none is set or it could not be read.
    const AnimatorController* runtimeController() const;
    // Resolves the clips' child paths again, after the hierarchy under the object changed.
    void Rebind();

    // One frame of the machine; the animation system calls it after the late per-frame step.
    void Evaluate(float deltaTime);

    static void Reflect(TypeBuilder<Animator>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;

    struct ParameterValue {
        float f = 0;
        int i = 0;
        bool b = false; // bools and triggers
    };

    // Reads the controller when it is new or changed; const so queries can read lazily.
    void Sync() const;
    void Load();
    void Bind();
    void ResetMachine();
    void Request();
    bool HasMachine(std::string_view call, std::string_view subject) const;
    bool CheckLayer(int layer) const;
    int StateIndex(std::string_view stateName) const;
    int ParameterIndex(std::string_view name, AnimatorParameterType type, bool triggerCountsAsBool = false) const;
    void Warn(std::string_view key, const std::string& message) const;

    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t) const;
    bool TryTransitions(const std::vector<int>& candidates);
    void Take(const AnimatorTransition& t);
    void CompleteFade();
    void SampleState(int state, double time, PoseBuffer& pose) const;
    void SendEvents(int state, double from, double to, bool includeFrom, std::vector<uint16_t>& scratch);

    // Wrappers with the one-argument shape reflected operations take.
    void PlayByName(const std::string& stateName) { Play(stateName); }
    void SetTriggerByName(const std::string& name) { SetTrigger(name); }
    void ResetTriggerByName(const std::string& name) { ResetTrigger(name); }

    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedPath_;
    bool loaded_ = false;
    std::vector<ParameterValue> parameters_;
    PoseBinding binding_;
    std::vector<int> stateMaps_; // per state: its clip's map in binding_, -1 without one
    PoseBuffer sourcePose_, destinationPose_, output_, frozen_;

    int current_ = -1;
    double currentTime_ = 0, previousCurrentTime_ = 0; // seconds of clip time
    bool currentFresh_ = false;                        // just entered: its start counts for events
    int next_ = -1;                                    // the state faded to, -1 when none
    double nextTime_ = 0, previousNextTime_ = 0;
    bool nextFresh_ = false;
    double fadeElapsed_ = 0, fadeDuration_ = 0;
    bool sourceFrozen_ = false; // fading from a held pose rather than from the current state
    // Calls take effect at once: one made during a frame shows its start in that frame's pose.
    bool requested_ = false;
    int64_t requestFrame_ = -1;

    std::vector<uint16_t> currentEvents_, nextEvents_;
    mutable detail::WarnOnce warned_;
    int systemSlot_ = -1;
};

} // namespace engine
