// The ad layer's process-wide switches: built-in defaults, reset, and lookup by field name.

#include "game/monetization/VKT_AdIDs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zorvik {
namespace {

// Two tables drive the checks. Each row pairs a field's name with a reference to the field and its
// built-in default, so one row tests both the value after Reset and the lookup by name.
TEST(VKT_AdIDsTest, HoldsTheBuiltInDefaultsAndResetRestoresThem) {
    // Change everything first, so the check also proves that Reset restores every value.
    VKT_AdIDs::values.App_open_count = 7;
    // This value is text, so neither lookup table holds it and it is compared on its own further
    // down.
    VKT_AdIDs::values.revenue_multiplier = "2.5";
    // The two writes above go through `values`, while this one and the next two use the fields'
    // bare names. Reset has to undo both kinds.
    VKT_AdIDs::isGPIntersitialShow = false;
    VKT_AdIDs::isSecondIntersitialMax = false;
    VKT_AdIDs::Ifsend_admob_duplicate_revenue = true;
    VKT_AdIDs::Reset();

    struct Number {
        const char* name;
        // A reference, not a copy, because the lookup check needs the field's own address. The
        // field must really be an int64_t: for another integer type the reference would bind to a
        // converted temporary and the address comparison would fail.
        const int64_t& value;
        int64_t expected;
    };
    const Number numbers[] = {
        {"AppOpenAfterRewardedOccurance", VKT_AdIDs::AppOpenAfterRewardedOccurance, 1},
        {"App_open_percent", VKT_AdIDs::App_open_percent, 100},
        {"App_open_percent_For_Inter", VKT_AdIDs::App_open_percent_For_Inter, 100},
        {"App_open_count", VKT_AdIDs::App_open_count, 2},
        {"App_open_count_For_InterCross", VKT_AdIDs::App_open_count_For_InterCross, 2},
        {"restartCount", VKT_AdIDs::restartCount, 1},
        {"idleAdTime", VKT_AdIDs::idleAdTime, 60},
        {"IntersitialCount", VKT_AdIDs::IntersitialCount, 5},
    };
    for (const Number& n : numbers) {
        EXPECT_EQ(n.value, n.expected) << n.name;
        // Comparing addresses says more than comparing values. App_open_percent and
        // App_open_percent_For_Inter are both 100, so a lookup that mixed them up would still
        // return the right number.
        EXPECT_EQ(VKT_AdIDs::FindNumber(n.name), &n.value) << n.name;
    }
    EXPECT_EQ(VKT_AdIDs::revenue_multiplier, "1");

    struct Switch {
        const char* name;
        // Bound by reference for the same reason as in Number: its address is compared with what
        // FindSwitch returns.
        const bool& value;
        bool expected;
    };
    // Only the two duplicate-revenue switches default to false; the other rows expect true.
    const Switch switches[] = {
        {"Ifsend_admob_duplicate_revenue", VKT_AdIDs::Ifsend_admob_duplicate_revenue, false},
        {"Ifsend_max_duplicate_revenue", VKT_AdIDs::Ifsend_max_duplicate_revenue, false},
        {"IfNeedAppOpen", VKT_AdIDs::IfNeedAppOpen, true},
        {"IfNeedAppOpenOnSplash", VKT_AdIDs::IfNeedAppOpenOnSplash, true},
        {"IfNeedAppOpenOnPause", VKT_AdIDs::IfNeedAppOpenOnPause, true},
        {"IfneedBanner", VKT_AdIDs::IfneedBanner, true},
        {"IfUseSmallBanner", VKT_AdIDs::IfUseSmallBanner, true},
        {"IfUseMRec", VKT_AdIDs::IfUseMRec, true},
        {"IfUseInetstitial", VKT_AdIDs::IfUseInetstitial, true},
        {"IfUseAppOpen", VKT_AdIDs::IfUseAppOpen, true},
        {"isFirstIntersitialShow", VKT_AdIDs::isFirstIntersitialShow, true},
        {"isSecondIntersitialShow", VKT_AdIDs::isSecondIntersitialShow, true},
        {"isThirdIntersitialShow", VKT_AdIDs::isThirdIntersitialShow, true},
        {"isFourthIntersitialShow", VKT_AdIDs::isFourthIntersitialShow, true},
        {"isFifthIntersitialShow", VKT_AdIDs::isFifthIntersitialShow, true},
        {"isSixthIntersitialShow", VKT_AdIDs::isSixthIntersitialShow, true},
        {"isSeventhIntersitialShow", VKT_AdIDs::isSeventhIntersitialShow, true},
        {"isEighthIntersitialShow", VKT_AdIDs::isEighthIntersitialShow, true},
        {"isNinthIntersitialShow", VKT_AdIDs::isNinthIntersitialShow, true},
        {"isTenthIntersitialShow", VKT_AdIDs::isTenthIntersitialShow, true},
        {"isIAPCrossIntersitialShow", VKT_AdIDs::isIAPCrossIntersitialShow, true},
        {"isExitIntersitialShow", VKT_AdIDs::isExitIntersitialShow, true},
        {"isGPIntersitialShow", VKT_AdIDs::isGPIntersitialShow, true},
        {"isSkipIntersitialShow", VKT_AdIDs::isSkipIntersitialShow, true},
        {"isGunAdShow", VKT_AdIDs::isGunAdShow, true},
        {"isMMRewardShow", VKT_AdIDs::isMMRewardShow, true},
        {"isFirstIntersitialMax", VKT_AdIDs::isFirstIntersitialMax, true},
        {"isSecondIntersitialMax", VKT_AdIDs::isSecondIntersitialMax, true},
        {"isThirdIntersitialMax", VKT_AdIDs::isThirdIntersitialMax, true},
        {"isFourthIntersitialMax", VKT_AdIDs::isFourthIntersitialMax, true},
        {"isFifthIntersitialMax", VKT_AdIDs::isFifthIntersitialMax, true},
        {"isSixthIntersitialMax", VKT_AdIDs::isSixthIntersitialMax, true},
        {"isSeventhIntersitialMax", VKT_AdIDs::isSeventhIntersitialMax, true},
        {"isEighthIntersitialMax", VKT_AdIDs::isEighthIntersitialMax, true},
        {"isNinthIntersitialMax", VKT_AdIDs::isNinthIntersitialMax, true},
        {"isTenthIntersitialMax", VKT_AdIDs::isTenthIntersitialMax, true},
        {"isIAPCrossIntersitialMax", VKT_AdIDs::isIAPCrossIntersitialMax, true},
        {"isExitIntersitialMax", VKT_AdIDs::isExitIntersitialMax, true},
        {"isSkipIntersitialMax", VKT_AdIDs::isSkipIntersitialMax, true},
        {"isGunAdReward", VKT_AdIDs::isGunAdReward, true},
        {"isMMAdReward", VKT_AdIDs::isMMAdReward, true},
    };
    for (const Switch& s : switches) {
        EXPECT_EQ(s.value, s.expected) << s.name;
        // With nearly every default true, the value check can't tell one switch from another. The
        // address check catches a name that leads to the wrong field.
        EXPECT_EQ(VKT_AdIDs::FindSwitch(s.name), &s.value) << s.name;
    }
}

// A pointer from a lookup, the bare name and the member of `values` must all reach the same
// storage, so a write through one shows in the others.
TEST(VKT_AdIDsTest, AWriteIsSeenByEveryReaderAndUnknownNamesAreNotFound) {
    // The values are static and outlive a test, so start from the defaults whatever ran before.
    VKT_AdIDs::Reset();
    *VKT_AdIDs::FindSwitch("isExitIntersitialMax") = false;
    // The default is true, so false here can only come from the write through the pointer.
    EXPECT_FALSE(VKT_AdIDs::isExitIntersitialMax);
    EXPECT_FALSE(VKT_AdIDs::values.isExitIntersitialMax);
    *VKT_AdIDs::FindNumber("App_open_count") = 3;
    // 3 differs from the default of 2, so an ignored write would show.
    EXPECT_EQ(VKT_AdIDs::App_open_count, 3);

    // Matching is exact and case-sensitive. revenue_multiplier is a real field but holds text, and
    // isGPIntersitialShow has no partner ending in Max, so both names give null.
    for (const char* unknown :
         {"", "isEleventhIntersitialShow", "isgpintersitialshow", "revenue_multiplier", "isGPIntersitialMax"})
        EXPECT_EQ(VKT_AdIDs::FindSwitch(unknown), nullptr) << unknown;
    // IfUseMRec exists, but as a switch: each lookup knows only its own kind of field. The last
    // name is idleAdTime in another spelling.
    for (const char* unknown : {"", "app_open_count", "IfUseMRec", "idle_ad_time"})
        EXPECT_EQ(VKT_AdIDs::FindNumber(unknown), nullptr) << unknown;
    // Leave the defaults behind, or later tests in this process would see the 3 and the false
    // written above.
    VKT_AdIDs::Reset();
}

} // namespace
} // namespace zorvik
