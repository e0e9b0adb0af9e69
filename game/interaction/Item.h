#pragma once
// A loose physics object in the house: hard landings make noise the enemy hears, the player's
// bumps push it away, and a very hard impact breaks a breakable one into its physics pieces.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tasks/Sequence.h"

#include <string>

namespace zorvik {

class Item : public engine::Component, public engine::PhysicsListener {
public:
    // Speed of a resting piece below which it freezes, and the wait before it may.
    static constexpr float kSettleSpeed = 0.1f;
    static constexpr float kSettleDelay = 3.0f;
    // A piece freezes only once it has stayed that slow this long (and over this many frames): at
    // the top of an arc it is slow for a single step and would otherwise hang in mid-air.
    static constexpr float kSettleHoldSeconds = 0.2f;
    static constexpr int kSettleHoldFrames = 3;
    // Upward share of the push direction, so a bumped object slides rather than digs in.
    static constexpr float kPushLift = 0.15f;

    engine::Ref<engine::AudioSource> breakSound;
    bool IsBreakable = true;
    float breakThreshold = 10; // impact speed (units/s) that breaks
    float throwForce = 10;
    float noiseThreshold = 2; // impact speed (units/s) that makes noise
    float soundCooldown = 0.25f;
    float playerPushForce = 4;
    float playerCollisionNoiseThreshold = 0.5f;
    std::string playerTag = "Player";
    // In the player's hand; the scanner sets it on pick, throw, put and drop.
    bool isHeld = false;

    void SetHeldState(bool value) { isHeld = value; }
    // Dynamic again and an impulse of throwForce along `direction` (none when it has no length).
    void ThrowItem(engine::Vec3 direction);
    // Scatters the object's bodies, tells the enemy and removes this component.
    void BreakItem();

    void OnCollisionEnter(const engine::Collision& collision) override;

    static void Reflect(engine::TypeBuilder<Item>& t);

protected:
    void Awake() override;

private:
    void MakeNoise(const engine::Collision& collision);
    // Waits for a piece to come to rest, then freezes it in place; `lateSpin` is an angular
    // impulse still to give it once the physics has it as dynamic.
    static engine::Sequence SettleAndFreeze(engine::Ref<engine::Rigidbody> piece, engine::Vec3 lateSpin);

    double lastSoundTime = -999;
    engine::Ref<engine::Rigidbody> rb;
    // Set by the break: the removal waits for the end of the frame, the quiet must not.
    bool broken = false;
};

} // namespace zorvik
