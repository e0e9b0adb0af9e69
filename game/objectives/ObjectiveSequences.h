#pragma once
// The presentation both level objectives share: the word-by-word reveal of the level description
// and the completion banner that calms the enemy and ends on the success panel.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/tasks/Sequence.h"
#include "engine/ui/Text.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvik {

// Seconds between two words of the reveal, and how long the banner stays up.
inline constexpr double kRevealWordSeconds = 0.3;
inline constexpr double kCompletionBannerSeconds = 2.0;

// Pieces between single blanks, empty ones kept: "a  b" gives "a", "", "b"; "" gives one "".
std::vector<std::string> SplitAtBlanks(std::string_view text);

// Shows and clears the label, then appends each piece and a blank, one piece per 0.3 s of game
// time. A missing label only makes the reveal silent; the timing stays.
engine::Sequence RevealDescription(engine::Ref<engine::Text> label, std::string description);

// Stops the main enemy's chase, shows the banner with its sound for 2 s of game time, then the
// success panel. Missing parts are skipped.
engine::Sequence CompleteObjective(engine::Ref<engine::AudioSource> levelUpSound,
                                   engine::Ref<engine::GameObject> levelUp,
                                   engine::Ref<engine::GameObject> successPanel);

// Shows or hides an optional object.
void SetPartShown(const engine::Ref<engine::GameObject>& object, bool shown);

// One warning naming the parts a scene left unset (each a field name and whether it is set);
// nothing when all are set. The steps that need them are skipped.
void WarnMissingParts(engine::Component& owner, std::string_view typeName,
                      std::initializer_list<std::pair<std::string_view, bool>> parts);

} // namespace zorvik
