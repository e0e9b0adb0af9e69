#pragma once
// The play scene's gem balance: starts from the stored "Gems", grows with every pickup, writes
// the new total back at once and shows it on the counter.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Text.h"

#include <string_view>

namespace zorvik {

class GemsManager : public engine::Component {
public:
    static constexpr std::string_view kGemsKey = "Gems";

    // The last one created; never cleared. A Ref, so a manager of a scene that is gone reads as
    // none instead of dangling: callers test it before use.
    static inline engine::Ref<GemsManager> instance;

    int gems = 0;
    engine::Ref<engine::Text> GemsCounter;
    engine::Ref<engine::AudioSource> GemsSound;

    void AddGems(int amount);
    void UpdateGemsUI();

    static void Reflect(engine::TypeBuilder<GemsManager>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    void LoadBalance();

    // A gem counted before the start step must add to the stored balance, not to 0.
    bool balanceLoaded = false;
};

} // namespace zorvik
