#pragma once
// The identity of one scene item that stays gone once it was put on a rack: marked taken in the
// settings store, and hidden before play on every later visit.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace zorvik {

class WorldItemSaveID : public engine::Component {
public:
    static constexpr std::string_view kTakenPrefix = "WorldItemTaken_";

    // Unique per item instance in the whole game.
    std::string uniqueId;

    std::string TakenKey() const { return std::string(kTakenPrefix) + uniqueId; }
    void MarkTaken();

    static void Reflect(engine::TypeBuilder<WorldItemSaveID>& t) {
        t.Field("uniqueId", &WorldItemSaveID::uniqueId).Operation("MarkTaken", &WorldItemSaveID::MarkTaken);
    }

protected:
    // In the creation step, so a taken item is never seen, not even for one frame.
    void Awake() override;
};

} // namespace zorvik
