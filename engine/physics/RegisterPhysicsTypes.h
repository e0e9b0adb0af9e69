#pragma once
// Registers the physics components (Rigidbody and the colliders) for scene files, copies and the
// scenario console. Safe to call more than once.

namespace engine {

void RegisterPhysicsTypes();

} // namespace engine
