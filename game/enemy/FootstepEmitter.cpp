/*
 * Adds up the ground distance the object moves from frame to frame and plays a one-shot each time
 * it fills a stride. Update measures and picks the walking or running stride by speed, and Step
 * picks clip and volume. OnEnable sets the starting position again, so distance covered while
 * disabled isn't counted.
 */
#include "game/enemy/FootstepEmitter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <cmath>

namespace zorvik {

void FootstepEmitter::Reflect(engine::TypeBuilder<FootstepEmitter>& t) {
    t.Field("source", &FootstepEmitter::source)
        .Field("stepClip", &FootstepEmitter::stepClip)
        .Field("strideLength", &FootstepEmitter::strideLength)
        .Field("runSpeed", &FootstepEmitter::runSpeed)
        .Field("runStrideLength", &FootstepEmitter::runStrideLength)
        .Field("walkVolume", &FootstepEmitter::walkVolume)
        .Field("runVolume", &FootstepEmitter::runVolume)
        .Property("stepsPlayed", &FootstepEmitter::StepsPlayed);
}

void FootstepEmitter::Start() {
    if (!source) source = GetComponent<engine::AudioSource>();
    lastPosition = transform().position();
}

void FootstepEmitter::OnEnable() {
    // Back from hiding (a respawn): it starts from where it is now, and its first step comes
    // half a stride in, so a walk is heard at once.
    lastPosition = transform().position();
    sinceStep = strideLength * 0.5f;
}

void FootstepEmitter::Update() {
    engine::Vec3 now = transform().position();
    engine::Vec3 moved = now - lastPosition;
    lastPosition = now;
    float ground = std::hypot(moved.x, moved.z);
    float dt = world().time().deltaTime();
    // Leaves sinceStep as it was, so a pause or a teleport adds nothing to the stride.
    // lastPosition has already moved on, so a jump isn't counted in the next frame either.
    if (dt <= 0 || ground <= 0 || ground > kTeleportDistance) return;

    bool running = ground / dt >= runSpeed;
    float stride = running ? runStrideLength : strideLength;
    // A stride of nothing would step every frame.
    if (!(stride > 0.05f)) stride = 0.05f;
    sinceStep += ground;
    if (sinceStep < stride) return;
    // Keeps the distance beyond the stride, so steps don't drift: at a stride of 0.8, 0.75 + 0.15
    // = 0.90 plays a step and leaves 0.10. At most one step sounds per frame.
    sinceStep = std::fmod(sinceStep, stride);
    Step(running);
}

void FootstepEmitter::Step(bool running) {
    engine::AudioSource* s = source.Get();
    if (!s) {
        // Warns once per component, not at each stride.
        if (!warnedSource) {
            warnedSource = true;
            world().log().Warning("FootstepEmitter on '" + gameObject().name() +
                                  "' has no audio source; steps are silent.");
        }
        return;
    }
    const std::string& clip = stepClip.empty() ? s->clip : stepClip;
    if (clip.empty()) return;
    s->PlayOneShot(clip, engine::Clamp01(running ? runVolume : walkVolume));
    // Counts the steps handed to the source; those without a source or clip are left out.
    ++stepsPlayed;
}

} // namespace zorvik
