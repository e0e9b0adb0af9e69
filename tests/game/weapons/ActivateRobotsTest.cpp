// Robots taking turns: one shown at a time in row order, the turn kept across a disable.
#include "game/weapons/ActivateRobots.h"

#include "SecondaryEnemyTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::testing::TestWorld;

// A world with a row of robots and the object that hands out their turns. The owner is built
// switched off, so a test can still change the list before it calls owner->SetActive(true), which
// runs the first step.
struct RobotRow {
    TestWorld tw;
    std::vector<GameObject*> robots;
    GameObject* owner = nullptr;
    ActivateRobots* turns = nullptr;

    RobotRow(int count, float interval) {
        // Only robot 0 starts active, so a hidden robot 0 later on proves that a step switched it
        // off.
        for (int i = 0; i < count; ++i) robots.push_back(&tw.Create("Robot" + std::to_string(i), nullptr, i == 0));
        owner = &tw.Create("Turns", nullptr, false);
        turns = owner->AddComponent<ActivateRobots>();
        for (GameObject* r : robots) turns->gameObjectsToActivate.push_back(r);
        turns->activationInterval = interval;
    }

    // Which robots are shown, as a string of 0 and 1 in row order.
    std::string Shown() const {
        std::string s;
        for (GameObject* r : robots) s += r->activeSelf() ? '1' : '0';
        return s;
    }
    // What Shown() gives when just one robot is on: Only(1) in a row of three is "010". The index
    // must lie inside the row, as nothing checks it.
    std::string Only(int index) const {
        std::string s(robots.size(), '0');
        s[static_cast<size_t>(index)] = '1';
        return s;
    }
    // Rounds to whole frames, because a plain cast would drop a frame whenever the division lands
    // just under a whole number.
    void Run(double seconds) { tw.Frames(static_cast<int>(std::lround(seconds / TestWorld::kFrameSeconds))); }
};

TEST(ActivateRobotsTest, ShowsOneRobotAtATimeInTurn) {
    struct Case {
        int count;
        float interval;
    };
    const Case cases[] = {{2, 1}, {3, 1}, {3, 0.5f}, {4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " robots every " << c.interval << " s");
        RobotRow row(c.count, c.interval);
        row.owner->SetActive(true); // the first step runs at once
        // Two full rounds and one more turn, so the wrap to the first robot is crossed twice:
        // three robots show 0, 1, 2, 0, 1, 2, 0.
        for (int step = 0; step < 2 * c.count + 1; ++step) {
            SCOPED_TRACE(step);
            int showing = step % c.count;
            EXPECT_EQ(row.Shown(), row.Only(showing));
            // The index already points at the next robot: while robot 2 of three is shown it is
            // back at 0.
            EXPECT_EQ(row.turns->CurrentIndex(), (showing + 1) % c.count);
            // Stops one frame short of the interval, and the single frame at the end of the loop
            // body completes it. This pins each change to its exact frame.
            row.Run(c.interval - TestWorld::kFrameSeconds);
            EXPECT_EQ(row.Shown(), row.Only(showing)) << "a frame before the next turn";
            row.tw.Frame();
        }
    }
}

// With one robot the one before it in the row is itself, so the step that shows it also hides it,
// and the next index is (0 + 1) % 1 = 0.
TEST(ActivateRobotsTest, ALoneRobotIsShownAndHiddenAtOnceSoItStaysHidden) {
    RobotRow row(1, 1);
    row.owner->SetActive(true);
    EXPECT_EQ(row.Shown(), "0");
    for (int step = 0; step < 3; ++step) {
        // Half an interval each time, so the checks fall both between turns and right after one.
        row.Run(0.5);
        EXPECT_EQ(row.Shown(), "0");
        EXPECT_EQ(row.turns->CurrentIndex(), 0);
    }
}

TEST(ActivateRobotsTest, TheTurnStopsWhenSwitchedOffAndGoesOnFromItsIndex) {
    for (bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject ? "object deactivated" : "component disabled");
        RobotRow row(3, 1);
        row.owner->SetActive(true);
        row.Run(1); // robot 1 shown, robot 2 next
        ASSERT_EQ(row.Shown(), "010");
        ASSERT_EQ(row.turns->CurrentIndex(), 2);

        if (wholeObject) row.owner->SetActive(false);
        else row.turns->SetEnabled(false);
        // Long enough for three turns, had the loop gone on.
        row.Run(3.5);
        EXPECT_EQ(row.Shown(), "010") << "no turns while off";
        EXPECT_EQ(row.turns->CurrentIndex(), 2);

        if (wholeObject) row.owner->SetActive(true);
        else row.turns->SetEnabled(true);
        // No frame has run since switching on: the step comes with the enabling itself.
        EXPECT_EQ(row.Shown(), "001") << "goes on with the next robot at once";
        // A loop left over from before the pause would take a second step here and show "010" too
        // early.
        row.Run(1);
        EXPECT_EQ(row.Shown(), "100");
        row.Run(1);
        EXPECT_EQ(row.Shown(), "010") << "one loop, not two";
    }
}

TEST(ActivateRobotsTest, AnEmptyRowWarnsAndAMissingEntryIsSkipped) {
    RobotRow empty(0, 1);
    empty.owner->SetActive(true);
    empty.Run(2);
    EXPECT_TRUE(empty.tw.log().Contains(engine::LogLevel::Warning, "no gameObjectsToActivate"));

    RobotRow gap(2, 1);
    // The list becomes robot 0, null, robot 1, while the row's own vector keeps two entries, so
    // Shown() still has two digits.
    gap.turns->gameObjectsToActivate.insert(gap.turns->gameObjectsToActivate.begin() + 1, nullptr);
    gap.owner->SetActive(true);
    EXPECT_EQ(gap.Shown(), "10");
    gap.Run(1);
    EXPECT_EQ(gap.Shown(), "00") << "the empty turn hides the one before";
    gap.Run(1);
    EXPECT_EQ(gap.Shown(), "01");
}

TEST(ActivateRobotsTest, LoadsFromASceneFile) {
    // Registration comes first, since the scene text names its component types as strings.
    engine::RegisterEngineTypes();
    RegisterWeaponsTypes();
    TestWorld tw;
    std::string error;
    ASSERT_TRUE(weaponstest::LoadInto(tw, R"({"objects": [
      {"id": "a", "name": "RobotA", "active": false},
      {"id": "b", "name": "RobotB"},
      {"name": "Turns", "components": [{"type": "ActivateRobots",
        "fields": {"gameObjectsToActivate": ["a", "b"], "activationInterval": 0.5}}]}
    ]})",
                                      error))
        << error;
    GameObject* a = tw->FindByPath("RobotA");
    GameObject* b = tw->FindByPath("RobotB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The scene starts with A off and B on, so the first step had to change both: it shows entry 0
    // and hides the one before it, which wraps round to the last.
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());
    // 25 frames of 0.02 s make the 0.5 s interval.
    tw.Frames(25);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
}

} // namespace
} // namespace zorvik
