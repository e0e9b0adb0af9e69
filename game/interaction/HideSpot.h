#pragma once
// A hiding spot (wardrobe, box): a trigger volume that tells the player's scanner a spot is near.
// The scanner moves the player in and out; the enemy searches at the spot's search point.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsListener.h"

namespace zorvik {

class HideSpot : public engine::Component, public engine::PhysicsListener {
public:
    // Where the player is put when hiding and when leaving; the spot itself when unset.
    engine::Ref<engine::Transform> hidePoint;
    engine::Ref<engine::Transform> exitPoint;
    // Where the enemy searches this spot; the spot itself when unset.
    engine::Ref<engine::Transform> hexmoraSearchPoint;

    engine::Vec3 GetSearchPosition() const;
    // The pose the player takes inside and on leaving (the spot's own when the point is unset).
    engine::Transform& HideTransform() const;
    engine::Transform& ExitTransform() const;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<HideSpot>& t);
};

} // namespace zorvik
