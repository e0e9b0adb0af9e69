#pragma once
// A gun handed over as a reward: touching it may first show an ad (never waited for), then the
// player holds `gunToGive` and the reward is remembered under "GunPicked", so later visits start
// armed and no longer offer it.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsListener.h"

#include <string>
#include <vector>

namespace engine {
class Collider;
}

namespace zorvik {

class GunReward : public engine::Component, public engine::PhysicsListener {
public:
    static constexpr const char* kGunPickedKey = "GunPicked";

    // Optional: the gun switched on.
    engine::Ref<engine::GameObject> gunToGive;
    // Every gun the player could hold; all are switched off first. Empty entries are skipped.
    std::vector<engine::Ref<engine::GameObject>> allPlayerGuns;
    std::string playerTag = "Player";

    // Switches every gun off, `gunToGive` on, and tells the task chain.
    void GiveGunToPlayer();

    bool IsRewardGiven() const { return isRewardGiven; }

    void OnTriggerEnter(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<GunReward>& t);

protected:
    void Start() override;

private:
    void ShowGunAd();

    bool isRewardGiven = false;
};

} // namespace zorvik
