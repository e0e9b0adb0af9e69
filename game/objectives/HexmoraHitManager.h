#pragma once
// A hit-the-enemy-with-items objective: counts the hits signalled to it, shows them against the
// target ("1 / 3"), and on the hit that makes the count equal the target shows the level-up banner
// and then the success panel. Later hits keep counting but never complete again.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/tasks/Sequence.h"
#include "engine/ui/Text.h"

#include <string>

namespace zorvik {

class HexmoraHitManager : public engine::Component {
public:
    // The last one created; never cleared. A Ref, so one of a scene that is gone reads as none
    // instead of dangling: callers test it before use.
    static inline engine::Ref<HexmoraHitManager> instance;

    // Hits required.
    int hexmoraHitItem = 3;
    int currentHits = 0;
    engine::Ref<engine::Text> levelDescriptionText;
    engine::Ref<engine::Text> HitItemCounterText;
    std::string levelDescription;
    engine::Ref<engine::GameObject> successPanel;
    engine::Ref<engine::GameObject> LevelUp;
    engine::Ref<engine::AudioSource> LevelUpSound;

    // One call per item that hit the enemy.
    void RegisterHit();
    void UpdateCounterUI();
    // Read-outs for tools and tests.
    bool IsRevealing() const { return revealSequence.IsRunning(); }
    bool IsCompleting() const { return completionSequence.IsRunning(); }

    static void Reflect(engine::TypeBuilder<HexmoraHitManager>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::SequenceHandle revealSequence;
    engine::SequenceHandle completionSequence;
};

} // namespace zorvik
