// Key states and axes as game code reads them: turned into per-frame states at the start of
// each frame, so every reader in a frame sees the same thing.

#include "engine/input/Input.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::Recorder;
using testing::Step;
using testing::TestWorld;

// Feeds Input between frames and reads it back after them, comparing whole sequences of KeyState
// values, so a press that shows a frame early or late fails just like a missing one. Key changes
// and axis deltas are only stored when fed and become readable once a frame begins, so the order
// is feed, run a frame, read. SetAxis and the interface press tests answer at once and need no
// frame. Where no world is needed a test makes a bare Input, and one calls BeginFrame itself to do
// the part of a frame that matters here.
struct KeyState {
    bool held, down, up;
    bool operator==(const KeyState&) const = default;
};

// GoogleTest finds this operator by argument lookup and uses it when a comparison fails; without
// it a mismatch would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const KeyState& k) {
    return os << "{held " << k.held << ", down " << k.down << ", up " << k.up << "}";
}

// Asks the getters that respect consumed presses. The consume test builds its raw states from the
// IgnoringConsumed getters instead, so the two can be set side by side.
KeyState Read(Input& in, KeyCode key) { return {in.GetKey(key), in.GetKeyDown(key), in.GetKeyUp(key)}; }

constexpr KeyState kIdle{false, false, false};
// The frame of a press is held and down at once, while in the frame of a release held is already
// false.
constexpr KeyState kPressed{true, true, false};
constexpr KeyState kHeld{true, false, false};
constexpr KeyState kReleased{false, false, true};

TEST(InputTest, AHeldKeyIsDownOnlyInItsFirstFrameAndUpOnlyInTheFrameItIsLetGo) {
    TestWorld tw;
    Input& in = tw->input();
    in.SetKeyHeld(KeyCode::Space, true);
    EXPECT_EQ(Read(in, KeyCode::Space), kIdle) << "fed keys show from the next frame on";
    std::vector<KeyState> seen;
    for (int frame = 1; frame <= 6; ++frame) {
        // Fed before the fourth Frame(), so the release is the fourth entry. Frames 5 and 6 then
        // show that up does not repeat.
        if (frame == 4) in.SetKeyHeld(KeyCode::Space, false);
        tw.Frame();
        seen.push_back(Read(in, KeyCode::Space));
    }
    EXPECT_EQ(seen, (std::vector<KeyState>{kPressed, kHeld, kHeld, kReleased, kIdle, kIdle}));
    EXPECT_EQ(Read(in, KeyCode::LeftShift), kIdle);
}

TEST(InputTest, EveryStepOfAFrameSeesTheSameKeyState) {
    TestWorld tw;
    Recorder& r = tw.AddRecorder(tw.Create("Reader"));
    // Keeps the recorder's own step entries out of the list, leaving Start and the notes made by
    // the handlers below.
    r.recordFrameSteps = false;
    for (Step step : {Step::FixedUpdate, Step::Update, Step::LateUpdate})
        r.On(step,
             [](Recorder& self) { self.Note(self.world().input().GetKeyDown(KeyCode::E) ? "down" : "not down"); });
    tw.TakeRecords();
    tw->input().SetKeyHeld(KeyCode::E, true);
    tw.Frame();
    // Three notes mean that the fixed update, update and late update ran once each in this frame
    // and got the same answer.
    EXPECT_EQ(tw.TakeRecords(),
              (std::vector<std::string>{"Reader.Start", "Reader.down", "Reader.down", "Reader.down"}));
    tw.Frame();
    EXPECT_EQ(tw.TakeRecords(), (std::vector<std::string>{"Reader.not down", "Reader.not down", "Reader.not down"}));
}

TEST(InputTest, ATapBetweenFramesCountsAsOnePressAndOneRelease) {
    TestWorld tw;
    Input& in = tw->input();
    in.TapKey(KeyCode::Mouse1);
    in.TapKey(KeyCode::Mouse1); // twice before the frame: still one press
    std::vector<KeyState> seen;
    for (int frame = 1; frame <= 3; ++frame) {
        tw.Frame();
        seen.push_back(Read(in, KeyCode::Mouse1));
    }
    // The tap is over before the frame starts, yet it is spread over two frames: held and down in
    // the first, up in the second.
    EXPECT_EQ(seen, (std::vector<KeyState>{kPressed, kReleased, kIdle}));

    // A tap on a key that is held already adds no press.
    in.SetKeyHeld(KeyCode::LeftControl, true);
    tw.Frame();
    in.TapKey(KeyCode::LeftControl);
    tw.Frame();
    EXPECT_EQ(Read(in, KeyCode::LeftControl), kHeld);
    // A tap shows its release one frame after its press, so a second frame is needed to see that
    // this tap does not end the hold.
    tw.Frame();
    EXPECT_EQ(Read(in, KeyCode::LeftControl), kHeld);
}

TEST(InputTest, AConsumedPressIsHiddenUntilItsReleaseAndTheNextPressIsSeen) {
    TestWorld tw;
    Input& in = tw->input();
    in.ConsumeKeyPress(KeyCode::Mouse0); // not held: nothing to consume
    in.SetKeyHeld(KeyCode::Mouse0, true);
    in.SetKeyHeld(KeyCode::Space, true);
    std::vector<KeyState> seen, raw;
    for (int frame = 1; frame <= 7; ++frame) {
        if (frame == 4) in.SetKeyHeld(KeyCode::Mouse0, false);
        if (frame == 6) in.SetKeyHeld(KeyCode::Mouse0, true);
        tw.Frame();
        // Consumed after Frame(), when the press exists, and hidden from that moment: the first
        // entry of seen is already idle while raw has the press. The release in frame 4 stays
        // hidden too, and the press in frame 6 shows in both.
        if (frame == 1) in.ConsumeKeyPress(KeyCode::Mouse0);
        seen.push_back(Read(in, KeyCode::Mouse0));
        raw.push_back({in.GetKeyIgnoringConsumed(KeyCode::Mouse0), in.GetKeyDownIgnoringConsumed(KeyCode::Mouse0),
                       in.GetKeyUpIgnoringConsumed(KeyCode::Mouse0)});
    }
    EXPECT_EQ(seen, (std::vector<KeyState>{kIdle, kIdle, kIdle, kIdle, kIdle, kPressed, kHeld}));
    EXPECT_EQ(raw, (std::vector<KeyState>{kPressed, kHeld, kHeld, kReleased, kIdle, kPressed, kHeld}));
    EXPECT_FALSE(in.IsKeyPressConsumed(KeyCode::Mouse0));
    EXPECT_EQ(Read(in, KeyCode::Space), kHeld) << "other keys are untouched";

    // A tap consumed in its frame hides its release too.
    in.SetKeyHeld(KeyCode::Mouse0, false);
    // The loop left Mouse0 held, and a tap on a held key adds no press, so the release gets a
    // frame of its own first.
    tw.Frame();
    in.TapKey(KeyCode::Mouse0);
    tw.Frame();
    in.ConsumeKeyPress(KeyCode::Mouse0);
    EXPECT_EQ(Read(in, KeyCode::Mouse0), kIdle);
    // The tap's release would show in this frame.
    tw.Frame();
    EXPECT_EQ(Read(in, KeyCode::Mouse0), kIdle);
    tw.Frame();
    EXPECT_FALSE(in.IsKeyPressConsumed(KeyCode::Mouse0));
}

// SetAxis stores a value that stays until it is set again. AddAxisDelta gathers a sum that shows
// for a single frame: 3 - 1 reads as 2 after the first frame and as 0 after the second.
TEST(InputTest, AxesKeepTheirValueAndDeltasLastOneFrame) {
    TestWorld tw;
    Input& in = tw->input();
    in.SetAxis("Horizontal", 0.5f);
    in.AddAxisDelta("Mouse X", 3.0f);
    in.AddAxisDelta("Mouse X", -1.0f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f) << "deltas show from the next frame";
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.5f);
    tw.Frame();
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 2.0f) << "deltas of one frame add up";
    tw.Frame();
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(in.GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(in.GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(in.GetAxis("No Such Axis"), 0.0f);
    in.SetAxis("Horizontal", 0);
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.0f);
}

struct AxisCase {
    const char* axis;
    float fed;
    float read;
};

TEST(InputTest, MovementAxesStayWithinPlusMinusOneAndBadValuesReadAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Movement axes are clamped, so 2.5 reads as 1, while Mouse X keeps its 12. Infinity reads as
    // 0 and not as 1, so the test for non-finite values has to win over the clamp.
    const AxisCase cases[] = {
        {"Horizontal", 2.5f, 1.0f},   {"Horizontal", -7.0f, -1.0f}, {"Vertical", 1.0f, 1.0f},
        {"Vertical", -0.25f, -0.25f}, {"Vertical", nan, 0.0f},      {"Horizontal", inf, 0.0f},
        {"Mouse X", 12.0f, 12.0f},    {"Mouse Y", nan, 0.0f},
    };
    for (const auto& c : cases) {
        Input in;
        in.SetAxis(c.axis, c.fed);
        EXPECT_EQ(in.GetAxis(c.axis), c.read) << c.axis << " fed " << c.fed;
    }
    Input in;
    in.AddAxisDelta("Mouse X", nan);
    in.AddAxisDelta("Mouse X", 1.5f);
    in.BeginFrame();
    EXPECT_EQ(in.GetAxis("Mouse X"), 1.5f) << "a bad delta is dropped, not poisoning the frame's sum";
}

TEST(InputTest, InterfacePressTestsAnswerForTheirOwnersUntilRemoved) {
    Input in;
    EXPECT_FALSE(in.InterfaceTakesPress({0.5f, 0.5f})) << "no interface, no claim";
    int left = 0, bottom = 0; // owners: any distinct addresses
    in.AddInterfacePressTest(&left, [](Vec2 p) { return p.x < 0.5f; });
    in.AddInterfacePressTest(&bottom, [](Vec2 p) { return p.y < 0.5f; });
    struct Case {
        Vec2 point;
        bool taken;
    };
    // One claim is enough: the first point lies only in the left half, the second only in the
    // bottom half, the third in neither.
    for (const Case& c : {Case{{0.2f, 0.8f}, true}, Case{{0.8f, 0.2f}, true}, Case{{0.8f, 0.8f}, false}})
        EXPECT_EQ(in.InterfaceTakesPress(c.point), c.taken) << c.point.x << ", " << c.point.y;

    in.AddInterfacePressTest(&left, [](Vec2 p) { return p.x > 0.9f; }); // replaces the owner's first test
    // The owner's first test took this very point, so it must be gone and not merely joined by the
    // new one.
    EXPECT_FALSE(in.InterfaceTakesPress({0.2f, 0.8f}));
    EXPECT_TRUE(in.InterfaceTakesPress({0.95f, 0.8f}));
    in.RemoveInterfacePressTest(&bottom);
    EXPECT_FALSE(in.InterfaceTakesPress({0.8f, 0.2f}));
    EXPECT_TRUE(in.InterfaceTakesPress({0.95f, 0.8f})) << "removing one owner's test leaves the other's";
    in.AddInterfacePressTest(&left, {});
    EXPECT_FALSE(in.InterfaceTakesPress({0.95f, 0.8f})) << "an empty test removes it";
}

} // namespace
} // namespace engine
