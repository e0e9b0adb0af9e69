#pragma once
// The persistent keeper of the stored coin, diamond and gem balances: one manager that survives
// scene loads and offers add-and-read operations to any scene. The Set operations add to what is
// stored (a negative amount subtracts); every write is flushed at once.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

#include <string_view>

namespace engine {
class World;
}

namespace zorvik {

class PlayerPrefManager : public engine::Component {
public:
    static constexpr std::string_view kCoinsKey = "Coins";
    static constexpr std::string_view kDiamondsKey = "Diamonds";
    static constexpr std::string_view kGemsKey = "Gems";
    static constexpr std::string_view kObjectName = "PlayerPrefManager";

    // The single manager. A Ref, so it reads as none once its world is gone.
    static inline engine::Ref<PlayerPrefManager> _instance;

    // The registered manager of `world`, created on first use: an existing one in the loaded
    // scenes is taken, else a new persistent object "PlayerPrefManager" is made for it.
    // The world is a parameter because the engine has no global world (tests run several): a
    // static cannot reach one by itself, and every caller, being a component or holding one,
    // has its world at hand.
    static PlayerPrefManager& Instance(engine::World& world);

    void SetGameCoins(int coins);
    void SetGameDiamonds(int diamond);
    void SetGameGems(int Gems);
    // The three additions, in that order.
    void SetGameReward(int coins, int diamond, int Gems);

    int GetGameCoins();
    int GetGameDiamonds();
    int GetGameGems();

    static void Reflect(engine::TypeBuilder<PlayerPrefManager>& t);

protected:
    void Awake() override;

private:
    // The registered manager when it belongs to `world`; one of another world does not count.
    static PlayerPrefManager* RegisteredIn(const engine::World& world);
    void AddToStored(std::string_view key, int amount);
    int ReadStored(std::string_view key);
};

} // namespace zorvik
