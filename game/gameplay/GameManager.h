#pragma once
// The play scene's controller: days and the day transition, survival timer, keys, remote, gems,
// quest targets, the play panels, the shared sounds, the torch, the in-play ad popup, respawn,
// and leaving or restarting the scene. Everything else in the scene reaches it through `instance`.

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tasks/Sequence.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace zorvik {

class FirstPersonController;
class PlayerDetection;

class GameManager : public engine::Component {
public:
    // The live controller of the play scene; empty when none exists.
    static inline engine::Ref<GameManager> instance;
    // Raised by anyone; the controller consumes it on its next frame.
    static inline bool PlayerCaught = false;

    // Shared play state.
    int coins = 0;
    int Keys = 0;
    bool hasKey = false;
    bool hasRemote = false;
    int maxDays = 5;
    int currentDay = 1;
    float blackBlinkDuration = 0.22f; // each half of a black blink
    float dayRestartDelay = 0.35f;    // after the respawn, before the next transition may start
    bool survival = false;
    float SurvivalTime = 0;
    float TargetAchived = 0;
    float TotalTargets = 0;
    int levelCounter = 0;  // build index of the current level scene
    float adInterval = 60; // play seconds between in-play ad popups

    // Scene references.
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::Transform> playerStartPoint;
    engine::Ref<engine::Text> CoinsCounter;
    engine::Ref<engine::Text> KeysCounter;
    engine::Ref<engine::Text> LevelTxt;
    engine::Ref<engine::Text> MissionStatement;
    engine::Ref<engine::Text> TargetsTxt;
    engine::Ref<engine::Text> SurvivalTxt;
    engine::Ref<engine::GameObject> FailPanel;
    // The end when the days run out: shown instead of FailPanel (which offers the next day) when
    // set, with the days survived written into DaysSurvivedTxt.
    engine::Ref<engine::GameObject> OutOfDaysPanel;
    engine::Ref<engine::Text> DaysSurvivedTxt;
    engine::Ref<engine::GameObject> PausePanel;
    engine::Ref<engine::GameObject> HitPanel;
    engine::Ref<engine::GameObject> CompletePanel;
    engine::Ref<engine::GameObject> BlackBlinkPanel;
    engine::Ref<engine::GameObject> AdPopupPanel;
    engine::Ref<engine::GameObject> LevelUp;
    std::vector<engine::Ref<engine::GameObject>> Levels;
    engine::Ref<engine::GameObject> FlashLight;
    engine::Ref<engine::GameObject> FlashOnButton;
    engine::Ref<engine::GameObject> FlashOffButton;
    engine::Ref<engine::AudioSource> MusicAudioSource;
    engine::Ref<engine::AudioSource> FootStepsAudioSource;
    engine::Ref<engine::AudioSource> BtnAudioSource;
    // Clips are content paths ("sounds/grab.wav"); empty means not set.
    std::string ItemGrab;
    std::string KelvoJump;
    std::string FootSteps;
    std::string ItemDrop;

    // The transform of `player` (null when not set).
    engine::Transform* PlayerTransform() const { return player.Get(); }
    // Play seconds since the last popup or reset, and whether a day transition runs.
    float AdTimer() const { return adTimer; }
    bool DayTransitionRunning() const { return dayTransitionRunning; }
    // The last day has been lost: no further day begins and hits are refused.
    bool OutOfDays() const { return outOfDays; }

    // Called by other components.
    void PlayItemGrabSound();
    void ItemDropSound();
    void PlayerEscaped();
    void Reset_Ad_Time();
    void UpdateKeys();
    void CollectKey();
    void CollectRemote();
    void OnPlayerHitByHexmora();
    void RespawnPlayer();

    // Bound to interface controls and scene events.
    void Pause();
    void Resume();
    void Home();
    void RestartGame();
    void MenuPlay();
    void OpenURL(const std::string& url);
    void FlashOn();
    void FlashOff();
    void OnContinueClicked();
    void ShowInter();
    void AddCoins(int coin);
    void AddKeys(int key);
    void EnableLevel(int lvl);
    void SetQuest(int quest);
    void AddQuestTarget();
    void QuestComplete();
    void LoadNextLevel();
    void StartCalCulateSurvival();
    void SuccessSurvival();
    void PlayBtnSound(const std::string& clip);
    void KelvoJumpSound();
    void FootStepsSound();
    void ShakeCamera();
    // Hooks the scenes may bind; they have no effect.
    void SelectSkin(int skin);
    void ChangeSkin();
    void AngryFemaleSound();
    void CatVocalSound();
    void CatPunchSound();
    void KelvoDieSound();
    void PlayGame();
    void HandleObjectDestruction(engine::Ref<engine::GameObject> obj);

    static void Reflect(engine::TypeBuilder<GameManager>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // The app went to the background (the window lost focus or was minimised): play in progress
    // stops on the pause panel, as a phone game does; the player resumes it with the panel's button.
    void OnAppPaused(bool paused);
    bool InPlay() const;
    engine::Sequence DayTransition();
    engine::Sequence BlackBlink();
    engine::Sequence LoadNextLevelAfter(float seconds);
    void CachePlayerParts();
    void RefreshCoins();
    void RefreshDay();
    void RefreshTargets();
    void RefreshSurvival();
    void RequestGameplayInterstitial();
    static void PlayOn(engine::AudioSource* source, const std::string& clip);
    static void SetShown(engine::GameObject* panel, bool shown);

    float adTimer = 0;
    bool dayTransitionRunning = false;
    bool outOfDays = false;
    int appPauseListener = 0;

    // Taken from `player` when play starts.
    engine::Ref<engine::Rigidbody> playerRb;
    engine::Ref<PlayerDetection> playerDetection;
    engine::Ref<FirstPersonController> playerController;
};

} // namespace zorvik
