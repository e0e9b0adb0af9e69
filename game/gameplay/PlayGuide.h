#pragma once
// What a new player needs told, on the play interface: the goal in plain words (it follows what
// the player holds and which way out is still locked), what the key and the remote open once they
// are held, short toasts ("Locked: needs the key"), and three first-night hints shown at the
// moment they matter (when a chase first begins: how to hide; when something is first picked up:
// that noise draws Hexmora; when the key or the remote is first taken: where the ways out are),
// each once per profile, remembered in the settings store.
//
// It reads the play controller, the enemy and the player's scanner through their instances and
// needs no scene bindings beyond its own texts; every text is optional.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

class DoorInteractable;
class PlayerDetection;

class PlayGuide : public engine::Component {
public:
    static inline engine::Ref<PlayGuide> instance;

    // A shown hint is stored under this prefix and its id, as 1.
    static constexpr std::string_view kHintKeyPrefix = "FirstNightHint_";
    static constexpr std::string_view kHideHint = "Hide";
    static constexpr std::string_view kNoiseHint = "Noise";
    static constexpr std::string_view kExitsHint = "Exits";

    engine::Ref<engine::Text> goalText;  // "Goal: ..." at all times
    engine::Ref<engine::Text> itemsText; // what the held key and remote open; empty while none is held
    engine::Ref<engine::Text> toastText; // hidden between toasts
    engine::Ref<engine::Text> hintText;  // hidden between hints

    // The way out the goal names; the first escape door in the scene when unset.
    engine::Ref<DoorInteractable> exitDoor;
    float toastSeconds = 2.5f; // game time, so a pause holds it
    float hintSeconds = 7;
    std::string hideHint = "It is coming! Hide in a wardrobe or a chest, or crawl under a bed: press Hide (H).";
    std::string noiseHint = "Noise draws Hexmora: anything thrown or broken brings it running.";
    std::string exitsHint = "Now find the way out: the goal line at the top left says where.";
    // Shown when the scene has no escape door.
    std::string fallbackGoal = "Survive the night: keep away from Hexmora.";

    // A short message over play, replacing the one shown.
    void ShowToast(const std::string& message);
    // Shows hint `id` unless this profile has seen it; false when it had (nothing shown then).
    // A hint waits while another shows and while play is held (a panel, the catch); it counts as
    // seen once it is on the screen. How to hide is dropped unseen when the chase is over by its
    // turn, and offered again at the next chase.
    bool ShowHintOnce(const std::string& id, const std::string& message);

    // The goal as the goal line reads it, without the "Goal: " in front.
    std::string CurrentGoal() const;
    // What the held key and remote open, as the items line reads it; empty while none is held.
    std::string HeldItemsLine() const;
    // "Locked: needs the key" and the like: why `door` refuses the player now.
    static std::string LockedMessage(const DoorInteractable& door);
    // How a door reads on the interface: its `displayName`, else its object's name.
    static std::string DoorName(const DoorInteractable& door);

    const std::string& ShownToast() const { return shownToast; }
    const std::string& ShownHint() const { return shownHint; }

    static void Reflect(engine::TypeBuilder<PlayGuide>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void WatchForHints();
    void Refresh();
    void AdvanceMessages();
    std::vector<DoorInteractable*> LockedDoorsOpenedBy(bool key, bool remote) const;
    std::string OpensLine(const std::string& item, bool key, bool remote) const;
    DoorInteractable* ExitDoor() const;

    PlayerDetection* Detection();

    std::vector<engine::Ref<DoorInteractable>> doors; // the scene's doors, taken once at the start
    engine::Ref<PlayerDetection> detection;
    std::string shownToast;
    double toastEnds = 0;
    std::string shownHint;
    std::string shownHintId;
    double hintEnds = 0;
    struct Hint {
        std::string id, message;
    };
    bool PlayIsHeld() const;
    void ShowNextHint();
    std::deque<Hint> waitingHints; // a hint never cuts another short
    bool hadKey = false, hadRemote = false, hadItem = false, sawChase = false;
};

} // namespace zorvik
