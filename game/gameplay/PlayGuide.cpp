#include "game/gameplay/PlayGuide.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/PlayerDetection.h"

namespace zorvik {

namespace {

// Shows a line when it gets words and hides it when it loses them. Only a change of words touches
// the object, so whoever hid the interface meanwhile (the catch cutscene) is not overruled.
void SetLine(engine::Text* text, const std::string& line, bool force = false) {
    if (!text || (text->text == line && !force)) return;
    text->SetText(line);
    bool shown = !line.empty();
    if (text->gameObject().activeSelf() != shown) text->gameObject().SetActive(shown);
}

// "a", "a and b", "a, b and c".
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

bool Opens(const DoorInteractable& door, bool key, bool remote) {
    return (key && door.requiresKey) || (remote && door.requiresRemote);
}

} // namespace

void PlayGuide::Reflect(engine::TypeBuilder<PlayGuide>& t) {
    t.Field("goalText", &PlayGuide::goalText)
        .Field("itemsText", &PlayGuide::itemsText)
        .Field("toastText", &PlayGuide::toastText)
        .Field("hintText", &PlayGuide::hintText)
        .Field("exitDoor", &PlayGuide::exitDoor)
        .Field("toastSeconds", &PlayGuide::toastSeconds)
        .Field("hintSeconds", &PlayGuide::hintSeconds)
        .Field("hideHint", &PlayGuide::hideHint)
        .Field("noiseHint", &PlayGuide::noiseHint)
        .Field("exitsHint", &PlayGuide::exitsHint)
        .Field("fallbackGoal", &PlayGuide::fallbackGoal)
        .Property("goal", &PlayGuide::CurrentGoal)
        .Property("shownToast", &PlayGuide::ShownToast)
        .Property("shownHint", &PlayGuide::ShownHint)
        .Operation("ShowToast", &PlayGuide::ShowToast);
}

void PlayGuide::Awake() { instance = this; }

void PlayGuide::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void PlayGuide::Start() {
    for (DoorInteractable* door : world().FindObjectsOfType<DoorInteractable>(true)) doors.emplace_back(door);
    // What the player already has when the scene starts is no news.
    if (const GameManager* manager = GameManager::instance.Get()) {
        hadKey = manager->hasKey;
        hadRemote = manager->hasRemote;
    }
    SetLine(toastText.Get(), "", true);
    SetLine(hintText.Get(), "", true);
    SetLine(itemsText.Get(), HeldItemsLine(), true);
    SetLine(goalText.Get(), "Goal: " + CurrentGoal(), true);
}

void PlayGuide::Update() {
    WatchForHints();
    AdvanceMessages();
    Refresh();
}

PlayerDetection* PlayGuide::Detection() {
    if (!detection)
        if (const GameManager* manager = GameManager::instance.Get())
            if (engine::Transform* player = manager->PlayerTransform())
                detection = player->gameObject().GetComponentInChildren<PlayerDetection>(true);
    return detection.Get();
}

void PlayGuide::WatchForHints() {
    if (const GameManager* manager = GameManager::instance.Get()) {
        bool newKey = manager->hasKey && !hadKey;
        bool newRemote = manager->hasRemote && !hadRemote;
        if (newKey) ShowToast("Got the key: " + OpensLine("it", true, false));
        if (newRemote) ShowToast("Got the remote: " + OpensLine("it", false, true));
        if (newKey || newRemote) ShowHintOnce(std::string(kExitsHint), exitsHint);
        hadKey = manager->hasKey;
        hadRemote = manager->hasRemote;
    }
    if (const Hexmora* enemy = Hexmora::instance.Get()) {
        // Each chase offers the hint, until one has shown it.
        if (enemy->isChasing && !sawChase) ShowHintOnce(std::string(kHideHint), hideHint);
        sawChase = enemy->isChasing;
    }
    if (PlayerDetection* scanner = Detection(); scanner && scanner->HeldItem() && !hadItem) {
        hadItem = true;
        ShowHintOnce(std::string(kNoiseHint), noiseHint);
    }
}

void PlayGuide::ShowToast(const std::string& message) {
    shownToast = message;
    toastEnds = world().time().time() + toastSeconds;
    SetLine(toastText.Get(), shownToast);
}

bool PlayGuide::ShowHintOnce(const std::string& id, const std::string& message) {
    const std::string key = std::string(kHintKeyPrefix) + id;
    if (world().settings().GetInt(key, 0) == 1) return false;
    if (message.empty()) return false;
    bool waiting = shownHintId == id;
    for (const Hint& hint : waitingHints) waiting = waiting || hint.id == id;
    if (!waiting) waitingHints.push_back({id, message});
    ShowNextHint();
    return true;
}

bool PlayGuide::PlayIsHeld() const {
    if (world().time().timeScale() <= 0) return true; // a panel holds play
    const Hexmora* enemy = Hexmora::instance.Get();
    return enemy && enemy->CurrentState() == Hexmora::AIState::Attack; // the catch and its cutscene
}

void PlayGuide::ShowNextHint() {
    if (!shownHint.empty() || PlayIsHeld()) return;
    const Hexmora* enemy = Hexmora::instance.Get();
    while (!waitingHints.empty()) {
        Hint hint = waitingHints.front();
        waitingHints.pop_front();
        // Advice to hide from a chase that is over would only confuse.
        if (hint.id == kHideHint && enemy && !enemy->isChasing) continue;
        engine::SettingsStore& store = world().settings();
        store.SetInt(std::string(kHintKeyPrefix) + hint.id, 1);
        if (!store.Flush()) world().log().Warning("PlayGuide: could not store that hint '" + hint.id + "' was shown.");
        shownHintId = hint.id;
        shownHint = hint.message;
        hintEnds = world().time().time() + hintSeconds;
        SetLine(hintText.Get(), shownHint);
        return;
    }
}

void PlayGuide::AdvanceMessages() {
    const double now = world().time().time();
    if (!shownToast.empty() && engine::Time::HasReached(now, toastEnds)) {
        shownToast.clear();
        SetLine(toastText.Get(), "");
    }
    if (!shownHint.empty() && engine::Time::HasReached(now, hintEnds)) {
        shownHint.clear();
        shownHintId.clear();
        SetLine(hintText.Get(), "");
    }
    ShowNextHint();
}

void PlayGuide::Refresh() {
    SetLine(goalText.Get(), "Goal: " + CurrentGoal());
    SetLine(itemsText.Get(), HeldItemsLine());
}

DoorInteractable* PlayGuide::ExitDoor() const {
    if (DoorInteractable* door = exitDoor.Get()) return door;
    for (const engine::Ref<DoorInteractable>& door : doors)
        if (door && door->isEscapeDoor) return door.Get();
    return nullptr;
}

std::string PlayGuide::CurrentGoal() const {
    const DoorInteractable* exit = ExitDoor();
    if (!exit) return fallbackGoal;
    const GameManager* manager = GameManager::instance.Get();
    bool key = manager && manager->hasKey;
    bool remote = manager && manager->hasRemote;
    const std::string name = DoorName(*exit);
    // A locked door that asks for neither opens at the first try.
    bool needsSomething = exit->isLocked && (exit->requiresKey || exit->requiresRemote);
    if (!needsSomething || Opens(*exit, key, remote)) return "Open " + name + " and get out";
    // Either one opens a door that lists both.
    if (exit->requiresKey && exit->requiresRemote) return "Find the key or the remote, then open " + name;
    return std::string("Find the ") + (exit->requiresKey ? "key" : "remote") + ", then open " + name;
}

std::vector<DoorInteractable*> PlayGuide::LockedDoorsOpenedBy(bool key, bool remote) const {
    std::vector<DoorInteractable*> out;
    for (const engine::Ref<DoorInteractable>& door : doors)
        if (door && door->isLocked && Opens(*door, key, remote)) out.push_back(door.Get());
    return out;
}

std::string PlayGuide::OpensLine(const std::string& item, bool key, bool remote) const {
    std::vector<std::string> names;
    for (const DoorInteractable* door : LockedDoorsOpenedBy(key, remote)) names.push_back(DoorName(*door));
    if (names.empty()) return item + " opens no locked door here";
    return item + " opens " + JoinNames(names);
}

std::string PlayGuide::HeldItemsLine() const {
    const GameManager* manager = GameManager::instance.Get();
    if (!manager) return {};
    std::string line;
    if (manager->hasKey) line = OpensLine("Key:", true, false);
    if (manager->hasRemote) {
        if (!line.empty()) line += "   ";
        line += OpensLine("Remote:", false, true);
    }
    return line;
}

std::string PlayGuide::LockedMessage(const DoorInteractable& door) {
    if (door.requiresKey && door.requiresRemote) return "Locked: needs the key or the remote";
    if (door.requiresKey) return "Locked: needs the key";
    if (door.requiresRemote) return "Needs the remote";
    return "Locked";
}

std::string PlayGuide::DoorName(const DoorInteractable& door) {
    if (!door.displayName.empty()) return door.displayName;
    return "the " + door.gameObject().name();
}

} // namespace zorvik
