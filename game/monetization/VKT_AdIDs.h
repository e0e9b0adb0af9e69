#pragma once
// The process-wide switches, counters and per-placement flags of the ad layer, with their
// built-in defaults. Readers look them up at the moment they decide; the remote refresh writes
// them. A plain static holder: there are no instances.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvik {

// Every value of the holder; a fresh one carries the built-in defaults.
struct VKT_AdIDsValues {
    int64_t AppOpenAfterRewardedOccurance = 1; // app-open after a rewarded video every n-th full-screen ad; 0 never
    std::string revenue_multiplier = "1";      // factor for reported ad revenue, as text
    int64_t App_open_percent = 100;
    int64_t App_open_percent_For_Inter = 100;
    int64_t App_open_count = 2;
    int64_t App_open_count_For_InterCross = 2;
    int64_t restartCount = 1;
    int64_t idleAdTime = 60;
    int64_t IntersitialCount = 5;
    bool Ifsend_admob_duplicate_revenue = false;
    bool Ifsend_max_duplicate_revenue = false;
    bool IfNeedAppOpen = true;
    bool IfNeedAppOpenOnSplash = true;
    bool IfNeedAppOpenOnPause = true;
    bool IfneedBanner = true;
    bool IfUseSmallBanner = true;
    bool IfUseMRec = true;
    bool IfUseInetstitial = true;
    bool IfUseAppOpen = true;

    // Placement Show flags (the placement shows an ad at all).
    bool isFirstIntersitialShow = true;
    bool isSecondIntersitialShow = true;
    bool isThirdIntersitialShow = true;
    bool isFourthIntersitialShow = true;
    bool isFifthIntersitialShow = true;
    bool isSixthIntersitialShow = true;
    bool isSeventhIntersitialShow = true;
    bool isEighthIntersitialShow = true;
    bool isNinthIntersitialShow = true;
    bool isTenthIntersitialShow = true;
    bool isIAPCrossIntersitialShow = true;
    bool isExitIntersitialShow = true;
    bool isGPIntersitialShow = true;
    bool isSkipIntersitialShow = true;
    bool isGunAdShow = true;
    bool isMMRewardShow = true;

    // Placement Max flags (true: the primary network serves first; false: the second one).
    bool isFirstIntersitialMax = true;
    bool isSecondIntersitialMax = true;
    bool isThirdIntersitialMax = true;
    bool isFourthIntersitialMax = true;
    bool isFifthIntersitialMax = true;
    bool isSixthIntersitialMax = true;
    bool isSeventhIntersitialMax = true;
    bool isEighthIntersitialMax = true;
    bool isNinthIntersitialMax = true;
    bool isTenthIntersitialMax = true;
    bool isIAPCrossIntersitialMax = true;
    bool isExitIntersitialMax = true;
    bool isSkipIntersitialMax = true;
    // Reward flags (true: rewarded video; false: interstitial).
    bool isGunAdReward = true;
    bool isMMAdReward = true;
};

class VKT_AdIDs {
public:
    using Values = VKT_AdIDsValues;

    VKT_AdIDs() = delete;

    // Back to the built-in defaults (the state of a launch before any remote values arrive).
    static void Reset() { values = Values{}; }

    // A switch or a 64-bit value by its field name, for the remote refresh; null when unknown.
    static bool* FindSwitch(std::string_view field);
    static int64_t* FindNumber(std::string_view field);

    static inline Values values{};

    static inline int64_t& AppOpenAfterRewardedOccurance = values.AppOpenAfterRewardedOccurance;
    static inline std::string& revenue_multiplier = values.revenue_multiplier;
    static inline int64_t& App_open_percent = values.App_open_percent;
    static inline int64_t& App_open_percent_For_Inter = values.App_open_percent_For_Inter;
    static inline int64_t& App_open_count = values.App_open_count;
    static inline int64_t& App_open_count_For_InterCross = values.App_open_count_For_InterCross;
    static inline int64_t& restartCount = values.restartCount;
    static inline int64_t& idleAdTime = values.idleAdTime;
    static inline int64_t& IntersitialCount = values.IntersitialCount;
    static inline bool& Ifsend_admob_duplicate_revenue = values.Ifsend_admob_duplicate_revenue;
    static inline bool& Ifsend_max_duplicate_revenue = values.Ifsend_max_duplicate_revenue;
    static inline bool& IfNeedAppOpen = values.IfNeedAppOpen;
    static inline bool& IfNeedAppOpenOnSplash = values.IfNeedAppOpenOnSplash;
    static inline bool& IfNeedAppOpenOnPause = values.IfNeedAppOpenOnPause;
    static inline bool& IfneedBanner = values.IfneedBanner;
    static inline bool& IfUseSmallBanner = values.IfUseSmallBanner;
    static inline bool& IfUseMRec = values.IfUseMRec;
    static inline bool& IfUseInetstitial = values.IfUseInetstitial;
    static inline bool& IfUseAppOpen = values.IfUseAppOpen;

    static inline bool& isFirstIntersitialShow = values.isFirstIntersitialShow;
    static inline bool& isSecondIntersitialShow = values.isSecondIntersitialShow;
    static inline bool& isThirdIntersitialShow = values.isThirdIntersitialShow;
    static inline bool& isFourthIntersitialShow = values.isFourthIntersitialShow;
    static inline bool& isFifthIntersitialShow = values.isFifthIntersitialShow;
    static inline bool& isSixthIntersitialShow = values.isSixthIntersitialShow;
    static inline bool& isSeventhIntersitialShow = values.isSeventhIntersitialShow;
    static inline bool& isEighthIntersitialShow = values.isEighthIntersitialShow;
    static inline bool& isNinthIntersitialShow = values.isNinthIntersitialShow;
    static inline bool& isTenthIntersitialShow = values.isTenthIntersitialShow;
    static inline bool& isIAPCrossIntersitialShow = values.isIAPCrossIntersitialShow;
    static inline bool& isExitIntersitialShow = values.isExitIntersitialShow;
    static inline bool& isGPIntersitialShow = values.isGPIntersitialShow;
    static inline bool& isSkipIntersitialShow = values.isSkipIntersitialShow;
    static inline bool& isGunAdShow = values.isGunAdShow;
    static inline bool& isMMRewardShow = values.isMMRewardShow;

    static inline bool& isFirstIntersitialMax = values.isFirstIntersitialMax;
    static inline bool& isSecondIntersitialMax = values.isSecondIntersitialMax;
    static inline bool& isThirdIntersitialMax = values.isThirdIntersitialMax;
    static inline bool& isFourthIntersitialMax = values.isFourthIntersitialMax;
    static inline bool& isFifthIntersitialMax = values.isFifthIntersitialMax;
    static inline bool& isSixthIntersitialMax = values.isSixthIntersitialMax;
    static inline bool& isSeventhIntersitialMax = values.isSeventhIntersitialMax;
    static inline bool& isEighthIntersitialMax = values.isEighthIntersitialMax;
    static inline bool& isNinthIntersitialMax = values.isNinthIntersitialMax;
    static inline bool& isTenthIntersitialMax = values.isTenthIntersitialMax;
    static inline bool& isIAPCrossIntersitialMax = values.isIAPCrossIntersitialMax;
    static inline bool& isExitIntersitialMax = values.isExitIntersitialMax;
    static inline bool& isSkipIntersitialMax = values.isSkipIntersitialMax;
    static inline bool& isGunAdReward = values.isGunAdReward;
    static inline bool& isMMAdReward = values.isMMAdReward;
};

} // namespace zorvik
