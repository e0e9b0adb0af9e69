#pragma once
// The staged catch: whenever its object is activated the live enemy and the player vanish, a
// cutscene copy of the enemy strikes, the player's cat lies dead and the fail panel comes up.
// Deactivating the object puts the live enemy and the player back.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/tasks/Sequence.h"

namespace zorvik {

class CatchCutscene : public engine::Component {
public:
    // Each of the two stages lasts this long in game time.
    static constexpr float kStageSeconds = 2.0f;

    engine::Ref<engine::GameObject> DeadCat;
    engine::Ref<engine::GameObject> HexmoraCutScene;
    // Of the cutscene enemy: a bool "Attack" and a trigger "MeleAttack".
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GameObject> Hexmora;
    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::AudioSource> HexmoraHitSound;
    engine::Ref<engine::AudioSource> CatDeadSound;

    // The catch sequence; runs whenever the object becomes active.
    engine::Sequence DeadCutScene();

    static void Reflect(engine::TypeBuilder<CatchCutscene>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool HasEverything() const;
};

} // namespace zorvik
