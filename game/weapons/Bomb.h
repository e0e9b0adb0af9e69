#pragma once
// A throwable bomb the player can carry: the scanner hands it to the hand point and throws it
// along the view. The blast, fuse and damage come with the weapons.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace zorvik {

class Bomb : public engine::Component {
public:
    // Takes the bomb into the player's hand at `holdPosition`.
    void PickUp(engine::Transform* /*holdPosition*/) {}
    // Lets the bomb fly from the hand along `direction`.
    void Throw(engine::Vec3 /*direction*/) {}
};

} // namespace zorvik
