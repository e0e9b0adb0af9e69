/*
 * Loads JSON scene files into a World and checks the objects, field values, references, event
 * bindings and template copies that come out, then checks that broken files are refused with a
 * message while the running scene stays as it was. Load puts one file in the build list under the
 * name Test and loads it at once; Root, Child and ProbeOf then lead from the world's root list to
 * the component under test. Tracker's static counters and journal show which lifecycle steps ran.
 * The last test calls ReadSceneText directly, without a World, and looks at the error text and the
 * blueprint it returns.
 */
#include "engine/scene/SceneFile.h"

#include "engine/core/AssetSource.h"

#include "SceneTestTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine::scenetest {
namespace {

using ::testing::HasSubstr;

// The tolerance is absolute, 1e-4 on each axis, so an expected 4.5 accepts roughly 4.4999 to
// 4.5001. EXPECT_NEAR does not end the test, so one run reports each axis that is off, labelled
// with what was compared.
void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class SceneFileTest : public ::testing::Test {
protected:
    // Tracker's state is static and outlives a test, so counts left by an earlier test would break
    // exact expectations such as zero awakes.
    void SetUp() override {
        RegisterTypes();
        Tracker::Reset();
    }

    // Loads one file as the scene "Test"; false (with the reason in the log) when it fails.
    bool Load(const std::string& path) {
        // The new list replaces the old one, so Test is the single entry and has build index 0.
        world.scenes().SetBuildList({{"Test", path}});
        bool ok = world.scenes().LoadSceneImmediate("Test");
        // This records a failure together with the log but does not stop the test. Callers wrap
        // Load in ASSERT_TRUE so that they end before touching roots that were not created.
        EXPECT_TRUE(ok) << AllLines(log);
        return ok;
    }

    // Gives null past the end instead of reading out of range. A caller that dereferences the
    // result at once relies on the file having that many roots.
    GameObject* Root(size_t i) const { return i < world.roots().size() ? world.roots()[i] : nullptr; }
    static GameObject& Child(GameObject& o, std::string_view path) {
        // The path is relative to the given object and steps down with slashes, as in
        // "Hand/Finger". A wrong path throws, which GoogleTest reports as a failure of that test,
        // with the path and the starting object in the message, rather than a crash on a null
        // pointer.
        Transform* t = o.transform().Find(path);
        if (!t) throw std::runtime_error("no child " + std::string(path) + " under " + o.name());
        return t->gameObject();
    }
    static Probe& ProbeOf(GameObject& o) {
        // Fits objects with one Probe. The player carries two, so tests that need a particular one
        // fetch the list with GetComponents and index it.
        Probe* p = o.GetComponent<Probe>();
        if (!p) throw std::runtime_error("no probe on " + o.name());
        return *p;
    }

    // world must stay declared before log: members are built in this order and destroyed in
    // reverse, so the capture is created from a living log and is gone before the world is.
    World world{TestWorldOptions()};
    LogCapture log{world.log()};
};

TEST_F(SceneFileTest, ObjectsGetTheirNamesTagsLayersActiveFlagsPlacementAndChildren) {
    ASSERT_TRUE(Load("scenes/Probes.json"));
    // A fatal check, since the roots are dereferenced below and Root gives null for a missing one.
    ASSERT_EQ(world.roots().size(), 4u);
    GameObject& player = *Root(0);
    EXPECT_EQ(player.name(), "Player");
    EXPECT_EQ(player.tag(), "Player");
    EXPECT_EQ(player.layer(), 8);
    EXPECT_TRUE(player.activeInHierarchy());
    ExpectNear(player.transform().localPosition(), {1, 2, 3}, "position");
    // A quaternion and its negation describe the same rotation, so the dot product of equal
    // rotations may be 1 or -1. The absolute value accepts both.
    EXPECT_NEAR(std::fabs(Dot(player.transform().localRotation(), Quat::Euler(0, 90, 0))), 1.0f, 1e-5f);
    // The dot product above compares with Quat::Euler itself and would also pass if that function
    // turned the wrong way. The forward vector pins the direction: a yaw of 90 must end on +X.
    ExpectNear(player.transform().forward(), {1, 0, 0}, "rotation [0, 90, 0] is a yaw of 90 degrees");
    ExpectNear(player.transform().localScale(), {2, 2, 2}, "scale");

    GameObject& hand = Child(player, "Hand");
    EXPECT_EQ(hand.transform().parent(), &player.transform());
    // The player stands at (1, 2, 3), so the hand is offset by (2, 0, 0) in world space. With the
    // player's scale of 2 and its forward on +X, that is one unit along the player's own forward
    // axis.
    ExpectNear(hand.transform().position(), {3, 2, 3}, "a child is placed in its parent's space");
    GameObject& finger = Child(player, "Hand/Finger");
    EXPECT_FALSE(finger.activeSelf());
    // The counter covers the whole world, not just the finger, so a Tracker on an active object of
    // this scene file could raise it too.
    EXPECT_EQ(Tracker::awakes, 0) << "a component of an inactive object is not created yet";

    EXPECT_EQ(Root(1)->name(), "Lamp");
    EXPECT_FALSE(Root(1)->activeSelf());
    EXPECT_EQ(Root(2)->name(), "Nameless");
    EXPECT_EQ(Root(2)->tag(), "Untagged");
    EXPECT_EQ(Root(2)->layer(), 0);
    EXPECT_EQ(Root(3)->name(), "GameObject") << "an object with neither id nor name";
    ExpectNear(Root(3)->transform().localScale(), {1, 1, 1}, "default scale");

    const DataValue* nav = world.scenes().GetActiveSceneSettings().Find("navigation");
    ASSERT_NE(nav, nullptr);
    // Exact equality holds as long as the number stays a double from file to caller. A detour
    // through float would give about 0.400000006 and fail here.
    EXPECT_EQ(nav->Find("agentRadius")->AsNumber(), 0.4);
}

TEST_F(SceneFileTest, ComponentsReadTheGivenFieldsAndKeepTheCodeDefaultsForTheRest) {
    ASSERT_TRUE(Load("scenes/Probes.json"));
    GameObject& player = *Root(0);
    std::vector<Probe*> probes = player.GetComponents<Probe>();
    // The order of this list matters: the first entry must be the probe with the values below, the
    // second the one checked at the end.
    ASSERT_EQ(probes.size(), 2u);
    const Probe& p = *probes[0];
    EXPECT_EQ(p.count, 42);
    EXPECT_EQ(p.label, "hero");
    EXPECT_EQ(p.mood, Mood::Terrified);
    EXPECT_EQ(p.tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(p.inner.depth, 4);
    EXPECT_EQ(p.inner.label, "in");
    // Not in the file: the C++ initialisers.
    EXPECT_EQ(p.speed, 1.5f);
    EXPECT_FALSE(p.armed);
    EXPECT_EQ(p.small, 5);
    EXPECT_EQ(p.offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(p.plain, Plain::Zero);
    EXPECT_EQ(p.numbers, (std::vector<int>{1, 2}));
    // The second probe sits on the same object, so its values show that 42 and "hero" from the
    // first did not leak into it.
    EXPECT_EQ(probes[1]->count, 2);
    EXPECT_EQ(probes[1]->label, "probe");

    Probe& lampProbe = ProbeOf(*Root(1));
    EXPECT_FALSE(lampProbe.enabled()) << "\"enabled\": false";
    EXPECT_TRUE(p.enabled());
}

TEST_F(SceneFileTest, ReferencesResolveByObjectIdAndByComponentId) {
    ASSERT_TRUE(Load("scenes/Probes.json"));
    GameObject& player = *Root(0);
    GameObject& lamp = *Root(1);
    std::vector<Probe*> probes = player.GetComponents<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    Probe& playerProbe = *probes[0];
    Probe& second = *probes[1];
    Probe& lampProbe = ProbeOf(lamp);

    // The field's type decides what an id yields: here the object itself, for anchor the object's
    // transform, for buddy a Probe on the object.
    EXPECT_EQ(playerProbe.other.Get(), &lamp);
    EXPECT_EQ(playerProbe.anchor.Get(), &Child(player, "Hand").transform());
    EXPECT_EQ(playerProbe.buddy.Get(), &lampProbe) << "an object id takes the object's first component of the type";
    // The list keeps one slot per entry. The third refers to nothing and is null, yet it counts,
    // so the size is 3 and later indices would not shift.
    ASSERT_EQ(playerProbe.crowd.size(), 3u);
    EXPECT_EQ(playerProbe.crowd[0].Get(), &second) << "by component id";
    EXPECT_EQ(playerProbe.crowd[1].Get(), &lampProbe);
    EXPECT_EQ(playerProbe.crowd[2].Get(), nullptr);
    ASSERT_EQ(playerProbe.things.size(), 2u);
    EXPECT_EQ(playerProbe.things[0].Get(), &Child(player, "Hand/Finger")) << "an inactive object is still referenced";
    EXPECT_EQ(playerProbe.things[1].Get(), &player) << "an object may reference itself";
    EXPECT_EQ(second.buddy.Get(), &playerProbe);
    // The player's probe points forward to the lamp and this one points back to the player. No
    // creation order could satisfy both, so references can be filled in only once both objects
    // exist.
    EXPECT_EQ(lampProbe.other.Get(), &player) << "a reference back to an earlier object";
}

TEST_F(SceneFileTest, FileBindingsCallTheOperationOnTheReferencedComponent) {
    ASSERT_TRUE(Load("scenes/Probes.json"));
    std::vector<Probe*> probes = Root(0)->GetComponents<Probe>();
    ASSERT_EQ(probes.size(), 2u);
    Probe& playerProbe = *probes[0];
    Probe& lampProbe = ProbeOf(*Root(1));

    // One Invoke reaches two different components: the lamp's probe counts the ping and the
    // player's own probe receives the label.
    playerProbe.onPing.Invoke();
    EXPECT_EQ(lampProbe.pings, 1);
    EXPECT_EQ(playerProbe.lastLabel, "pinged") << "the static argument";
    // The same call carries 8 to the player's second probe, while the binding on the lamp's probe
    // has its own argument in the file and passes 3 instead.
    playerProbe.onValue.Invoke(8);
    EXPECT_EQ(probes[1]->lastValue, 8) << "the event's value";
    EXPECT_EQ(lampProbe.lastValue, 3) << "the static argument wins over the event's value";

    // This drops listeners added in code. The bindings from the file remain, so the next Invoke
    // takes the lamp's count from 1 to 2.
    playerProbe.onPing.RemoveAllListeners();
    playerProbe.onPing.Invoke();
    EXPECT_EQ(lampProbe.pings, 2) << "clearing listeners keeps the file's bindings";
}

TEST_F(SceneFileTest, TemplateInstancesAreSeparateCopiesWithTheirOverrides) {
    ASSERT_TRUE(Load("scenes/Doors.json"));
    ASSERT_EQ(world.roots().size(), 3u);
    GameObject& door1 = *Root(0);
    GameObject& door2 = *Root(1);
    GameObject& watcher = *Root(2);
    EXPECT_EQ(door1.name(), "FrontDoor") << "the instance's name";
    EXPECT_EQ(door2.name(), "Door") << "the template's name when the instance gives none";
    EXPECT_EQ(door1.tag(), "Door");
    EXPECT_EQ(door2.tag(), "BackDoor");
    ExpectNear(door1.transform().position(), {4, 0, 2}, "door1");
    ExpectNear(door2.transform().position(), {-4, 0, 2}, "door2");
    // The hinge stands 0.5 along x from its door, so moving the instance to x = 4 puts it at 4.5:
    // children follow the instance's placement.
    ExpectNear(Child(door1, "Hinge").transform().position(), {4.5f, 0, 2}, "door1 hinge");

    GameObject& hinge1 = Child(door1, "Hinge");
    GameObject& hinge2 = Child(door2, "Hinge");
    // Compares addresses. If both doors shared one hinge, the per-copy checks below would look at
    // the same object twice and prove nothing.
    ASSERT_NE(&hinge1, &hinge2);
    Probe& frame1 = ProbeOf(door1);
    Probe& frame2 = ProbeOf(door2);
    Probe& hingeProbe1 = ProbeOf(hinge1);
    Probe& hingeProbe2 = ProbeOf(hinge2);

    // Overrides on the root ("") and on a child path; the other copy keeps the template's values.
    EXPECT_EQ(frame1.label, "front");
    EXPECT_EQ(frame2.label, "frame");
    EXPECT_EQ(hingeProbe1.count, 10);
    EXPECT_TRUE(hingeProbe1.armed);
    EXPECT_EQ(hingeProbe2.count, 1);
    EXPECT_FALSE(hingeProbe2.armed);
    // The pin of the first door refers to a probe in the second door, a later root, so an
    // override's reference has to wait until both copies are built.
    EXPECT_EQ(ProbeOf(Child(door1, "Hinge/Pin")).buddy.Get(), &hingeProbe2) << "an override reaching the other copy";
    EXPECT_EQ(ProbeOf(Child(door2, "Hinge/Pin")).buddy.Get(), nullptr);

    // References inside the template stay inside each copy.
    EXPECT_EQ(frame1.other.Get(), &hinge1);
    EXPECT_EQ(frame1.buddy.Get(), &hingeProbe1);
    EXPECT_EQ(frame2.other.Get(), &hinge2);
    EXPECT_EQ(frame2.buddy.Get(), &hingeProbe2);
    EXPECT_EQ(hingeProbe1.other.Get(), &door1) << "the template root's own id names the instance root";
    EXPECT_EQ(hingeProbe2.other.Get(), &door2);

    // The instance's extra components join the root.
    EXPECT_NE(door2.GetComponent<Tracker>(), nullptr);
    // The first door is the control: a Tracker here would mean that the second instance's extra
    // component had been added to the shared template.
    EXPECT_EQ(door1.GetComponent<Tracker>(), nullptr);

    // From outside: "<instance id>/<inner id>".
    Probe& w = ProbeOf(watcher);
    // The instance id in front keeps equal inner ids apart. An instance "d" of a template holding
    // "hinge" yields "d/hinge", the form that the last test in this file checks on the blueprint.
    EXPECT_EQ(w.other.Get(), &hinge1);
    EXPECT_EQ(w.buddy.Get(), &hingeProbe2);
    ASSERT_EQ(w.things.size(), 2u);
    EXPECT_EQ(w.things[0].Get(), &door1);
    EXPECT_EQ(w.things[1].Get(), &door2);
    ASSERT_EQ(w.crowd.size(), 2u);
    EXPECT_EQ(w.crowd[0].Get(), &frame1);
    EXPECT_EQ(w.crowd[1].Get(), &hingeProbe1);
}

TEST_F(SceneFileTest, TemplatesNestInsideTemplates) {
    ASSERT_TRUE(Load("scenes/Nested.json"));
    ASSERT_EQ(world.roots().size(), 4u);
    GameObject& house1 = *Root(0);
    GameObject& house2 = *Root(1);
    GameObject& porch = *Root(2);
    GameObject& watcher = *Root(3);
    ExpectNear(house1.transform().position(), {10, 0, 0}, "house1");
    ExpectNear(house2.transform().position(), {20, 0, 0}, "house2");

    // Both houses come from one template and go through the same checks, so a reference that
    // strayed into the other house shows up as a wrong address.
    for (GameObject* house : {&house1, &house2}) {
        // Both passes fail on the same source lines, so the trace has to say which house was being
        // checked.
        SCOPED_TRACE(house == &house1 ? "house1" : "house2");
        GameObject& entry = Child(*house, "Entry");
        GameObject& hinge = Child(*house, "Entry/Hinge");
        Probe& probe = ProbeOf(*house);
        EXPECT_EQ(probe.other.Get(), &hinge) << "a reference into the nested instance stays in this house";
        EXPECT_EQ(probe.buddy.Get(), &ProbeOf(entry));
        EXPECT_EQ(ProbeOf(hinge).count, 5) << "the outer template's override";
        EXPECT_EQ(ProbeOf(hinge).other.Get(), &entry) << "the inner template's references stay in its copy";
    }

    EXPECT_EQ(porch.name(), "Porch");
    // The hinge hangs directly under the porch, with no level such as "Entry" between. When a
    // template's root is itself an instance, the two roots become one object.
    EXPECT_EQ(ProbeOf(Child(porch, "Hinge")).count, 3) << "a template whose root is an instance of another";
    EXPECT_EQ(ProbeOf(Child(porch, "Hinge")).other.Get(), &porch);

    Probe& w = ProbeOf(watcher);
    EXPECT_EQ(w.buddy.Get(), &ProbeOf(Child(house2, "Entry/Hinge")));
    EXPECT_EQ(w.other.Get(), &Child(porch, "Hinge"));
    ASSERT_EQ(w.things.size(), 3u);
    EXPECT_EQ(w.things[0].Get(), &house1);
    // This entry and the next end at the same object, because the porch stands for the outer
    // template's root and the inner one's at once.
    EXPECT_EQ(w.things[1].Get(), &porch);
    EXPECT_EQ(w.things[2].Get(), &porch);
}

// A template shared by scenes (the play interface) gets its bindings from each scene: an override
// may point a nested object's field or event at an object of the scene, and switch off or move a
// nested object the scene does not use.
TEST_F(SceneFileTest, AnInstanceBindsItsTemplateToTheSceneAndSwitchesPartsOff) {
    ASSERT_TRUE(Load("scenes/PanelScene.json"));
    ASSERT_EQ(world.roots().size(), 3u);
    GameObject& manager = *Root(0);
    GameObject& panel = *Root(1);
    GameObject& watcher = *Root(2);
    GameObject& ok = Child(panel, "Buttons/Ok");
    GameObject& extra = Child(panel, "Buttons/Extra");

    Probe& okProbe = ProbeOf(ok);
    EXPECT_EQ(okProbe.other.Get(), &manager) << "an override's reference resolves in the scene";
    // The ping is raised on a button inside the template copy, and the count is then read on the
    // manager, which lives outside it.
    okProbe.onPing.Invoke();
    EXPECT_EQ(ProbeOf(manager).pings, 1) << "an override's binding calls the scene's object";

    EXPECT_FALSE(extra.activeSelf());
    EXPECT_EQ(extra.tag(), "Spare");
    EXPECT_EQ(extra.layer(), 5);
    // The local position is compared, so the result does not depend on where the panel stands.
    ExpectNear(extra.transform().localPosition(), {1, 2, 3}, "extra");
    EXPECT_TRUE(ok.activeSelf()) << "the other parts keep the template's flags";
    EXPECT_EQ(ok.tag(), "Untagged");
    EXPECT_EQ(panel.tag(), "Hud") << "the root's own flags through an override as well";

    Probe& w = ProbeOf(watcher);
    EXPECT_EQ(w.buddy.Get(), &okProbe);
    // The note was added by the instance rather than by the template, so its id belongs to the
    // scene and takes no instance prefix.
    EXPECT_EQ(w.other.Get(), &Child(panel, "Note")) << "the instance's own children keep the scene's ids";
}

// Every kind of broken file fails its load with a message naming the file, the object and the
// field, and the scene before it stays exactly as it was: no object of the broken file is kept
// and none of its components ran a step.
TEST_F(SceneFileTest, ABrokenFileFailsWithAMessageAndLeavesTheSceneAlone) {
    // Each fragment must occur somewhere in the one error message. Their order and the words
    // between them are not checked.
    struct Case {
        const char* file;
        std::vector<std::string> fragments;
        const char* namedFile = nullptr; // where the fault is written, when not the scene file itself
    };
    // A message names the file that holds the fault, which for the template loops is not the
    // scene. In the loop of two, LoopA is said to contain itself, but LoopB holds the instance
    // that closes the circle, so LoopB.json is the name expected.
    const Case cases[] = {
        {"Malformed.json", {"malformed JSON", "line 3, column 37"}},
        {"HugeNumber.json", {"malformed JSON", "line 4", "1e400"}},
        {"UnknownComponent.json", {"object 'Lamp' (id 'lamp')", "unknown component type 'Flashlight'"}},
        {"UnknownField.json", {"object 'Lamp'", "component 'SceneProbe'", "field 'brightness'", "unknown field"}},
        {"WrongValueType.json",
         {"object 'Lamp'", "component 'SceneProbe'", "field 'count'", "expected an integer, got 1.5"}},
        {"DanglingReference.json", {"object 'Lamp'", "field 'buddy'", "no object or component with id 'ghost'"}},
        {"DuplicateId.json", {"object 'Shelf'", "the id 'lamp' is used twice"}},
        {"BadId.json", {"an object id must be a non-empty string without '/'", "\"lamp/1\""}},
        {"UnknownKey.json", {"object 'Lamp'", "unknown key 'colour'"}},
        {"UnknownRootKey.json", {"unknown key 'lighting'"}},
        {"BadLayer.json", {"object 'Lamp'", "layer", "0..31"}},
        {"MissingTemplate.json", {"object 'door1'", "template 'templates/Nope.json' cannot be read"}},
        {"MalformedTemplate.json", {"object 'door1'", "templates/BrokenJson.json", "malformed JSON", "line 1"}},
        {"SelfTemplate.json",
         {"object 'again'", "template 'templates/Loop.json' contains itself"},
         "templates/Loop.json"},
        {"MutualTemplates.json",
         {"object 'a'", "template 'templates/LoopA.json' contains itself"},
         "templates/LoopB.json"},
        {"BadOverride.json",
         {"object 'door1'", "override 'Hinge'", "component 'SceneProbe'", "field 'squeak'", "unknown field"}},
        {"BadObjectOverride.json",
         {"object 'door1'", "override 'Hinge', GameObject", "unknown key 'visible'", "active"}},
        {"UnknownOperation.json", {"object 'Lamp'", "field 'onPing'", "has no operation 'Explode'"}},
        {"TemplateDanglingReference.json",
         {"object 'Watcher'", "field 'other'", "no object or component with id 'door1/handle'"}},
        {"DoesNotExist.json", {"cannot be read"}},
    };
    // The good scene is loaded and stepped once, so its Tracker is awake and updating. The counts
    // taken next are the baseline that each broken file must leave unchanged.
    ASSERT_TRUE(Load("scenes/First.json"));
    world.Step(0.02);
    const size_t objectsBefore = world.objectCount();
    const int awakesBefore = Tracker::awakes;
    ASSERT_EQ(awakesBefore, 1);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string("scenes/broken/") + c.file;
        // The list is replaced in each round, so First is entered again next to the broken file.
        // It stays listed under the name of the running scene.
        world.scenes().SetBuildList({{"Test", "scenes/First.json"}, {"Broken", path}});
        log.Clear();
        world.scenes().LoadScene("Broken");
        // LoadScene leaves the work to the end of the frame, so the error appears only after this
        // step.
        world.Step(0.02);

        // One record per failed load, however many problems the file has. The log was cleared
        // above, so earlier rounds do not count.
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << AllLines(log);
        // Calling back() on an empty list is undefined behaviour. With no record the message is
        // empty, and the checks below fail instead of crashing.
        const std::string message = log.Records().empty() ? "" : log.Records().back().message;
        EXPECT_THAT(message, HasSubstr("Scene 'Broken' was not loaded"));
        EXPECT_THAT(message, HasSubstr(c.namedFile ? c.namedFile : path)) << "the message names the file";
        for (const std::string& f : c.fragments) EXPECT_THAT(message, HasSubstr(f));

        EXPECT_EQ(world.scenes().GetActiveScene().name, "Test");
        EXPECT_EQ(world.objectCount(), objectsBefore);
        EXPECT_NE(world.Find("First"), nullptr);
        EXPECT_EQ(Tracker::awakes, awakesBefore) << "a component of the broken file ran its creation step";
        EXPECT_EQ(Tracker::destroys, 0) << "the old scene was torn down";
        // Tries the same file through the other entry point. It comes after the log checks because
        // this second failure may add records of its own.
        EXPECT_FALSE(world.scenes().LoadSceneImmediate("Broken")) << "the immediate load fails the same way";
        EXPECT_EQ(world.objectCount(), objectsBefore);
    }
    world.Step(0.02);
    EXPECT_EQ(Tracker::journal.back(), "First.Update") << "the old scene goes on running";
}

// The read pass touches no world (background loads run it on a worker) and reports every
// problem it finds, not just the first.
TEST_F(SceneFileTest, ReadingNeedsNoWorldAndReportsEveryProblem) {
    // The text is passed in directly, but templates it mentions are read through this source. The
    // last argument of ReadSceneText is the name that messages use for the text.
    FolderAssetSource assets(ContentDirectory());
    // Two objects with four faults: an unknown key, an unknown component type, an unknown field
    // and a repeated id. The reader must carry on after each one for all four to reach r.error.
    const char* text = R"({"objects": [
        {"id": "a", "colour": 1, "components": [{"type": "Nope"}, {"type": "SceneProbe", "fields": {"nope": 1}}]},
        {"id": "a"}]})";
    SceneReadResult r = ReadSceneText(assets, text, "inline.json");
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.error, HasSubstr("inline.json: object 'a': unknown key 'colour'"));
    EXPECT_THAT(r.error, HasSubstr("unknown component type 'Nope'"));
    EXPECT_THAT(r.error, HasSubstr("field 'nope'"));
    EXPECT_THAT(r.error, HasSubstr("the id 'a' is used twice"));

    SceneReadResult settings = ReadSceneText(assets, R"({"objects": [], "settings": 3})", "inline.json");
    EXPECT_FALSE(settings.ok());
    EXPECT_THAT(settings.error, HasSubstr("\"settings\" must be an object"));

    SceneReadResult fine = ReadSceneText(assets, R"({"objects": [{"template": "templates/Door.json", "id": "d"}]})",
                                         "inline.json");
    // A fatal check, because the blueprint is dereferenced next.
    ASSERT_TRUE(fine.ok()) << fine.error;
    ASSERT_EQ(fine.blueprint->roots.size(), 1u);
    EXPECT_EQ(fine.blueprint->roots[0].id, "d");
    ASSERT_EQ(fine.blueprint->roots[0].children.size(), 1u);
    // The instance id, a slash and the template's inner id form the id of a copied child. This is
    // why an id written in a file may not contain a slash itself.
    EXPECT_EQ(fine.blueprint->roots[0].children[0].id, "d/hinge");
}

} // namespace
} // namespace engine::scenetest
