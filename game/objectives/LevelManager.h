#pragma once
// A break-the-items objective: watches a list of breakable objects, shows how many are gone
// against how many are required ("2 / 3"), and once enough are gone shows the level-up banner and
// then the success panel. Entries count as broken when destroyed or hidden.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/tasks/Sequence.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace zorvik {

class LevelManager : public engine::Component {
public:
    // How often the list is recounted, in seconds of game time.
    static constexpr double kCheckSeconds = 0.5;

    std::vector<engine::Ref<engine::GameObject>> breakableItems;
    int requiredBrokenItems = 3;
    // Recounted at every check.
    int brokenItemsCount = 0;
    engine::Ref<engine::Text> breakItemCounterText;
    engine::Ref<engine::GameObject> successPanel;
    engine::Ref<engine::AudioSource> LevelUpSound;
    engine::Ref<engine::GameObject> LevelUp;
    engine::Ref<engine::Text> levelDescriptionText;
    // Words separated by single blanks.
    std::string levelDescription;

    // The entries broken now: empty (destroyed) or not active in the hierarchy.
    int CountBroken() const;
    void UpdateCounterUI();
    // Read-outs for tools and tests.
    bool IsChecking() const { return checkSequence.IsRunning(); }
    bool IsRevealing() const { return revealSequence.IsRunning(); }
    bool IsCompleting() const { return completionSequence.IsRunning(); }

    static void Reflect(engine::TypeBuilder<LevelManager>& t);

protected:
    void Start() override;

private:
    engine::Sequence BreakageCheck();

    engine::SequenceHandle checkSequence;
    engine::SequenceHandle revealSequence;
    engine::SequenceHandle completionSequence;
};

} // namespace zorvik
