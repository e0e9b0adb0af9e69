/*
 * Finds a setting by its name in text form and returns a pointer through which it can be read or
 * written. Two constant tables pair each name with a pointer to a member, one for switches and one
 * for numbers, and the lookups apply that member to the single shared values object. A write is
 * therefore seen at once through the holder's reference members as well.
 */
#include "game/monetization/VKT_AdIDs.h"

#include <array>
#include <utility>

namespace zorvik {

namespace {

using V = VKT_AdIDs::Values;

// Names must match the incoming keys letter for letter, including unusual spellings such as
// "IfUseInetstitial". A new bool in the values struct can't be found by name until it gets a row
// here.
constexpr auto kSwitches = std::to_array<std::pair<std::string_view, bool V::*>>({
    {"Ifsend_admob_duplicate_revenue", &V::Ifsend_admob_duplicate_revenue},
    {"Ifsend_max_duplicate_revenue", &V::Ifsend_max_duplicate_revenue},
    {"IfNeedAppOpen", &V::IfNeedAppOpen},
    {"IfNeedAppOpenOnSplash", &V::IfNeedAppOpenOnSplash},
    {"IfNeedAppOpenOnPause", &V::IfNeedAppOpenOnPause},
    {"IfneedBanner", &V::IfneedBanner},
    {"IfUseSmallBanner", &V::IfUseSmallBanner},
    {"IfUseMRec", &V::IfUseMRec},
    {"IfUseInetstitial", &V::IfUseInetstitial},
    {"IfUseAppOpen", &V::IfUseAppOpen},
    {"isFirstIntersitialShow", &V::isFirstIntersitialShow},
    {"isSecondIntersitialShow", &V::isSecondIntersitialShow},
    {"isThirdIntersitialShow", &V::isThirdIntersitialShow},
    {"isFourthIntersitialShow", &V::isFourthIntersitialShow},
    {"isFifthIntersitialShow", &V::isFifthIntersitialShow},
    {"isSixthIntersitialShow", &V::isSixthIntersitialShow},
    {"isSeventhIntersitialShow", &V::isSeventhIntersitialShow},
    {"isEighthIntersitialShow", &V::isEighthIntersitialShow},
    {"isNinthIntersitialShow", &V::isNinthIntersitialShow},
    {"isTenthIntersitialShow", &V::isTenthIntersitialShow},
    {"isIAPCrossIntersitialShow", &V::isIAPCrossIntersitialShow},
    {"isExitIntersitialShow", &V::isExitIntersitialShow},
    {"isGPIntersitialShow", &V::isGPIntersitialShow},
    {"isSkipIntersitialShow", &V::isSkipIntersitialShow},
    {"isGunAdShow", &V::isGunAdShow},
    {"isMMRewardShow", &V::isMMRewardShow},
    {"isFirstIntersitialMax", &V::isFirstIntersitialMax},
    {"isSecondIntersitialMax", &V::isSecondIntersitialMax},
    {"isThirdIntersitialMax", &V::isThirdIntersitialMax},
    {"isFourthIntersitialMax", &V::isFourthIntersitialMax},
    {"isFifthIntersitialMax", &V::isFifthIntersitialMax},
    {"isSixthIntersitialMax", &V::isSixthIntersitialMax},
    {"isSeventhIntersitialMax", &V::isSeventhIntersitialMax},
    {"isEighthIntersitialMax", &V::isEighthIntersitialMax},
    {"isNinthIntersitialMax", &V::isNinthIntersitialMax},
    {"isTenthIntersitialMax", &V::isTenthIntersitialMax},
    {"isIAPCrossIntersitialMax", &V::isIAPCrossIntersitialMax},
    {"isExitIntersitialMax", &V::isExitIntersitialMax},
    {"isSkipIntersitialMax", &V::isSkipIntersitialMax},
    {"isGunAdReward", &V::isGunAdReward},
    {"isMMAdReward", &V::isMMAdReward},
});

// Holds the 64-bit fields only. revenue_multiplier is text, so it is in neither table and both
// lookups return null for it.
constexpr auto kNumbers = std::to_array<std::pair<std::string_view, int64_t V::*>>({
    {"AppOpenAfterRewardedOccurance", &V::AppOpenAfterRewardedOccurance},
    {"App_open_percent", &V::App_open_percent},
    {"App_open_percent_For_Inter", &V::App_open_percent_For_Inter},
    {"App_open_count", &V::App_open_count},
    {"App_open_count_For_InterCross", &V::App_open_count_For_InterCross},
    {"restartCount", &V::restartCount},
    {"idleAdTime", &V::idleAdTime},
    {"IntersitialCount", &V::IntersitialCount},
});

} // namespace

// Searches the table in order. "IfUseMRec", for example, yields the address of values.IfUseMRec.
// The pointer stays valid after Reset, which assigns new contents to the same object, but what it
// points to is then the default again.
bool* VKT_AdIDs::FindSwitch(std::string_view field) {
    for (const auto& [name, member] : kSwitches)
        if (name == field) return &(values.*member);
    return nullptr;
}

// A switch name gives null here, just as a number's name does in FindSwitch, so a caller can't
// write a value of the wrong type.
int64_t* VKT_AdIDs::FindNumber(std::string_view field) {
    for (const auto& [name, member] : kNumbers)
        if (name == field) return &(values.*member);
    return nullptr;
}

} // namespace zorvik
