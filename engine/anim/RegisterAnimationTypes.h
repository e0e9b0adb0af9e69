#pragma once
// Registers the animation components (Animation, Animator) for scene files, copies and the
// scenario console. Safe to call more than once.

namespace engine {

void RegisterAnimationTypes();

} // namespace engine
