// The night's trace: one stamped line per change of the play controller, the enemy, the doors,
// the panels and the time scale, in the order they happened, and nothing while nothing changes.

#include "game/gameplay/PlayTimeline.h"

#include "engine/core/World.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/DoorInteractable.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace zorvik {
namespace {

// "  12.34 s  text" -> "text": up to three spaces, digits, a point, two digits, " s  ".
std::optional<std::string> Unstamped(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && i < 3 && line[i] == ' ') ++i;
    size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    if (i == digits || i + 7 > line.size() || line[i] != '.') return std::nullopt;
    if (!std::isdigit(static_cast<unsigned char>(line[i + 1])) ||
        !std::isdigit(static_cast<unsigned char>(line[i + 2])))
        return std::nullopt;
    if (line.compare(i + 3, 4, " s  ") != 0) return std::nullopt;
    return line.substr(i + 7);
}

using engine::GameObject;
using engine::testing::TestWorld;

// A controller with its fail and complete panels, the enemy, one door and the timeline.
struct TimelineScene {
    explicit TimelineScene(bool withEnemy = true, bool withManager = true) {
        GameManager::PlayerCaught = false;
        if (withManager) {
            GameObject& object = tw.Create("Game Manager", nullptr, false);
            gm = object.AddComponent<GameManager>();
            gm->FailPanel = &Panel("Fail Panel");
            gm->CompletePanel = &Panel("Complete Panel");
            object.SetActive(true);
        }
        if (withEnemy) enemy = tw.Create("Hexmora").AddComponent<Hexmora>();
        door = tw.Create("Kitchen Door").AddComponent<DoorInteractable>();
        GameObject& o = tw.Create("Play Timeline", nullptr, false);
        timeline = o.AddComponent<PlayTimeline>();
        lift = &Panel("Lift Success Panel");
        timeline->extraPanels.push_back(lift);
        o.SetActive(true);
        tw.Frame();
    }
    ~TimelineScene() { GameManager::PlayerCaught = false; }

    GameObject& Panel(const std::string& name) {
        GameObject& panel = tw.Create(name);
        panel.SetActive(false);
        return panel;
    }

    // The timeline's lines so far without their stamps; every one must carry a stamp.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (const engine::LogRecord& record : tw.log().Records()) {
            if (std::optional<std::string> text = Unstamped(record.message)) out.push_back(*text);
        }
        return out;
    }
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines = Lines();
        tw.log().Clear();
        return lines;
    }

    TestWorld tw;
    GameManager* gm = nullptr;
    Hexmora* enemy = nullptr;
    DoorInteractable* door = nullptr;
    PlayTimeline* timeline = nullptr;
    GameObject* lift = nullptr;
};

using Lines = std::vector<std::string>;

TEST(PlayTimeline, StartsWithOneLineAndStaysQuietWhileNothingChanges) {
    TimelineScene s;
    EXPECT_EQ(s.TakeLines(), (Lines{"play starts: day 1, Hexmora Wander"}));
    s.tw.Frames(200);
    EXPECT_EQ(s.TakeLines(), Lines{});
    EXPECT_EQ(s.timeline->LineCount(), 1);
}

TEST(PlayTimeline, StampIsTheGameTime) {
    TimelineScene s;
    s.tw.Frames(48); // with the first frame and the next, one second in at 0.02 s a frame
    s.tw.log().Clear();
    s.gm->CollectKey();
    s.tw.Frame();
    ASSERT_EQ(s.tw.log().Records().size(), 1u);
    EXPECT_EQ(s.tw.log().Records()[0].message, "   1.00 s  key picked");
}

TEST(PlayTimeline, PlayControllerChanges) {
    TimelineScene s;
    s.TakeLines();
    s.gm->CollectKey();
    s.tw.Frame();
    s.gm->CollectKey(); // a second key counts up
    s.gm->CollectRemote();
    s.tw.Frame();
    s.gm->currentDay = 2;
    s.tw.Frame();
    s.gm->maxDays = 2;
    s.gm->OnPlayerHitByHexmora(); // the last day lost: the days ran out
    s.tw.Frames(120);
    EXPECT_EQ(s.TakeLines(), (Lines{"key picked", "key picked (keys: 2)", "remote picked", "day changed: 1 -> 2",
                                    "no days left after day 2 of 2", "Fail Panel shown", "time stopped"}));
}

TEST(PlayTimeline, PanelsDoorsAndTimeInThatOrderWithinAFrame) {
    TimelineScene s;
    s.TakeLines();
    s.door->isOpen = true;
    s.gm->PlayerEscaped(); // the complete panel, play stopped
    s.tw.Frame();
    EXPECT_EQ(s.TakeLines(), (Lines{"Kitchen Door opened", "Complete Panel shown", "time stopped"}));
    s.gm->RestartGame(); // runs time again and hides the panels; the reload has no scene to load here
    s.door->isOpen = false;
    s.tw.Frame();
    Lines lines = s.TakeLines();
    EXPECT_EQ(lines, (Lines{"Kitchen Door closed", "Complete Panel hidden", "time runs again"}));
    s.gm->FailPanel->SetActive(true);
    s.lift->SetActive(true);
    s.tw.Frame();
    EXPECT_EQ(s.TakeLines(), (Lines{"Fail Panel shown", "Lift Success Panel shown"}));
}

TEST(PlayTimeline, EnemyStatesCatchAndDeath) {
    TimelineScene s;
    s.TakeLines();
    s.enemy->StartChaseToPlayer(true);
    s.tw.Frame();
    s.enemy->StopChase();
    s.tw.Frame();
    s.enemy->isAttacking = true;
    s.tw.Frame();
    EXPECT_EQ(s.TakeLines(), (Lines{"Hexmora: Wander -> Chase", "Hexmora: Chase -> Wander", "caught by Hexmora"}));
    s.enemy->isAttacking = false;
    s.enemy->Die();
    s.tw.Frames(30);
    Lines lines = s.TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Hexmora: Wander -> Dead");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Hexmora died"), lines.end());
}

// A scene without a controller or an enemy still gets a trace of what it has, and no warnings.
TEST(PlayTimeline, WorksWithWhatTheSceneHas) {
    GameManager::instance.Reset();
    Hexmora::instance.Reset();
    TimelineScene s(false, false);
    EXPECT_EQ(s.TakeLines(), (Lines{"play starts"}));
    s.door->isOpen = true;
    s.tw.Frame();
    EXPECT_EQ(s.TakeLines(), (Lines{"Kitchen Door opened"}));
    EXPECT_TRUE(s.tw.Warnings().empty());
}

} // namespace
} // namespace zorvik
