#pragma once
// The volume around a rack: tells the player's scanner that the rack is near while the player
// stands in it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsListener.h"
#include "game/objectives/RackSequencePlacer.h"

namespace zorvik {

class PlayerDetection;

class RackTrigger : public engine::Component, public engine::PhysicsListener {
public:
    engine::Ref<RackSequencePlacer> rack;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<RackTrigger>& t) { t.Field("rack", &RackTrigger::rack); }

private:
    // The scanner of the player whose collider this is, or null for anything else.
    static PlayerDetection* ScannerOf(engine::Collider& other);
};

} // namespace zorvik
