/*
 * Holds the helpers the two objectives share: a warning for unset parts, and two coroutines that
 * spread their steps over game time. The coroutines keep Refs and call Get again after each wait,
 * because a label, banner or panel can be destroyed in between.
 */
#include "game/objectives/ObjectiveSequences.h"

#include "engine/core/World.h"
#include "game/enemy/Hexmora.h"

namespace zorvik {

std::vector<std::string> SplitAtBlanks(std::string_view text) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    while (true) {
        size_t blank = text.find(' ', begin);
        if (blank == std::string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            return pieces;
        }
        pieces.emplace_back(text.substr(begin, blank - begin));
        // This may land just past the end. The search then finds no blank and substr yields an
        // empty piece, so "a " gives "a" and "".
        begin = blank + 1;
    }
}

void SetPartShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (engine::GameObject* o = object.Get()) o->SetActive(shown);
}

void WarnMissingParts(engine::Component& owner, std::string_view typeName,
                      std::initializer_list<std::pair<std::string_view, bool>> parts) {
    std::string missing;
    for (const auto& [field, set] : parts)
        if (!set) missing += (missing.empty() ? "" : ", ") + std::string(field);
    if (missing.empty()) return;
    owner.world().log().Warning(std::string(typeName) + " '" + owner.name() + "' has no " + missing +
                                "; what needs them is skipped.");
}

// Parameters are taken by value: the coroutine outlives the caller's arguments.
engine::Sequence RevealDescription(engine::Ref<engine::Text> label, std::string description) {
    if (engine::Text* text = label.Get()) {
        text->gameObject().SetActive(true);
        text->SetText({});
    }
    // The list is a temporary that the range-for keeps alive until the loop ends, waits included.
    // Its pieces are copies, not views into the description.
    for (const std::string& piece : SplitAtBlanks(description)) {
        // Appended to whatever the label holds now, so the label can be looked up afresh each
        // time: it may have been destroyed meanwhile.
        if (engine::Text* text = label.Get()) text->SetText(text->text + piece + " ");
        // The wait also follows the last piece: three words appear at about 0, 0.3 and 0.6 s, and
        // the sequence ends at about 0.9 s.
        co_await engine::WaitSeconds(kRevealWordSeconds);
    }
}

engine::Sequence CompleteObjective(engine::Ref<engine::AudioSource> levelUpSound,
                                   engine::Ref<engine::GameObject> levelUp,
                                   engine::Ref<engine::GameObject> successPanel) {
    if (Hexmora* enemy = Hexmora::instance.Get(); enemy && enemy->isChasing) enemy->StopChase();
    if (engine::AudioSource* sound = levelUpSound.Get()) sound->Play();
    SetPartShown(levelUp, true);

    co_await engine::WaitSeconds(kCompletionBannerSeconds);

    // Cuts off a sound that loops or lasts longer than the banner, so it does not play on over the
    // success panel.
    if (engine::AudioSource* sound = levelUpSound.Get()) sound->Stop();
    SetPartShown(levelUp, false);
    SetPartShown(successPanel, true);
}

} // namespace zorvik
