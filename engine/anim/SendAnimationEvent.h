#pragma once
// Delivers a clip event: the named operation is called, through reflection, on every component of
// the animated object that has it. An event nobody answers is worth one warning per player.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/detail/WarnOnce.h"

namespace engine {

class GameObject;

// Returns how many components took the call.
int SendAnimationEvent(GameObject& object, const AnimationClip& clip, const AnimationEvent& event,
                       detail::WarnOnce& warned);

} // namespace engine
