#pragma once
// Footsteps heard through the house: one step sound for every stride the object walks on the
// ground, played as a one-shot from its own (3D) audio source, so the player hears the enemy come
// nearer (louder), from which side, and whether it runs (longer, louder strides, closer together
// in time). Strides are measured from the object's own movement, so any mover may carry it.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

#include <string>

namespace zorvik {

class FootstepEmitter : public engine::Component {
public:
    // A move this long within one frame is a teleport (a day reset), not a walk.
    static constexpr float kTeleportDistance = 1.0f;

    // The source the steps come from; the object's own when unset. Its clip is the step sound
    // unless `stepClip` is set.
    engine::Ref<engine::AudioSource> source;
    std::string stepClip;
    float strideLength = 0.8f;    // ground distance per step when walking
    float runSpeed = 2;           // ground speed (units/s) from which the object counts as running
    float runStrideLength = 1.2f; // ground distance per step when running
    float walkVolume = 0.7f;
    float runVolume = 1;

    int StepsPlayed() const { return stepsPlayed; }

    static void Reflect(engine::TypeBuilder<FootstepEmitter>& t);

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void Step(bool running);

    engine::Vec3 lastPosition;
    float sinceStep = 0; // ground distance walked since the last step
    int stepsPlayed = 0;
    bool warnedSource = false;
};

} // namespace zorvik
