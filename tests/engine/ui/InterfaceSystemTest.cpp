/*
 * Builds canvases and controls in a bare World, feeds them pointer, mouse or finger input, and
 * checks the events raised, the draw list and the input left over for the game. Some tests call
 * PointerDown and PointerUp directly after a layout or draw list pass. Others set Input state or
 * queue touches and let World::Step dispatch them, so a press and its release go in separate
 * frames. The touch tests pass each finger to the interface system first and to InputDevices
 * second. Positions are pixels from the bottom-left, except queued touches, which are screen
 * fractions measured from the top.
 */
#include "engine/ui/InterfaceSystem.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/InputDevices.h"
#include "engine/input/TouchLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// A 1280 x 720 canvas at scale 1 with helpers to place full-screen or sized elements.
struct UiFixture : ::testing::Test {
    // Declared first, so it is destroyed last among the fixture's members. The two pointers below
    // are borrowed and the fixture frees neither.
    World world;
    GameObject* canvasObject = nullptr;
    InterfaceSystem* ui = nullptr;

    void SetUp() override {
        canvasObject = &world.CreateObject("Canvas");
        canvasObject->AddComponent<Canvas>();
        ui = &InterfaceSystem::Of(world);
        // At this size one canvas unit is one pixel, so tests can use the same numbers for placing
        // elements and for pointing at them.
        ui->SetScreenSize({1280, 720});
    }

    // An element centred at (x, y) of the given size, with an image that catches the pointer.
    GameObject& Element(const char* name, float x, float y, float w, float h, GameObject* parent = nullptr) {
        // Without a parent the element goes straight under the canvas. Later siblings lie in front
        // of earlier ones, which the overlap tests rely on.
        GameObject& go = world.CreateObject(name, parent ? parent : canvasObject);
        auto* rt = go.AddComponent<RectTransform>();
        // Both anchors sit on the parent's bottom-left corner, so the position counts from there
        // and sizeDelta is the plain size. An element at 100 with size 50 spans 75 to 125.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = {w, h};
        go.AddComponent<UiImage>();
        return go;
    }

    // Anchors on opposite corners with no extra size make the rectangle equal to its parent's.
    // Children placed inside then keep the coordinates they would have on the canvas.
    static void Stretch(RectTransform& rt) {
        rt.anchorMin = {0, 0};
        rt.anchorMax = {1, 1};
        rt.sizeDelta = {0, 0};
    }

    struct Counts {
        int down = 0, up = 0, click = 0;
    };
    // The listeners hold their own shared pointer to the counters, so these stay valid whichever
    // of the button and the fixture's list goes first. The counters are found in watched by the
    // order of the Watch calls.
    void Watch(Button& b) {
        auto counts = std::make_shared<Counts>();
        watched.push_back(counts);
        b.onPress.AddListener([counts] { ++counts->down; });
        b.onRelease.AddListener([counts] { ++counts->up; });
        b.onClick.AddListener([counts] { ++counts->click; });
    }
    std::vector<std::shared_ptr<Counts>> watched;

    // Lays out first so that elements made or changed since the last pass are hit where they now
    // are. Press and release share one point, and no frame is stepped.
    void Click(Vec2 p) {
        ui->UpdateLayout();
        ui->PointerDown(p);
        ui->PointerUp(p);
    }
};

// The back button spans 50 to 150 and the front one 75 to 125. Both contain (100, 100), and the
// later one wins.
TEST_F(UiFixture, ClickReachesOnlyTheTopTarget) {
    auto* back = Element("Back", 100, 100, 100, 100).AddComponent<Button>();
    auto* front = Element("Front", 100, 100, 50, 50).AddComponent<Button>();
    Watch(*back);
    Watch(*front);
    Click({100, 100});
    EXPECT_EQ(watched[1]->click, 1);
    EXPECT_EQ(watched[1]->down, 1);
    EXPECT_EQ(watched[1]->up, 1);
    EXPECT_EQ(watched[0]->click, 0);
    // Inside the back button's range but past the front one's edge at 125.
    Click({140, 140}); // only the back one there
    EXPECT_EQ(watched[0]->click, 1);
    EXPECT_EQ(watched[1]->click, 1);
    Click({400, 400}); // nothing there
    EXPECT_EQ(watched[0]->click + watched[1]->click, 2);
}

TEST_F(UiFixture, ClickNeedsPressAndReleaseOverTheSameTarget) {
    auto* a = Element("A", 100, 100, 50, 50).AddComponent<Button>();
    auto* b = Element("B", 300, 100, 50, 50).AddComponent<Button>();
    Watch(*a);
    Watch(*b);
    ui->UpdateLayout();
    ui->PointerDown({100, 100});
    ui->PointerUp({300, 100});
    EXPECT_EQ(watched[0]->down, 1);
    // The release belongs to the button that took the press, even though the pointer is over B by
    // then. B hears nothing because no press began there.
    EXPECT_EQ(watched[0]->up, 1);
    EXPECT_EQ(watched[0]->click, 0);
    EXPECT_EQ(watched[1]->down + watched[1]->up + watched[1]->click, 0);
}

TEST_F(UiFixture, BlockingPanelInFrontStopsClicksBehindIt) {
    auto* button = Element("Button", 100, 100, 50, 50).AddComponent<Button>();
    Watch(*button);
    // Created after the button and spanning -50 to 250, so it covers the button completely.
    GameObject& panel = Element("Panel", 100, 100, 300, 300);
    auto* group = panel.AddComponent<CanvasGroup>();
    Click({100, 100});
    EXPECT_EQ(watched[0]->click, 0); // the panel's image is on top
    group->blocksRaycasts = false;   // now the pointer passes through the panel
    Click({100, 100});
    EXPECT_EQ(watched[0]->click, 1);
}

TEST_F(UiFixture, NonInteractableGroupOrButtonTakesNoClicks) {
    // Made without Element so that it has no image. A click can then fail only because of the
    // interactable flags, not because the panel caught it.
    GameObject& panel = world.CreateObject("Panel", canvasObject);
    Stretch(*panel.AddComponent<RectTransform>());
    auto* group = panel.AddComponent<CanvasGroup>();
    // A level without a group of its own, to show that the panel's flag reaches further than its
    // direct children.
    GameObject& inner = world.CreateObject("Inner", &panel);
    Stretch(*inner.AddComponent<RectTransform>());
    auto* button = Element("Button", 100, 100, 50, 50, &inner).AddComponent<Button>();
    Watch(*button);
    group->interactable = false;
    Click({100, 100});
    button->OnPointerClick(); // the scenario console's path checks the same
    EXPECT_EQ(watched[0]->click + watched[0]->down, 0);
    // Swaps which of the two flags is off. Either one alone must be enough to stop the click.
    group->interactable = true;
    button->interactable = false;
    Click({100, 100});
    EXPECT_EQ(watched[0]->click, 0);
    button->interactable = true;
    Click({100, 100});
    EXPECT_EQ(watched[0]->click, 1);
}

TEST_F(UiFixture, NestedGroupsMultiplyAlpha) {
    // Has no image, so it gives a node but no vertices.
    GameObject& outer = world.CreateObject("Outer", canvasObject);
    outer.AddComponent<RectTransform>();
    outer.AddComponent<CanvasGroup>()->alpha = 0.5f;
    GameObject& inner = Element("Inner", 10, 10, 10, 10, &outer);
    inner.AddComponent<CanvasGroup>()->alpha = 0.5f;
    ui->UpdateLayout();
    ASSERT_EQ(ui->nodes().size(), 2u);
    // The nodes come parent first, so index 1 is the inner element, with 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(ui->nodes()[1].alpha, 0.25f);
    UiDrawList list;
    ui->BuildDrawList(list);
    // One quad drawn as two triangles. The inner image is the only thing drawn.
    ASSERT_EQ(list.vertices.size(), 6u);
    EXPECT_FLOAT_EQ(list.vertices[0].color.a, 0.25f);
}

TEST_F(UiFixture, ControlsAreTintedWhilePressedOrDisabled) {
    GameObject& go = Element("Button", 100, 100, 50, 50);
    auto* button = go.AddComponent<Button>();
    UiDrawList list;
    ui->BuildDrawList(list);
    ASSERT_FALSE(list.vertices.empty());
    // An untinted image is white, so each tint below can be read directly from the vertex colour.
    EXPECT_FLOAT_EQ(list.vertices[0].color.r, 1);
    ui->PointerDown({100, 100});
    ui->BuildDrawList(list);
    EXPECT_FLOAT_EQ(list.vertices[0].color.r, button->pressedColor.r);
    ui->PointerUp({100, 100});
    // The press has to end first, or the pressed and the disabled state would overlap.
    button->interactable = false;
    ui->BuildDrawList(list);
    EXPECT_FLOAT_EQ(list.vertices[0].color.a, button->disabledColor.a);
}

TEST_F(UiFixture, MouseButtonThroughTheFrameClicks) {
    auto* button = Element("Button", 200, 200, 80, 40).AddComponent<Button>();
    Watch(*button);
    // Goes through Input and World::Step instead of calling the pointer functions. The press and
    // the release need a frame each, because the interface sees the button's state once per step.
    world.input().SetMousePosition({200, 200});
    world.input().SetKeyHeld(KeyCode::Mouse0, true);
    world.Step(1.0 / 60);
    world.input().SetKeyHeld(KeyCode::Mouse0, false);
    world.Step(1.0 / 60);
    EXPECT_EQ(watched[0]->click, 1);
}

// Reads Mouse0 the way game code does, in Update (after the interface's dispatch).
class MouseReader : public Component {
public:
    std::vector<std::string> seen; // per frame: "down", "held", "up", or "" for nothing
    void Update() override {
        Input& in = world().input();
        // GetKey is also true in the frame of the press, so the press must be tested before the
        // plain hold or "down" would never be recorded.
        seen.push_back(in.GetKeyDown(KeyCode::Mouse0) ? "down"
                       : in.GetKeyUp(KeyCode::Mouse0) ? "up"
                       : in.GetKey(KeyCode::Mouse0)   ? "held"
                                                      : "");
    }
};

// One frame with Mouse0 held or not at `p`.
void MouseFrame(World& world, Vec2 p, bool held) {
    // Position and button are set before the step, so the interface and the components see the
    // same state within the frame.
    world.input().SetMousePosition(p);
    world.input().SetKeyHeld(KeyCode::Mouse0, held);
    world.Step(1.0 / 60);
}

TEST_F(UiFixture, ALockedCursorPressesNothingAndTheUnlockedOneClicksAgain) {
    auto* button = Element("Button", 200, 200, 80, 40).AddComponent<Button>();
    Watch(*button);
    world.input().SetCursorLockMode(CursorLockMode::Locked);
    MouseFrame(world, {200, 200}, true);
    MouseFrame(world, {200, 200}, true);
    MouseFrame(world, {200, 200}, false);
    EXPECT_EQ(watched[0]->down, 0) << "a shot does not press the button under the hidden pointer";
    EXPECT_EQ(watched[0]->click, 0);

    // A shot held across the unlock is no stale click when it lets go.
    MouseFrame(world, {200, 200}, true);
    // The button is still held when the lock ends. The next frame must not count as a press,
    // because the button did not go down in it.
    world.input().SetCursorLockMode(CursorLockMode::None);
    MouseFrame(world, {200, 200}, true);
    MouseFrame(world, {200, 200}, false);
    EXPECT_EQ(watched[0]->down, 0);
    EXPECT_EQ(watched[0]->up, 0);
    EXPECT_EQ(watched[0]->click, 0);

    // A press that begins after the unlock, which is what the pointer needs to work again.
    MouseFrame(world, {200, 200}, true);
    MouseFrame(world, {200, 200}, false);
    EXPECT_EQ(watched[0]->down, 1) << "unlocked, the pointer works again";
    EXPECT_EQ(watched[0]->click, 1);
}

TEST_F(UiFixture, ALockThatComesMidPressLetsGoWithoutAClick) {
    auto* button = Element("Button", 200, 200, 80, 40).AddComponent<Button>();
    Watch(*button);
    MouseFrame(world, {200, 200}, true);
    ASSERT_EQ(watched[0]->down, 1);
    // The lock comes while the interface holds a press. The button must get its release so that it
    // does not stay pressed, but no click, since the user did not let go over it.
    world.input().SetCursorLockMode(CursorLockMode::Locked);
    MouseFrame(world, {200, 200}, true);
    EXPECT_EQ(watched[0]->up, 1) << "the press is let go when the lock comes";
    MouseFrame(world, {200, 200}, false);
    world.input().SetCursorLockMode(CursorLockMode::None);
    // An extra idle frame after the unlock, to show that the release is not raised a second time.
    MouseFrame(world, {200, 200}, false);
    EXPECT_EQ(watched[0]->up, 1);
    EXPECT_EQ(watched[0]->click, 0);
}

TEST_F(UiFixture, TouchesStillClickWhileTheCursorIsLocked) {
    auto* button = Element("Button", 320, 540, 100, 100).AddComponent<Button>();
    Watch(*button);
    world.input().SetCursorLockMode(CursorLockMode::Locked);
    using Phase = InterfaceSystem::TouchPhase;
    // Touch y is measured from the top, so a quarter down is 540 pixels up from the bottom: the
    // centre of the button.
    ui->QueueTouch(3, Phase::Down, 0.25f, 0.25f);
    world.Step(1.0 / 60);
    ui->QueueTouch(3, Phase::Up, 0.25f, 0.25f);
    world.Step(1.0 / 60);
    EXPECT_EQ(watched[0]->down, 1);
    EXPECT_EQ(watched[0]->click, 1);
}

// A reader component records what the game sees in four frames while the button counts its clicks.
// The press is withheld from the game only if a control takes it, and then its hold and release
// are withheld too.
TEST_F(UiFixture, APressTheInterfaceTakesIsNotTheGamesMouse0) {
    auto* button = Element("Button", 200, 200, 80, 40).AddComponent<Button>();
    Watch(*button);
    Element("Label", 600, 200, 80, 40); // a plain image catches the pointer but is no control
    auto* reader = world.CreateObject("Reader").AddComponent<MouseReader>();
    struct Case {
        const char* what;
        CursorLockMode lock;
        Vec2 at;
        std::vector<std::string> seen; // press, hold, release, after
        int clicks;
    };
    const std::vector<std::string> game{"down", "held", "up", ""};
    // All four frames are empty. A game that saw a release without its press could act on half a
    // click.
    const std::vector<std::string> hidden{"", "", "", ""};
    for (const Case& c : {Case{"on the button", CursorLockMode::None, {200, 200}, hidden, 1},
                          Case{"on empty space", CursorLockMode::None, {900, 500}, game, 0},
                          Case{"on a plain image", CursorLockMode::None, {600, 200}, game, 0},
                          Case{"locked, over the button", CursorLockMode::Locked, {200, 200}, game, 0}}) {
        SCOPED_TRACE(c.what);
        world.input().SetCursorLockMode(c.lock);
        reader->seen.clear();
        // The counters run on through all the cases, so each case compares with the count at its
        // start.
        int before = watched[0]->click;
        MouseFrame(world, c.at, true);
        MouseFrame(world, c.at, true);
        MouseFrame(world, c.at, false);
        MouseFrame(world, c.at, false);
        EXPECT_EQ(reader->seen, c.seen);
        EXPECT_EQ(watched[0]->click - before, c.clicks);
    }
    // After a consumed press, the next one on empty space is the game's again.
    world.input().SetCursorLockMode(CursorLockMode::None);
    // One full press and release on the button, to check below that withholding does not carry
    // over to the next press.
    MouseFrame(world, {200, 200}, true);
    MouseFrame(world, {200, 200}, false);
    reader->seen.clear();
    MouseFrame(world, {900, 500}, true);
    EXPECT_EQ(reader->seen, std::vector<std::string>{"down"});
}

TEST_F(UiFixture, FirstFingerActsAsThePointer) {
    auto* button = Element("Button", 320, 540, 100, 100).AddComponent<Button>(); // a quarter across, a quarter down
    Watch(*button);
    using Phase = InterfaceSystem::TouchPhase;
    // Finger 7 becomes the pointer by touching first and stays it until it lifts. Finger 8 comes
    // and goes within the same frame without ending that press.
    ui->QueueTouch(7, Phase::Down, 0.25f, 0.25f);
    ui->QueueTouch(8, Phase::Down, 0.9f, 0.9f); // a second finger is ignored
    ui->QueueTouch(8, Phase::Up, 0.9f, 0.9f);
    world.Step(1.0 / 60);
    ui->QueueTouch(7, Phase::Up, 0.25f, 0.25f);
    world.Step(1.0 / 60);
    EXPECT_EQ(watched[0]->down, 1);
    EXPECT_EQ(watched[0]->click, 1);
}

TEST_F(UiFixture, CanvasScaleMapsScreenPixelsToCanvasUnits) {
    ui->SetScreenSize({2560, 1440}); // scale 2: canvas point (100, 100) is pixel (200, 200)
    auto* button = Element("Button", 100, 100, 20, 20).AddComponent<Button>();
    Watch(*button);
    // At scale 2 this pixel is canvas point (50, 50), outside the button's 90 to 110.
    Click({100, 100});
    EXPECT_EQ(watched[0]->click, 0);
    Click({200, 200});
    EXPECT_EQ(watched[0]->click, 1);
}

TEST_F(UiFixture, ToggleRaisesOnlyOnChange) {
    auto* toggle = Element("Toggle", 100, 100, 40, 40).AddComponent<Toggle>();
    std::vector<bool> seen;
    toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    toggle->SetIsOn(false); // unchanged
    // Changes the state without an event, so the SetIsOn(true) after it finds nothing to change
    // and raises nothing either.
    toggle->SetIsOnWithoutNotify(true);
    toggle->SetIsOn(true); // unchanged
    Click({100, 100});     // flips to off
    toggle->SetIsOn(true);
    // The click turns it off and the last call turns it on. The three calls before them leave no
    // entry.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(UiFixture, SliderClampsRoundsAndRaisesOnlyOnChange) {
    GameObject& go = Element("Slider", 200, 100, 200, 20); // spans x 100..300
    auto* slider = go.AddComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;
    std::vector<float> seen;
    slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    slider->SetValue(0); // unchanged
    // Clamped to the maximum before it is compared and reported, so listeners get 10 and not 25.
    slider->SetValue(25);
    EXPECT_EQ(slider->value, 10);
    slider->SetValue(12); // clamps to the same 10
    slider->SetValueWithoutNotify(3);
    EXPECT_EQ(slider->value, 3);
    slider->wholeNumbers = true;
    // Whole numbers round 4.4 to 4. The old value was the silently set 3, so this counts as a
    // change.
    slider->SetValue(4.4f);
    EXPECT_EQ(slider->value, 4);
    // Pressing at a quarter of the way and dragging to the end.
    ui->UpdateLayout();
    // The slider starts at x 100 and is 200 wide, so pixel 150 is a quarter of the way: 0.25 * 10
    // = 2.5.
    ui->PointerDown({150, 100});
    EXPECT_FLOAT_EQ(slider->value, 3); // 2.5 rounds to 3 (away from zero)
    // Pixel 400 is beyond the right end at 300. The drag goes on outside the slider and the value
    // stops at the maximum.
    ui->PointerMove({400, 100});
    ui->PointerUp({400, 100});
    EXPECT_EQ(slider->value, 10);
    // The 3 comes from the press, not from SetValueWithoutNotify. The release at the same point as
    // the last move adds no entry.
    EXPECT_EQ(seen, (std::vector<float>{10, 4, 3, 10}));
}

TEST_F(UiFixture, DropdownOptionsValueAndOpenList) {
    GameObject& go = Element("Dropdown", 200, 400, 200, 40);
    auto* dd = go.AddComponent<Dropdown>();
    GameObject& caption = world.CreateObject("Caption", &go);
    auto* text = caption.AddComponent<Text>();
    dd->captionText.Reset(text);
    std::vector<int> seen;
    dd->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
    // Filling the list shows the current option in the caption at once, but raises no event.
    dd->AddOptions({"Low", "Medium", "High"});
    EXPECT_EQ(text->text, "Low");
    dd->SetValue(0); // unchanged
    // Silent for listeners, yet the caption still has to follow the value.
    dd->SetValueWithoutNotify(1);
    EXPECT_EQ(text->text, "Medium");
    dd->SetValue(9); // clamps to the last
    EXPECT_EQ(dd->value, 2);
    // Open the list, then choose the first row (just below the control: y 340..380 centre 360).
    Click({200, 400});
    ASSERT_TRUE(dd->isExpanded());
    Click({200, 360});
    EXPECT_FALSE(dd->isExpanded());
    EXPECT_EQ(dd->value, 0);
    EXPECT_EQ(text->text, "Low");
    // A click elsewhere only closes it.
    Click({200, 400});
    Click({900, 100});
    EXPECT_FALSE(dd->isExpanded());
    // Without options the value is 0 and the caption is blank. The value was already 0 here, so no
    // event is due.
    dd->ClearOptions();
    EXPECT_EQ(dd->value, 0);
    EXPECT_EQ(text->text, "");
    // The first entry is the clamped 9 and the second the chosen row. Closing the list by clicking
    // elsewhere leaves the value alone.
    EXPECT_EQ(seen, (std::vector<int>{2, 0}));
}

// The interface and the on-screen touch controls side by side, fed the way SDL feeds them: the
// interface's event watch queues each finger event, then the window driver hands it to the
// devices. The look area is the right half; Jump sits in its bottom-right corner.
struct TouchFixture : UiFixture {
    using Phase = InterfaceSystem::TouchPhase;
    InputDevices* devices = nullptr;

    void SetUp() override {
        // Runs first because it creates the canvas and the interface system that the rest of the
        // fixture uses.
        UiFixture::SetUp();
        devices = &InputDevices::Of(world);
        TouchLayout layout;
        // Each area is x, y, width and height in screen fractions from the bottom-left. The stick
        // takes the lower-left 0.4 by 0.4.
        layout.joystick = {0.0f, 0.0f, 0.4f, 0.4f};
        layout.lookArea = {0.5f, 0.0f, 0.5f, 1.0f};
        // Look input is the finger's move in screen fractions times this: 0.2 across gives 20, and
        // 0.45 up gives 22.5.
        layout.lookSensitivity = {100.0f, 50.0f};
        layout.buttons = {{"Jump", {0.8f, 0.0f, 0.2f, 0.2f}, KeyCode::Space}};
        devices->SetTouchLayout(layout);
    }

    // (x, y) in fractions of the screen from the bottom-left; pixel (x * 1280, y * 720).
    void Finger(Phase phase, SDL_FingerID id, float x, float y) {
        // The interface must have the event before the devices do, since it decides whether the
        // finger is its own. Both get y from the top, hence 1 - y.
        ui->QueueTouch(id, phase, x, 1 - y);
        // Zeroed, and the motion fields dx and dy stay zero, so any look input must come from the
        // change in position.
        SDL_Event e{};
        e.type = phase == Phase::Down ? SDL_FINGERDOWN : phase == Phase::Move ? SDL_FINGERMOTION : SDL_FINGERUP;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = 1 - y;
        devices->HandleEvent(e);
    }
    Vec2 Look() { return {world.input().GetAxis("Mouse X"), world.input().GetAxis("Mouse Y")}; }
    void Frame() { world.Step(1.0 / 60); }
};

// Puts one element after another under the same finger path. Only a control that would take the
// press claims the finger; in all other cases the finger turns the view.
TEST_F(TouchFixture, AFingerOnAControlIsTheInterfacesAndAnyOtherStaysTheTouchControls) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> dress; // turns the plain image under the finger into the case
        bool looks;
    };
    const Case cases[] = {
        {"a button", [](GameObject& go) { go.AddComponent<Button>(); }, false},
        {"a toggle", [](GameObject& go) { go.AddComponent<Toggle>(); }, false},
        {"a slider", [](GameObject& go) { go.AddComponent<Slider>(); }, false},
        {"a dropdown",
         [](GameObject& go) {
             go.AddComponent<Dropdown>()->AddOptions({"Low", "High"});
         },
         false},
        {"a panel's button", [this](GameObject& go) { Element("Inner", 100, 100, 50, 50, &go).AddComponent<Button>(); },
         false},
        {"empty space", [](GameObject& go) { go.SetActive(false); }, true},
        {"a plain image", [](GameObject&) {}, true},
        {"an image that is no raycast target",
         [](GameObject& go) { go.GetComponent<UiImage>()->raycastTarget = false; }, true},
        {"a button that is not interactable", [](GameObject& go) { go.AddComponent<Button>()->interactable = false; },
         true},
        {"a button under a group that lets raycasts through",
         [](GameObject& go) {
             go.AddComponent<Button>();
             go.AddComponent<CanvasGroup>()->blocksRaycasts = false;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& go = Element("Element", 960, 360, 200, 200); // centred at (0.75, 0.5), in the look area
        c.dress(go);
        Finger(Phase::Down, 1, 0.75f, 0.5f);
        // Down and move come before a single frame, so that frame's look input is the whole path.
        // A claimed finger must stay claimed after leaving the element.
        Finger(Phase::Move, 1, 0.95f, 0.95f); // out of the element, still over the look area
        Frame();
        Vec2 look = Look();
        // The path is 0.2 across and 0.45 up, so 0.2 * 100 = 20 and 0.45 * 50 = 22.5.
        EXPECT_NEAR(look.x, c.looks ? 20.0f : 0.0f, 1e-3f);
        EXPECT_NEAR(look.y, c.looks ? 22.5f : 0.0f, 1e-3f);
        Finger(Phase::Up, 1, 0.95f, 0.95f);
        // Removed, with a frame run afterwards, so that the next case does not find this element
        // still under the finger.
        world.Destroy(&go);
        Frame();
    }
}

TEST_F(TouchFixture, AButtonOverATouchButtonClicksWithoutItsKeyAndAFingerFromElsewhereOnlyLooks) {
    // The button spans pixels 1052 to 1252 by 12 to 132, so (0.9, 0.1) and (0.92, 0.12) both lie
    // on it and on Jump.
    auto* button = Element("Pick", 1152, 72, 200, 120).AddComponent<Button>(); // over Jump, in the look area
    Watch(*button);
    Finger(Phase::Down, 1, 0.9f, 0.1f);
    Finger(Phase::Move, 1, 0.92f, 0.12f);
    Frame();
    EXPECT_EQ(watched[0]->down, 1);
    EXPECT_FALSE(world.input().GetKey(KeyCode::Space)) << "the touch button under it is not pressed";
    EXPECT_EQ(Look(), Vec2(0, 0));
    Finger(Phase::Up, 1, 0.92f, 0.12f);
    Frame();
    EXPECT_EQ(watched[0]->click, 1);
    // The key was not pressed, so lifting the finger must not report its release either.
    EXPECT_FALSE(world.input().GetKeyUp(KeyCode::Space));

    // Down on the empty look area, then over the button: it keeps looking, and presses nothing.
    Finger(Phase::Down, 2, 0.6f, 0.5f);
    // Who owns a finger is settled where it goes down. This one began at pixel (768, 360), off the
    // button, so it is the look area's: 0.3 * 100 = 30 across and -0.4 * 50 = -20 down.
    Finger(Phase::Move, 2, 0.9f, 0.1f);
    Frame();
    EXPECT_NEAR(Look().x, 30.0f, 1e-3f);
    EXPECT_NEAR(Look().y, -20.0f, 1e-3f);
    Finger(Phase::Up, 2, 0.9f, 0.1f);
    Frame();
    EXPECT_EQ(watched[0]->down, 1);
    EXPECT_EQ(watched[0]->click, 1);
}

TEST_F(TouchFixture, AnOpenListsRowIsTheInterfacesThoughNoElementLiesUnderIt) {
    GameObject& go = Element("Dropdown", 960, 400, 200, 40); // its rows hang below: row 0 is y 340..380
    auto* dd = go.AddComponent<Dropdown>();
    dd->AddOptions({"Low", "Medium", "High"});
    // Starts on the last option so that choosing row 0 shows as a change.
    dd->SetValueWithoutNotify(2);
    Click({960, 400});
    ASSERT_TRUE(dd->isExpanded());
    Finger(Phase::Down, 1, 0.75f, 0.5f); // pixel (960, 360): row 0
    // Pixel y is 374.4, still within row 0. The small move would turn the view if the list did not
    // claim the finger.
    Finger(Phase::Move, 1, 0.75f, 0.52f);
    Frame();
    EXPECT_EQ(Look(), Vec2(0, 0));
    Finger(Phase::Up, 1, 0.75f, 0.5f);
    Frame();
    EXPECT_EQ(dd->value, 0);
    EXPECT_FALSE(dd->isExpanded());
}

TEST_F(TouchFixture, WhileOneThumbWalksTheOtherCanStillPressAButton) {
    auto* button = Element("Pick", 960, 360, 200, 200).AddComponent<Button>();
    Watch(*button);
    // This is the centre of the stick's area. The move then goes 0.2 straight up to its edge,
    // which gives a full 1 on the vertical axis.
    Finger(Phase::Down, 1, 0.2f, 0.2f); // the stick; no element there
    Finger(Phase::Move, 1, 0.2f, 0.4f);
    Frame();
    // The second finger to touch, but the first to land on a control, so it gets the interface's
    // pointer. The stick's finger is still down all the while.
    Finger(Phase::Down, 2, 0.75f, 0.5f);
    Frame();
    EXPECT_EQ(watched[0]->down, 1) << "the walking thumb does not hold the interface's pointer";
    Finger(Phase::Up, 2, 0.75f, 0.5f);
    Frame();
    EXPECT_EQ(watched[0]->click, 1);
    EXPECT_EQ(Look(), Vec2(0, 0));
    EXPECT_NEAR(world.input().GetAxis("Vertical"), 1.0f, 1e-5f) << "and the stick still walks";
}

TEST_F(TouchFixture, TheClaimGoesWithTheInterfaceSystem) {
    Element("Pick", 960, 360, 200, 200).AddComponent<Button>();
    // A second system showing the canvas instead, made by hand so the test can end it.
    auto* canvas = canvasObject->GetComponent<Canvas>();
    // Held by a unique_ptr so that the test can destroy it while the world and the devices live
    // on.
    auto other = std::make_unique<InterfaceSystem>(world);
    other->SetScreenSize({1280, 720});
    other->AddCanvas(canvas);
    // The fixture's own system must show nothing here, or it could claim the finger itself and
    // hide whether the other one does.
    ui->RemoveCanvas(canvas);
    Finger(Phase::Down, 1, 0.75f, 0.5f);
    Finger(Phase::Move, 1, 0.95f, 0.95f);
    Frame();
    EXPECT_EQ(Look(), Vec2(0, 0)) << "the other system claims the finger";
    Finger(Phase::Up, 1, 0.95f, 0.95f);

    other.reset(); // its claim must not outlive it (nor be asked after it went)
    // The same path with a new finger. The button still exists, but no system shows its canvas any
    // more, so the view turns by 0.2 * 100 = 20.
    Finger(Phase::Down, 2, 0.75f, 0.5f);
    Finger(Phase::Move, 2, 0.95f, 0.95f);
    Frame();
    EXPECT_NEAR(Look().x, 20.0f, 1e-3f);
}

} // namespace
// Covers both sources of a RawImage: first a texture path with a picked part of the picture, then
// pixels set from code, which the draw list refers to by the image's own key.
TEST_F(UiFixture, ARawImageShowsItsUvRectAndCodePixelsUnderTheirOwnKey) {
    // Built by hand because Element would add a UiImage, and a single batch is expected below.
    GameObject& go = world.CreateObject("Video", canvasObject);
    auto* rt = go.AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {50, 50};
    rt->sizeDelta = {100, 100};
    auto* raw = go.AddComponent<RawImage>();
    raw->texture = "textures/poster.png";
    // Offset 0.25 and width 0.5 pick the band from u 0.25 to 0.75, the two values checked on the
    // first two vertices.
    raw->uvOffset = {0.25f, 0};
    raw->uvSize = {0.5f, 1};
    UiDrawList list;
    ui->BuildDrawList(list);
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, "textures/poster.png");
    ASSERT_EQ(list.vertices.size(), 6u);
    // Bottom-left corner shows the left of the picked band, at the bottom of the picture.
    EXPECT_FLOAT_EQ(list.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(list.vertices[0].v, 1.0f);
    EXPECT_FLOAT_EQ(list.vertices[1].u, 0.75f);
    // A picture named by path needs no pixels from code, so the list carries none.
    EXPECT_TRUE(list.codeTextures.empty());

    // Two pixels of four bytes each, one red and one green. The version goes up with each accepted
    // frame.
    raw->SetPixels(2, 1, {255, 0, 0, 255, 0, 255, 0, 255});
    EXPECT_EQ(raw->pixelsVersion(), 1u);
    // A 2 by 2 image needs 16 bytes and gets 3. A refused call must leave size and version as they
    // were.
    raw->SetPixels(2, 2, {1, 2, 3}); // refused: the old frame stays
    EXPECT_EQ(raw->pixelsVersion(), 1u);
    EXPECT_EQ(raw->pixelWidth(), 2);
    ui->BuildDrawList(list);
    ASSERT_EQ(list.codeTextures.size(), 1u);
    // Once pixels are set they take the place of the path, although the texture field still holds
    // it.
    EXPECT_EQ(list.batches[0].texture, raw->TextureKey());
    // Searching backward from position 0 can match only at the very start, so this checks the
    // key's prefix.
    EXPECT_EQ(raw->TextureKey().rfind("raw:", 0), 0u);
}

} // namespace engine
