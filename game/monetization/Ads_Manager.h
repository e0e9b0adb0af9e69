#pragma once
// The process-wide ad manager: the requests gameplay and the menus make for full-screen ads.
// The networks behind it come with the monetization work; for now a request is only traced.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

namespace zorvik {

class Ads_Manager : public engine::Component {
public:
    static inline engine::Ref<Ads_Manager> Instance;

    // An interstitial, primary network first.
    void ShowInterstitial();
    // An interstitial, second network first.
    void ShowAdmobInterstitial();
    // A rewarded video.
    void ShowRewardedVideo();

    static void Reflect(engine::TypeBuilder<Ads_Manager>& t);

protected:
    void Awake() override { Instance = this; }
};

} // namespace zorvik
