/*
 * Answers each ad request with one info line in the world's log; no ad is shown and the caller
 * gets no result back.
 */
#include "game/monetization/Ads_Manager.h"

#include "engine/core/World.h"

namespace zorvik {

void Ads_Manager::ShowInterstitial() { world().log().Info("Interstitial requested, primary network first"); }

void Ads_Manager::ShowAdmobInterstitial() { world().log().Info("Interstitial requested, second network first"); }

void Ads_Manager::ShowRewardedVideo() { world().log().Info("Rewarded video requested"); }

// Makes the three requests callable by name, without arguments.
void Ads_Manager::Reflect(engine::TypeBuilder<Ads_Manager>& t) {
    t.Operation("ShowInterstitial", &Ads_Manager::ShowInterstitial)
        .Operation("ShowAdmobInterstitial", &Ads_Manager::ShowAdmobInterstitial)
        .Operation("ShowRewardedVideo", &Ads_Manager::ShowRewardedVideo);
}

} // namespace zorvik
