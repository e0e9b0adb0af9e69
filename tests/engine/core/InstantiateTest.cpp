// Copying an object tree: components, reflected field values, references into the copy, and the
// lifecycle of the copy.

#include "engine/core/Reflection.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using testing::Only;
using testing::Recorder;
using testing::Step;
using testing::TestWorld;
using testing::Without;
using Lines = std::vector<std::string>;

// Holds one field of every kind Instantiate must copy or remap.
class Linker : public Component {
public:
    int count = 0;
    std::string text;
    Vec3 offset;
    std::vector<int> numbers;
    // The next four references are pointed inside the copied tree by the tests, one for each kind
    // of target: an object, a component by base type, one by its own type, and a transform.
    Ref<GameObject> object;
    Ref<Component> component;
    Ref<Recorder> recorder;
    Ref<Transform> place;
    // These two are pointed outside the copied tree and must come through unchanged.
    Ref<GameObject> outside;
    Ref<Component> outsideComponent;
    int countSeenInAwake = -1; // not reflected

    // Only fields listed here are copied, so a new field that the copy should carry must be added
    // to this chain too.
    static void Reflect(TypeBuilder<Linker>& t) {
        t.Field("count", &Linker::count)
            .Field("text", &Linker::text)
            .Field("offset", &Linker::offset)
            .Field("numbers", &Linker::numbers)
            .Field("object", &Linker::object)
            .Field("component", &Linker::component)
            .Field("recorder", &Linker::recorder)
            .Field("place", &Linker::place)
            .Field("outside", &Linker::outside)
            .Field("outsideComponent", &Linker::outsideComponent);
    }

protected:
    // Saves the value as it stood at wake-up, which tells a field copied before Awake from one
    // filled in later.
    void Awake() override { countSeenInAwake = count; }
};

// Not registered: Instantiate cannot copy it.
class Unlisted : public Component {};

class InstantiateTest : public ::testing::Test {
protected:
    // Instantiate finds a component's type through the registry, so this must run before a test
    // copies a Linker. It runs again for each test on the same shared registry.
    void SetUp() override { TypeRegistry::Instance().Register<Linker>("TestLinker"); }
    TestWorld tw;
};

// Compares each axis on its own, so a failure shows which one is off; what names the value being
// checked.
void ExpectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

TEST_F(InstantiateTest, CopiesTheTreeWithItsComponentsFieldValuesAndPlacement) {
    GameObject& crate = tw.Create("Crate");
    crate.SetTag("Loot");
    crate.SetLayer(5);
    crate.transform().SetLocalPosition({1, 2, 3});
    crate.transform().SetLocalEulerAngles({0, 30, 0});
    crate.transform().SetLocalScale({2, 2, 2});
    GameObject& lid = tw.Create("Lid", &crate);
    lid.transform().SetLocalPosition({0, 1, 0});
    // A second child, there to show that the copy keeps the children in order.
    tw.Create("Hinge", &crate);
    Linker& link = *lid.AddComponent<Linker>();
    link.count = 7;
    link.text = "oak";
    link.offset = {0.5f, 0, -1};
    link.numbers = {3, 1, 4};
    Recorder& rec = tw.AddRecorder(crate);
    // Both values differ from what the test expects of a fresh recorder, so finding them on the
    // copy shows they were carried over.
    rec.recordFrameSteps = false;
    rec.pings = 2;

    GameObject* copy = tw->Instantiate(crate);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &crate);
    EXPECT_EQ(copy->name(), "Crate(Clone)");
    EXPECT_EQ(copy->tag(), "Loot");
    EXPECT_EQ(copy->layer(), 5);
    ExpectNear(copy->transform().position(), {1, 2, 3}, "position");
    // Rotations are compared by the angle between them, in degrees, which avoids comparing
    // quaternion parts that may differ in sign for the same turn.
    EXPECT_LT(Angle(copy->transform().rotation(), Quat::Euler(0, 30, 0)), 0.05f);
    ExpectNear(copy->transform().localScale(), {2, 2, 2}, "scale");
    EXPECT_EQ(copy->transform().parent(), nullptr);

    ASSERT_EQ(copy->transform().childCount(), 2);
    GameObject& lidCopy = copy->transform().GetChild(0)->gameObject();
    // Only the root's name gets the (Clone) suffix; children keep theirs.
    EXPECT_EQ(lidCopy.name(), "Lid");
    EXPECT_EQ(copy->transform().GetChild(1)->gameObject().name(), "Hinge");
    ExpectNear(lidCopy.transform().localPosition(), {0, 1, 0}, "child local position");

    Linker* linkCopy = lidCopy.GetComponent<Linker>();
    ASSERT_NE(linkCopy, nullptr);
    EXPECT_NE(linkCopy, &link);
    EXPECT_EQ(linkCopy->count, 7);
    EXPECT_EQ(linkCopy->text, "oak");
    EXPECT_EQ(linkCopy->offset, (Vec3{0.5f, 0, -1}));
    EXPECT_EQ(linkCopy->numbers, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(linkCopy->countSeenInAwake, 7) << "fields are copied before the copy's creation step";
    Recorder* recCopy = copy->GetComponent<Recorder>();
    ASSERT_NE(recCopy, nullptr);
    EXPECT_EQ(recCopy->pings, 2);
    EXPECT_FALSE(recCopy->recordFrameSteps);

    // Three originals (crate, lid and hinge) and their three copies.
    EXPECT_EQ(tw->objectCount(), 6u);
    EXPECT_EQ(crate.name(), "Crate") << "the original is untouched";
}

TEST_F(InstantiateTest, ReferencesIntoTheCopiedTreeFollowTheCopyAndOthersAreKept) {
    GameObject& root = tw.Create("Root");
    GameObject& child = tw.Create("Child", &root);
    GameObject& stranger = tw.Create("Stranger");
    Recorder& childRec = tw.AddRecorder(child);
    Recorder& strangerRec = tw.AddRecorder(stranger);
    // The link on the root points down into the tree and out of it, and the one on the child
    // points back up, so remapping has to work in both directions.
    Linker& link = *root.AddComponent<Linker>();
    link.object = &child;
    link.component = &childRec;
    link.recorder = &childRec;
    link.place = &child.transform();
    link.outside = &stranger;
    link.outsideComponent = &strangerRec;
    Linker& selfLink = *child.AddComponent<Linker>();
    selfLink.object = &root;
    // Points at a component on the root, so the copied child must find the copied Linker, not the
    // original one.
    selfLink.component = &link;
    selfLink.place = &root.transform();

    // References in both directions can only be settled once every object and component of the
    // copy exists.
    GameObject* copy = tw->Instantiate(root);
    ASSERT_NE(copy, nullptr);
    GameObject& childCopy = copy->transform().GetChild(0)->gameObject();
    Linker& l = *copy->GetComponent<Linker>();
    Recorder* childRecCopy = childCopy.GetComponent<Recorder>();
    EXPECT_EQ(l.object.Get(), &childCopy);
    // Held as a plain Component, the reference must still land on the copied Recorder, the same
    // one the typed reference below finds.
    EXPECT_EQ(l.component.Get(), childRecCopy);
    EXPECT_EQ(l.recorder.Get(), childRecCopy);
    EXPECT_EQ(l.place.Get(), &childCopy.transform());
    EXPECT_EQ(l.outside.Get(), &stranger) << "outside the tree: kept";
    EXPECT_EQ(l.outsideComponent.Get(), &strangerRec);

    Linker& back = *childCopy.GetComponent<Linker>();
    EXPECT_EQ(back.object.Get(), copy) << "a reference up to the copied root follows the copy";
    EXPECT_EQ(back.component.Get(), &l);
    EXPECT_EQ(back.place.Get(), &copy->transform());

    // The remapping must write to the copy's fields only.
    EXPECT_EQ(link.object.Get(), &child) << "the original's references are untouched";
    EXPECT_EQ(link.component.Get(), &childRec);
}

TEST_F(InstantiateTest, CopyOfAnInactiveOriginalIsInactiveAndWakesOnlyWhenActivated) {
    GameObject& bat = tw.Create("Bat", nullptr, false);
    tw.AddRecorder(bat);
    GameObject* copy = tw->Instantiate(bat);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_FALSE(copy->activeInHierarchy());
    // Frames pass without a single line, not even Awake: an object that has never been active has
    // not woken.
    tw.Frames(2);
    EXPECT_TRUE(tw.TakeRecords().empty());

    // Awake and OnEnable run inside SetActive, before any frame; Start waits for the next frame.
    copy->SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Bat(Clone).Awake", "Bat(Clone).OnEnable"}));
    // 0.01 s is half a fixed step. The two frames above ran while the copy was inactive, and no
    // FixedUpdate is due in this one.
    tw.Frame(0.01);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Bat(Clone).Start", "Bat(Clone).Update", "Bat(Clone).LateUpdate"}));
    EXPECT_FALSE(bat.activeSelf()) << "the original stays as it was";

    // An active original copied under an inactive parent waits for that parent.
    GameObject& cage = tw.Create("Cage", nullptr, false);
    GameObject& owl = tw.Create("Owl");
    tw.AddRecorder(owl);
    // Drops the original owl's own wake-up lines, so whatever is recorded next belongs to the
    // copy.
    tw.TakeRecords();
    GameObject* caged = tw->Instantiate(owl, &cage);
    ASSERT_NE(caged, nullptr);
    // The copy keeps its own active flag and is held back only by the cage, so it wakes when the
    // cage does, with no call on the copy itself.
    EXPECT_TRUE(caged->activeSelf());
    EXPECT_FALSE(caged->activeInHierarchy());
    EXPECT_TRUE(tw.TakeRecords().empty());
    cage.SetActive(true);
    EXPECT_EQ(tw.TakeRecords(), (Lines{"Owl(Clone).Awake", "Owl(Clone).OnEnable"}));
}

TEST_F(InstantiateTest, ActiveCopyWakesAtOnceAndStartsBeforeTheNextFrameSteps) {
    GameObject& bat = tw.Create("Bat");
    tw.AddRecorder(bat);
    GameObject& spawner = tw.Create("Spawner");
    Recorder& s = tw.AddRecorder(spawner);
    // Lets the original and the spawner get their Start out of the way, so the later lists show
    // only the copy starting.
    tw.Frame();
    tw.TakeRecords();

    GameObject* copy = nullptr;
    // Copies from inside Update, the hard case: the world is walking its components while a new
    // one arrives. The handler then clears itself, so just one copy is made.
    s.On(Step::Update, [&](Recorder& self) {
        copy = tw->Instantiate(bat);
        self.On(Step::Update, nullptr);
    });
    tw.Frame();
    // The copy wakes in the middle of the Update phase but gets neither Update nor LateUpdate in
    // this frame.
    EXPECT_EQ(tw.TakeRecords(),
              (Lines{"Bat.FixedUpdate", "Spawner.FixedUpdate", "Bat.Update", "Spawner.Update", "Bat(Clone).Awake",
                     "Bat(Clone).OnEnable", "Bat.LateUpdate", "Spawner.LateUpdate"}));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());

    tw.Frame();
    // Start comes before the first fixed step of the frame, and the copy takes its turn after the
    // older objects.
    EXPECT_EQ(Only(tw.TakeRecords(), {"Start", "FixedUpdate"}),
              (Lines{"Bat(Clone).Start", "Bat.FixedUpdate", "Spawner.FixedUpdate", "Bat(Clone).FixedUpdate"}));
}

TEST_F(InstantiateTest, DisabledComponentsAreCopiedDisabled) {
    GameObject& a = tw.Create("A");
    Recorder& r = tw.AddRecorder(a);
    r.SetEnabled(false);
    // Drops the original's lines, including the ones from being disabled.
    tw.TakeRecords();
    GameObject* copy = tw->Instantiate(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->GetComponent<Recorder>()->enabled());
    tw.Frame();
    // Awake depends on the object being active, not on the component being enabled. OnEnable,
    // Start and the frame steps are all held back.
    EXPECT_EQ(tw.TakeRecords(), (Lines{"A(Clone).Awake"}));
}

TEST_F(InstantiateTest, CopyGoesUnderTheGivenParentAtTheGivenPose) {
    // The item, the shelf and the requested pose all differ, so a mix-up between local and world
    // values cannot pass unnoticed.
    GameObject& item = tw.Create("Item");
    item.transform().SetLocalPosition({5, 5, 5});
    GameObject& shelf = tw.Create("Shelf");
    shelf.transform().SetLocalPosition({10, 0, 0});
    shelf.transform().SetLocalEulerAngles({0, 90, 0});

    // The pose given here is in world space: the copy stands at 1, 2, 3 even though its parent is
    // moved and turned.
    GameObject* placed = tw->Instantiate(item, Vec3{1, 2, 3}, Quat::Euler(0, 45, 0), &shelf);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->transform().parent(), &shelf.transform());
    ExpectNear(placed->transform().position(), {1, 2, 3}, "world position");
    EXPECT_LT(Angle(placed->transform().rotation(), Quat::Euler(0, 45, 0)), 0.05f);
    // The item and the shelf are the only roots.
    EXPECT_EQ(tw->roots().size(), 2u) << "a parented copy is not a root";

    // Without a pose the original's local values are kept, so the copy sits at 5, 5, 5 relative to
    // the shelf and not where the item stands in the world.
    GameObject* underShelf = tw->Instantiate(item, &shelf);
    ASSERT_NE(underShelf, nullptr);
    EXPECT_EQ(underShelf->transform().parent(), &shelf.transform());
    ExpectNear(underShelf->transform().localPosition(), {5, 5, 5}, "placed relative to the new parent");
}

TEST_F(InstantiateTest, CopyOfAChildStandsWhereTheOriginalStands) {
    GameObject& table = tw.Create("Table");
    table.transform().SetLocalPosition({10, 0, 0});
    table.transform().SetLocalEulerAngles({0, 90, 0});
    GameObject& cup = tw.Create("Cup", &table);
    cup.transform().SetLocalPosition({0, 1, 2});
    cup.transform().SetLocalEulerAngles({0, 10, 0});

    // With no parent given, the copy of a child becomes a root, so its local values must be worked
    // out from the original's world pose.
    GameObject* copy = tw->Instantiate(cup);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().parent(), nullptr);
    ExpectNear(copy->transform().position(), cup.transform().position(), "world position");
    // The table's quarter turn takes the cup's 2 along Z to 2 along X: 10 + 2 = 12, with height 1
    // and Z at 0. The turns add up to 90 + 10 = 100 degrees.
    ExpectNear(copy->transform().position(), {12, 1, 0}, "world position");
    EXPECT_LT(Angle(copy->transform().rotation(), Quat::Euler(0, 100, 0)), 0.05f);
}

TEST_F(InstantiateTest, UnregisteredComponentIsLeftOutWithAWarning) {
    GameObject& a = tw.Create("A");
    a.AddComponent<Unlisted>();
    // Added after the unlisted component, to show that skipping one does not stop the copying of
    // those that follow.
    tw.AddRecorder(a);
    GameObject* copy = tw->Instantiate(a);
    // A component that cannot be copied is not a failure: the copy is still made and the gap is
    // only logged.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Unlisted>(), nullptr);
    EXPECT_NE(copy->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "no registered type"));
}

} // namespace
} // namespace engine
