#pragma once
// A player-facing trace of a night: one log line per thing that happened, stamped with the game
// time ("  12.34 s  Hexmora: Wander -> Chase"). It only watches the public state of the play
// controller, the enemy, the player's scanner, the doors and the panels once a frame, and writes
// nothing while nothing changes. One per play scene.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"

#include <string>
#include <string_view>
#include <vector>

namespace zorvik {

class DoorInteractable;
class PlayerDetection;

class PlayTimeline : public engine::Component {
public:
    // The player's scanner; found in the scene when not set.
    engine::Ref<PlayerDetection> playerDetection;
    // Panels to report besides the play controller's fail and complete panels (the lift's).
    std::vector<engine::Ref<engine::GameObject>> extraPanels;

    // Lines written so far.
    int LineCount() const { return lineCount; }

    static void Reflect(engine::TypeBuilder<PlayTimeline>& t);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    struct Snapshot {
        bool valid = false;
        int day = 0;
        int maxDays = 0;
        bool outOfDays = false;
        int keys = 0;
        bool hasKey = false;
        bool hasRemote = false;
        int enemyState = -1; // Hexmora::AIState, -1 without an enemy
        bool enemyAttacking = false;
        bool enemyAlive = false;
        bool hidden = false;
        const void* held = nullptr; // compared only, never followed
        bool timeStopped = false;
    };
    struct Watched {
        engine::Ref<engine::GameObject> object;
        std::string label;
        bool shown = false;
    };
    struct WatchedDoor {
        engine::Ref<DoorInteractable> door;
        bool open = false;
    };

    Snapshot Take() const;
    void Compare(const Snapshot& before, const Snapshot& now);
    void WatchPanel(engine::GameObject* panel);
    void Write(std::string_view what);

    Snapshot last;
    std::vector<Watched> panels;
    std::vector<WatchedDoor> doors;
    std::string heldName; // of the held item, taken when it changes
    int lineCount = 0;
};

} // namespace zorvik
