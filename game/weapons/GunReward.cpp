/*
 * Both ways of arming the player, the first touch and a later visit's Start, go through
 * GiveGunToPlayer. OnTriggerEnter writes the stored flag that Start reads, so the setting links
 * one visit to the next, while isRewardGiven guards the current one.
 */
#include "game/weapons/GunReward.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/services/SettingsStore.h"
#include "game/monetization/Ads_Manager.h"
#include "game/monetization/VKT_AdIDs.h"
#include "game/objectives/StoredValues.h"
#include "game/objectives/TaskManager.h"

namespace zorvik {

void GunReward::Reflect(engine::TypeBuilder<GunReward>& t) {
    t.Field("gunToGive", &GunReward::gunToGive)
        .Field("allPlayerGuns", &GunReward::allPlayerGuns)
        .Field("playerTag", &GunReward::playerTag)
        .Property("isRewardGiven", &GunReward::IsRewardGiven)
        .Operation("GiveGunToPlayer", &GunReward::GiveGunToPlayer);
}

void GunReward::Start() {
    if (ReadStoredInt(world().settings(), world().log(), kGunPickedKey) != 1) return;
    // Collected on an earlier visit: the player starts armed and the reward is gone.
    GiveGunToPlayer();
    isRewardGiven = true;
    gameObject().SetActive(false);
}

void GunReward::OnTriggerEnter(engine::Collider& other) {
    if (isRewardGiven || !other.CompareTag(playerTag)) return;

    ShowGunAd();
    // The gun never waits for the ad or depends on how it went.
    GiveGunToPlayer();
    engine::SettingsStore& store = world().settings();
    // Start compares the stored value with exactly 1, so this number and that test must change
    // together.
    store.SetInt(kGunPickedKey, 1);
    store.Flush();
    isRewardGiven = true;
    world().Destroy(&gameObject());
}

void GunReward::ShowGunAd() {
    Ads_Manager* ads = Ads_Manager::Instance.Get();
    if (!ads || !VKT_AdIDs::isGunAdShow) return;
    if (VKT_AdIDs::isGunAdReward) ads->ShowRewardedVideo();
    else ads->ShowInterstitial();
}

void GunReward::GiveGunToPlayer() {
    // Off first, then on: gunToGive may itself be listed in allPlayerGuns, and the reverse order
    // would switch it off again. With gunToGive unset, the listed guns still go off.
    for (const engine::Ref<engine::GameObject>& gun : allPlayerGuns)
        if (engine::GameObject* g = gun.Get()) g->SetActive(false);
    if (engine::GameObject* gun = gunToGive.Get()) gun->SetActive(true);
    if (TaskManager* tasks = TaskManager::Instance.Get()) tasks->OnGunPicked();
}

} // namespace zorvik
