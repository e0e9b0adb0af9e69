/*
 * Keeps three integer balances in the settings store and funnels all access through one manager
 * that outlives scene loads. Awake() or Instance() records that manager in the shared `_instance`,
 * and RegisteredIn() accepts it only for the world it belongs to. Each Set call reads the stored
 * value, adds to it, writes it back and flushes; each Get reads the store again, so the object
 * itself holds no balance.
 */
#include "game/objectives/PlayerPrefManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "game/objectives/StoredValues.h"

namespace zorvik {

void PlayerPrefManager::Reflect(engine::TypeBuilder<PlayerPrefManager>& t) {
    t.Operation("SetGameCoins", &PlayerPrefManager::SetGameCoins)
        .Operation("SetGameDiamonds", &PlayerPrefManager::SetGameDiamonds)
        .Operation("SetGameGems", &PlayerPrefManager::SetGameGems);
}

// A manager left over from another world yields null here, so Awake() and Instance() simply
// replace it.
PlayerPrefManager* PlayerPrefManager::RegisteredIn(const engine::World& world) {
    PlayerPrefManager* registered = _instance.Get();
    return registered && &registered->world() == &world ? registered : nullptr;
}

void PlayerPrefManager::Awake() {
    if (PlayerPrefManager* registered = RegisteredIn(world()); registered && registered != this) {
        // The one from an earlier scene stays; this copy goes with its object.
        world().Destroy(&gameObject());
        return;
    }
    _instance = this;
    world().DontDestroyOnLoad(gameObject());
}

PlayerPrefManager& PlayerPrefManager::Instance(engine::World& world) {
    if (PlayerPrefManager* registered = RegisteredIn(world)) return *registered;
    for (PlayerPrefManager* found : world.FindObjectsOfType<PlayerPrefManager>()) {
        // An object already marked for destruction, such as a duplicate rejected by Awake(), must
        // not become the registered manager just before it goes.
        if (found->gameObject().IsDestroyPending()) continue;
        _instance = found;
        world.DontDestroyOnLoad(found->gameObject());
        return *found;
    }
    engine::GameObject& object = world.CreateObject(std::string(kObjectName));
    PlayerPrefManager* created = object.AddComponent<PlayerPrefManager>();
    // Its creation step registered it and marked it to survive; said again so that holds
    // whatever order the steps ran in.
    _instance = created;
    world.DontDestroyOnLoad(object);
    return *created;
}

// A missing or non-integer value counts as 0 before the addition. The sum stops at the int limits
// but not at zero: 2147483600 plus 100 stores 2147483647, while 5 plus -8 stores -3.
void PlayerPrefManager::AddToStored(std::string_view key, int amount) {
    engine::SettingsStore& store = world().settings();
    store.SetInt(key, AddClamped(ReadStored(key), amount));
    store.Flush();
}

int PlayerPrefManager::ReadStored(std::string_view key) {
    return ReadStoredInt(world().settings(), world().log(), key);
}

void PlayerPrefManager::SetGameCoins(int coins) { AddToStored(kCoinsKey, coins); }
void PlayerPrefManager::SetGameDiamonds(int diamond) { AddToStored(kDiamondsKey, diamond); }
void PlayerPrefManager::SetGameGems(int Gems) { AddToStored(kGemsKey, Gems); }

void PlayerPrefManager::SetGameReward(int coins, int diamond, int Gems) {
    SetGameCoins(coins);
    SetGameDiamonds(diamond);
    SetGameGems(Gems);
}

int PlayerPrefManager::GetGameCoins() { return ReadStored(kCoinsKey); }
int PlayerPrefManager::GetGameDiamonds() { return ReadStored(kDiamondsKey); }
int PlayerPrefManager::GetGameGems() { return ReadStored(kGemsKey); }

} // namespace zorvik
