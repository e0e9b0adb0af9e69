#include "game/gameplay/GameManager.h"

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"
#include "engine/services/SettingsStore.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/FirstPersonController.h"
#include "game/interaction/BedHideArea.h"
#include "game/interaction/PlayerDetection.h"
#include "game/monetization/Ads_Manager.h"
#include "game/monetization/VKT_AdIDs.h"

#include <charconv>
#include <cmath>

namespace zorvik {

namespace {

constexpr float kHitPanelSeconds = 0.4f;
constexpr float kLevelUpSeconds = 2.0f;

// Counts kept as floats print without decimals when whole, else in the shortest exact form.
std::string FormatCount(float value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f)
        return std::to_string(static_cast<long long>(value));
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
}

void SetText(engine::Text* text, std::string value) {
    if (text) text->SetText(std::move(value));
}

template <class T>
T* FindOnPlayer(engine::GameObject& root) {
    if (T* found = root.GetComponent<T>()) return found;
    return root.GetComponentInChildren<T>(true);
}

} // namespace

void GameManager::Awake() { instance = this; }

void GameManager::Start() {
    adTimer = 0;
    world().time().SetTimeScale(1);
    // The hit panel keeps whatever state the scene gave it.
    SetShown(AdPopupPanel.Get(), false);
    SetShown(FailPanel.Get(), false);
    SetShown(PausePanel.Get(), false);
    SetShown(CompletePanel.Get(), false);
    SetShown(BlackBlinkPanel.Get(), false);
    SetShown(OutOfDaysPanel.Get(), false);
    CachePlayerParts();
    RefreshCoins();
    UpdateKeys();
    RefreshDay();
    if (Hexmora* enemy = Hexmora::instance.Get()) enemy->ResetForDay(currentDay - 1);
}

void GameManager::Update() {
    const float dt = world().time().deltaTime();
    if (survival) {
        SurvivalTime += dt;
        RefreshSurvival();
    }
    if (PlayerCaught) {
        PlayerCaught = false;
        OnPlayerHitByHexmora();
    }
    if (dayTransitionRunning) return;

    adTimer += dt;
    // The timer is left standing: with time frozen it cannot advance, so the popup opens once.
    if (adTimer >= adInterval && AdPopupPanel && !AdPopupPanel->activeSelf()) {
        world().time().SetTimeScale(0);
        AdPopupPanel->SetActive(true);
    }
}

void GameManager::OnEnable() {
    appPauseListener = world().application().AddPauseListener([this](bool paused) { OnAppPaused(paused); });
}

void GameManager::OnDisable() {
    world().application().RemovePauseListener(appPauseListener);
    appPauseListener = 0;
    // Deactivating the object ends its sequences; a transition cut short must not block the next.
    if (!gameObject().activeInHierarchy()) dayTransitionRunning = false;
}

bool GameManager::InPlay() const {
    auto shown = [](const engine::Ref<engine::GameObject>& panel) { return panel && panel->activeInHierarchy(); };
    // A panel already holds play, a day is changing, or the catch has taken the player out of play.
    if (shown(PausePanel) || shown(FailPanel) || shown(CompletePanel) || shown(AdPopupPanel)) return false;
    if (dayTransitionRunning || world().time().timeScale() == 0) return false;
    return !player || player->gameObject().activeInHierarchy();
}

void GameManager::OnAppPaused(bool paused) {
    // Coming back leaves the panel up: the player chooses when play goes on.
    if (!paused || !PausePanel || !InPlay()) return;
    world().log().Info("play paused: the game went to the background");
    Pause();
}

// ---- called by other components ----

void GameManager::PlayItemGrabSound() { PlayOn(MusicAudioSource.Get(), ItemGrab); }

void GameManager::ItemDropSound() { PlayOn(MusicAudioSource.Get(), ItemDrop); }

void GameManager::PlayerEscaped() {
    SetShown(CompletePanel.Get(), true);
    world().time().SetTimeScale(0);
}

void GameManager::Reset_Ad_Time() { adTimer = 0; }

void GameManager::UpdateKeys() { SetText(KeysCounter.Get(), "Keys: " + std::to_string(Keys)); }

void GameManager::CollectKey() {
    hasKey = true;
    ++Keys;
    UpdateKeys();
    PlayItemGrabSound();
}

void GameManager::CollectRemote() {
    hasRemote = true;
    PlayItemGrabSound();
}

void GameManager::OnPlayerHitByHexmora() {
    if (dayTransitionRunning) return;
    if (outOfDays) {
        world().log().Info("GameManager: no days left (day " + std::to_string(currentDay) + " of " +
                           std::to_string(maxDays) + "); the hit is refused.");
        return;
    }
    // An inactive controller cannot run the transition; taking the hit anyway would leave the
    // running flag up for good and refuse every later hit.
    if (!gameObject().activeInHierarchy()) {
        world().log().Warning("GameManager '" + name() + "' is inactive; the hit is refused.");
        return;
    }
    dayTransitionRunning = true;
    if (!StartSequence(DayTransition()).IsRunning()) dayTransitionRunning = false;
}

engine::Sequence GameManager::DayTransition() {
    dayTransitionRunning = true;
    SetShown(HitPanel.Get(), true);
    co_await engine::WaitSeconds(kHitPanelSeconds);
    SetShown(HitPanel.Get(), false);
    if (BlackBlinkPanel) co_await BlackBlink();

    if (currentDay + 1 > maxDays) {
        // The days have run out. The day stays the last one played: nothing counts past maxDays,
        // and the end has a panel of its own with no way to a next day.
        outOfDays = true;
        SetText(DaysSurvivedTxt.Get(),
                "Days survived: " + std::to_string(currentDay) + " of " + std::to_string(maxDays));
        if (OutOfDaysPanel) {
            SetShown(FailPanel.Get(), false);
            SetShown(OutOfDaysPanel.Get(), true);
        } else {
            SetShown(FailPanel.Get(), true);
        }
        world().time().SetTimeScale(0);
        dayTransitionRunning = false;
        co_return;
    }
    ++currentDay;
    RespawnPlayer();
    RefreshDay();
    if (Hexmora* enemy = Hexmora::instance.Get()) enemy->ResetForDay(currentDay - 1);
    co_await engine::WaitSeconds(dayRestartDelay);
    dayTransitionRunning = false;
}

engine::Sequence GameManager::BlackBlink() {
    for (int blink = 0; blink < 2; ++blink) {
        SetShown(BlackBlinkPanel.Get(), true);
        co_await engine::WaitSeconds(blackBlinkDuration);
        SetShown(BlackBlinkPanel.Get(), false);
        co_await engine::WaitSeconds(blackBlinkDuration);
    }
}

void GameManager::RespawnPlayer() {
    if (!player || !playerStartPoint) return;
    engine::GameObject& root = player->gameObject();
    if (!root.activeSelf()) root.SetActive(true);
    // Only the bed's own UnhidePlayer clears its hidden state: a respawn under a bed lets the
    // player out first, so the cat comes back whole (its height, its body and its controls).
    if (BedHideArea* bed = BedHideArea::CurrentActiveArea(); bed && bed->IsPlayerHidden()) bed->UnhidePlayer();
    CachePlayerParts();
    if (PlayerDetection* detection = playerDetection.Get()) detection->ResetInteractionStateForRespawn();
    if (FirstPersonController* controller = playerController.Get()) {
        controller->playerCanMove = true;
        controller->cameraCanMove = true;
    }
    if (engine::Rigidbody* body = playerRb.Get()) {
        body->velocity = {};
        body->angularVelocity = {};
    }
    // Resetting the scanner runs other code; make sure both ends still exist before moving.
    if (!player || !playerStartPoint) return;
    player->SetPositionAndRotation(playerStartPoint->position(), playerStartPoint->rotation());
    // A new day starts looking ahead, not at the floor or ceiling where the catch left the view.
    if (FirstPersonController* controller = playerController.Get()) controller->ResetLook();
}

// ---- bound to interface controls ----

void GameManager::Pause() {
    SetShown(PausePanel.Get(), true);
    SetShown(FailPanel.Get(), false);
    world().time().SetTimeScale(0);
}

void GameManager::Resume() {
    world().time().SetTimeScale(1);
    SetShown(PausePanel.Get(), false);
    SetShown(FailPanel.Get(), false);
}

void GameManager::Home() {
    // Without a menu scene the load cannot happen: hiding the panels would leave play frozen
    // with nothing on screen to press, so say so and leave the player on the panel.
    if (world().scenes().BuildIndexOf("MainMenu") < 0) {
        world().log().Error("GameManager: scene 'MainMenu' is not in the build list; staying in play.");
        return;
    }
    if (Hexmora* enemy = Hexmora::instance.Get()) enemy->BloodPanelCheck = true;
    SetShown(PausePanel.Get(), false);
    SetShown(FailPanel.Get(), false);
    // The time scale stays as it is: the menu scene sets it back.
    world().scenes().LoadScene("MainMenu");
}

void GameManager::RestartGame() {
    if (Hexmora* enemy = Hexmora::instance.Get()) enemy->BloodPanelCheck = true;
    world().time().SetTimeScale(1);
    SetShown(FailPanel.Get(), false);
    SetShown(PausePanel.Get(), false);
    SetShown(CompletePanel.Get(), false);
    world().scenes().LoadScene(world().scenes().GetActiveScene().buildIndex);
}

void GameManager::MenuPlay() { world().scenes().LoadScene("Cat Main GamePlay1"); }

void GameManager::OpenURL(const std::string& url) { world().application().OpenURL(url); }

void GameManager::FlashOn() {
    SetShown(FlashLight.Get(), true);
    SetShown(FlashOffButton.Get(), true);
    SetShown(FlashOnButton.Get(), false);
}

void GameManager::FlashOff() {
    SetShown(FlashLight.Get(), false);
    SetShown(FlashOffButton.Get(), false);
    SetShown(FlashOnButton.Get(), true);
}

void GameManager::OnContinueClicked() {
    world().time().SetTimeScale(1);
    SetShown(AdPopupPanel.Get(), false);
    RequestGameplayInterstitial();
    adTimer = 0;
}

void GameManager::ShowInter() { RequestGameplayInterstitial(); }

void GameManager::RequestGameplayInterstitial() {
    Ads_Manager* ads = Ads_Manager::Instance.Get();
    if (!ads || !VKT_AdIDs::isGPIntersitialShow) return;
    // The gameplay placement takes its network order from the second numbered placement.
    if (VKT_AdIDs::isSecondIntersitialMax) ads->ShowInterstitial();
    else ads->ShowAdmobInterstitial();
}

void GameManager::AddCoins(int coin) {
    coins += coin;
    RefreshCoins();
}

void GameManager::AddKeys(int key) {
    Keys += key;
    UpdateKeys();
}

void GameManager::EnableLevel(int lvl) {
    if (lvl < 0 || lvl >= static_cast<int>(Levels.size())) {
        world().log().Warning("GameManager: no level " + std::to_string(lvl) + " to enable (" +
                              std::to_string(Levels.size()) + " levels)");
        return;
    }
    SetShown(Levels[static_cast<size_t>(lvl)].Get(), true);
}

void GameManager::SetQuest(int quest) {
    SetText(MissionStatement.Get(), "New Quest: " + std::to_string(quest));
    TargetAchived = 0;
    TotalTargets = static_cast<float>(quest);
}

void GameManager::AddQuestTarget() {
    TargetAchived += 1;
    RefreshTargets();
    if (TargetAchived >= TotalTargets) QuestComplete();
}

void GameManager::QuestComplete() {
    SetShown(LevelUp.Get(), true);
    StartSequence(LoadNextLevelAfter(kLevelUpSeconds));
}

engine::Sequence GameManager::LoadNextLevelAfter(float seconds) {
    co_await engine::WaitSeconds(seconds);
    LoadNextLevel();
}

void GameManager::LoadNextLevel() {
    ++levelCounter;
    engine::SettingsStore& settings = world().settings();
    settings.SetInt("Level", levelCounter);
    settings.Flush();
    world().scenes().LoadScene(levelCounter);
}

void GameManager::StartCalCulateSurvival() {
    survival = true;
    SurvivalTime = 0;
}

void GameManager::SuccessSurvival() {
    survival = false;
    world().log().Info("Survival Completed!");
}

void GameManager::PlayBtnSound(const std::string& clip) { PlayOn(BtnAudioSource.Get(), clip); }

void GameManager::KelvoJumpSound() { PlayOn(MusicAudioSource.Get(), KelvoJump); }

void GameManager::FootStepsSound() { PlayOn(FootStepsAudioSource.Get(), FootSteps); }

void GameManager::ShakeCamera() { world().log().Info("Camera Shake triggered"); }

void GameManager::SelectSkin(int) {}
void GameManager::ChangeSkin() {}
void GameManager::AngryFemaleSound() {}
void GameManager::CatVocalSound() {}
void GameManager::CatPunchSound() {}
void GameManager::KelvoDieSound() {}
void GameManager::PlayGame() {}
void GameManager::HandleObjectDestruction(engine::Ref<engine::GameObject>) {}

// ---- helpers ----

void GameManager::CachePlayerParts() {
    if (!player) return;
    engine::GameObject& root = player->gameObject();
    if (!playerRb) playerRb = FindOnPlayer<engine::Rigidbody>(root);
    if (!playerDetection) playerDetection = FindOnPlayer<PlayerDetection>(root);
    if (!playerController) playerController = FindOnPlayer<FirstPersonController>(root);
}

void GameManager::RefreshCoins() { SetText(CoinsCounter.Get(), "Gems: " + std::to_string(coins)); }

void GameManager::RefreshDay() {
    // "Day 2 of 5": how many days are left matters as much as which one this is.
    SetText(LevelTxt.Get(), "Day " + std::to_string(currentDay) + " of " + std::to_string(maxDays));
}

void GameManager::RefreshTargets() {
    SetText(TargetsTxt.Get(), "Targets: " + FormatCount(TargetAchived) + "/" + FormatCount(TotalTargets));
}

void GameManager::RefreshSurvival() {
    const float whole = std::isfinite(SurvivalTime) ? std::trunc(SurvivalTime) : 0.0f;
    SetText(SurvivalTxt.Get(), "Survival Time: " + FormatCount(whole));
}

void GameManager::PlayOn(engine::AudioSource* source, const std::string& clip) {
    if (!source || clip.empty()) return;
    source->PlayOneShot(clip);
}

void GameManager::SetShown(engine::GameObject* panel, bool shown) {
    if (panel) panel->SetActive(shown);
}

// ---- reflection ----

void GameManager::Reflect(engine::TypeBuilder<GameManager>& t) {
    t.Field("coins", &GameManager::coins)
        .Field("Keys", &GameManager::Keys)
        .Field("hasKey", &GameManager::hasKey)
        .Field("hasRemote", &GameManager::hasRemote)
        .Field("maxDays", &GameManager::maxDays)
        .Field("currentDay", &GameManager::currentDay)
        .Field("blackBlinkDuration", &GameManager::blackBlinkDuration)
        .Field("dayRestartDelay", &GameManager::dayRestartDelay)
        .Field("survival", &GameManager::survival)
        .Field("SurvivalTime", &GameManager::SurvivalTime)
        .Field("TargetAchived", &GameManager::TargetAchived)
        .Field("TotalTargets", &GameManager::TotalTargets)
        .Field("levelCounter", &GameManager::levelCounter)
        .Field("adInterval", &GameManager::adInterval)
        .Field("adTimer", &GameManager::adTimer)
        .Field("dayTransitionRunning", &GameManager::dayTransitionRunning)
        .Field("player", &GameManager::player)
        .Field("playerStartPoint", &GameManager::playerStartPoint)
        .Field("CoinsCounter", &GameManager::CoinsCounter)
        .Field("KeysCounter", &GameManager::KeysCounter)
        .Field("LevelTxt", &GameManager::LevelTxt)
        .Field("MissionStatement", &GameManager::MissionStatement)
        .Field("TargetsTxt", &GameManager::TargetsTxt)
        .Field("SurvivalTxt", &GameManager::SurvivalTxt)
        .Field("FailPanel", &GameManager::FailPanel)
        .Field("OutOfDaysPanel", &GameManager::OutOfDaysPanel)
        .Field("DaysSurvivedTxt", &GameManager::DaysSurvivedTxt)
        .Property("outOfDays", &GameManager::OutOfDays)
        .Field("PausePanel", &GameManager::PausePanel)
        .Field("HitPanel", &GameManager::HitPanel)
        .Field("CompletePanel", &GameManager::CompletePanel)
        .Field("BlackBlinkPanel", &GameManager::BlackBlinkPanel)
        .Field("AdPopupPanel", &GameManager::AdPopupPanel)
        .Field("LevelUp", &GameManager::LevelUp)
        .Field("Levels", &GameManager::Levels)
        .Field("FlashLight", &GameManager::FlashLight)
        .Field("FlashOnButton", &GameManager::FlashOnButton)
        .Field("FlashOffButton", &GameManager::FlashOffButton)
        .Field("MusicAudioSource", &GameManager::MusicAudioSource)
        .Field("FootStepsAudioSource", &GameManager::FootStepsAudioSource)
        .Field("BtnAudioSource", &GameManager::BtnAudioSource)
        .Field("ItemGrab", &GameManager::ItemGrab)
        .Field("KelvoJump", &GameManager::KelvoJump)
        .Field("FootSteps", &GameManager::FootSteps)
        .Field("ItemDrop", &GameManager::ItemDrop);

    t.Operation("PlayItemGrabSound", &GameManager::PlayItemGrabSound)
        .Operation("ItemDropSound", &GameManager::ItemDropSound)
        .Operation("PlayerEscaped", &GameManager::PlayerEscaped)
        .Operation("Reset_Ad_Time", &GameManager::Reset_Ad_Time)
        .Operation("UpdateKeys", &GameManager::UpdateKeys)
        .Operation("CollectKey", &GameManager::CollectKey)
        .Operation("CollectRemote", &GameManager::CollectRemote)
        .Operation("OnPlayerHitByHexmora", &GameManager::OnPlayerHitByHexmora)
        .Operation("RespawnPlayer", &GameManager::RespawnPlayer)
        .Operation("Pause", &GameManager::Pause)
        .Operation("Resume", &GameManager::Resume)
        .Operation("Home", &GameManager::Home)
        .Operation("RestartGame", &GameManager::RestartGame)
        .Operation("MenuPlay", &GameManager::MenuPlay)
        .Operation("OpenURL", &GameManager::OpenURL)
        .Operation("FlashOn", &GameManager::FlashOn)
        .Operation("FlashOff", &GameManager::FlashOff)
        .Operation("OnContinueClicked", &GameManager::OnContinueClicked)
        .Operation("ShowInter", &GameManager::ShowInter)
        .Operation("AddCoins", &GameManager::AddCoins)
        .Operation("AddKeys", &GameManager::AddKeys)
        .Operation("EnableLevel", &GameManager::EnableLevel)
        .Operation("SetQuest", &GameManager::SetQuest)
        .Operation("AddQuestTarget", &GameManager::AddQuestTarget)
        .Operation("QuestComplete", &GameManager::QuestComplete)
        .Operation("LoadNextLevel", &GameManager::LoadNextLevel)
        .Operation("StartCalCulateSurvival", &GameManager::StartCalCulateSurvival)
        .Operation("SuccessSurvival", &GameManager::SuccessSurvival)
        .Operation("PlayBtnSound", &GameManager::PlayBtnSound)
        .Operation("KelvoJumpSound", &GameManager::KelvoJumpSound)
        .Operation("FootStepsSound", &GameManager::FootStepsSound)
        .Operation("ShakeCamera", &GameManager::ShakeCamera)
        .Operation("SelectSkin", &GameManager::SelectSkin)
        .Operation("ChangeSkin", &GameManager::ChangeSkin)
        .Operation("AngryFemaleSound", &GameManager::AngryFemaleSound)
        .Operation("CatVocalSound", &GameManager::CatVocalSound)
        .Operation("CatPunchSound", &GameManager::CatPunchSound)
        .Operation("KelvoDieSound", &GameManager::KelvoDieSound)
        .Operation("PlayGame", &GameManager::PlayGame)
        .Operation("HandleObjectDestruction", &GameManager::HandleObjectDestruction);
}

} // namespace zorvik
