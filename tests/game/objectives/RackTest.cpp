/*
 * Checks how a rack takes items, remembers them and rebuilds them on a return visit. Placing an
 * item parents it to the next free point, stores its kind under a key made from the rack's save
 * key and the slot number, and marks the item as taken. Loading the scene again against the same
 * store hides the taken items in the creation step, and the rack then fills its slots with copies
 * of the matching templates. The last tests cover the item's taken mark and the single-item slot
 * by themselves.
 */
#include "game/objectives/RackSequencePlacer.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/SettingsStore.h"
#include "game/objectives/RackItemID.h"
#include "game/objectives/RackSlot.h"
#include "game/objectives/RackTrigger.h"
#include "game/objectives/WorldItemSaveID.h"
#include "ObjectivesTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

namespace zorvik::objectivestest {
namespace {

using engine::GameObject;
using engine::Quat;
using engine::Rigidbody;
using engine::Transform;
using engine::Vec3;

void ExpectNear(Vec3 actual, Vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Wants x, y and z near zero and accepts w near 1 or -1, since both signs mean no turn.
void ExpectIdentity(Quat q, const char* what) {
    EXPECT_NEAR(q.x, 0, 1e-5f) << what;
    EXPECT_NEAR(q.y, 0, 1e-5f) << what;
    EXPECT_NEAR(q.z, 0, 1e-5f) << what;
    EXPECT_NEAR(std::abs(q.w), 1, 1e-5f) << what;
}

// A scene item: a floating body with a collider, optionally a kind and a save identity.
std::string Item(const std::string& name, const std::string& itemId, const std::string& uniqueId) {
    // Gravity is off so that the item stays where it is put while frames run.
    std::string components = R"({"type": "Rigidbody", "fields": {"useGravity": false}}, {"type": "BoxCollider"})";
    // An empty id leaves the whole component out, which is a different case from a component whose
    // id is empty.
    if (!itemId.empty()) components += R"(, {"type": "RackItemID", "fields": {"itemId": ")" + itemId + R"("}})";
    if (!uniqueId.empty())
        components += R"(, {"type": "WorldItemSaveID", "fields": {"uniqueId": ")" + uniqueId + R"("}})";
    // The odd turn and half scale make the later checks meaningful: an item that started with no
    // turn and unit scale would pass them even if placing never reset its pose.
    return R"({"name": ")" + name + R"(", "position": [5, 0, 5], "rotation": [10, 20, 30], "scale": [0.5, 0.5, 0.5],
               "components": [)" +
           components + "]}";
}

// A rack with points 0 and 2 (entry 1 left empty; point 2 turned and scaled), templates for
// "Cup" (switched on under a switched-off holder) and "Book" (switched off itself), and a cup,
// a book, an unsaved plate and a cup without an identity as scene items.
std::string RackScene(const std::string& extraItems = "") {
    // The null and "NoKind" template entries are there to be skipped. The two real templates are
    // inactive in different ways, one through its parent and one by itself, and both must still
    // give active copies. Text passed as extraItems has to start with a comma, because it follows
    // the last item in the array.
    return R"({"objects": [
        {"id": "rack", "name": "Rack", "position": [0, 1, 0], "components": [{"type": "RackSequencePlacer", "fields": {
            "slotPoints": ["p0", null, "p2"], "itemPrefabs": [null, "plain", "tplCup", "tplBook"]}}],
         "children": [{"id": "p0", "name": "P0", "position": [-1, 0, 0]},
                      {"id": "p2", "name": "P2", "position": [1, 0.5, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2]}]},
        {"name": "Templates", "active": false, "children": [
            {"id": "plain", "name": "NoKind"},
            {"id": "tplCup", "name": "CupTemplate", "components": [
                {"type": "RackItemID", "fields": {"itemId": "Cup"}}, {"type": "Rigidbody"}, {"type": "BoxCollider"}]}]},
        {"id": "tplBook", "name": "BookTemplate", "active": false, "components": [
            {"type": "RackItemID", "fields": {"itemId": "Book"}}, {"type": "Rigidbody"}, {"type": "BoxCollider"}]},
        )" +
           Item("Cup", "Cup", "kitchen_cup") + ",\n" + Item("Book", "Book", "hall_book") + ",\n" +
           Item("Plate", "", "dining_plate") + ",\n" + Item("LooseCup", "Cup", "") + extraItems + "]}";
}

// Loading a scene again within a test acts as the next visit, because the harness keeps its
// settings store. Rack, Body and Point search the current scene on each call, so they stay correct
// after a reload while older pointers do not.
class RackTest : public ::testing::Test {
protected:
    bool Start(const std::string& json = RackScene()) { return scene.LoadAndStart(json); }
    RackSequencePlacer& Rack() { return *scene.Get<RackSequencePlacer>("Rack"); }
    // Goes on finding an item after it has moved under a rack point, since the harness falls back
    // to a search by name. Gives null if there is no such object.
    Rigidbody* Body(const std::string& name) { return scene.Get<Rigidbody>(name); }
    Transform& Point(const std::string& name) { return scene.Object("Rack/" + name)->transform(); }
    // Reads the store directly. The fallback text tells a slot that was never saved apart from one
    // holding a kind.
    std::string Slot(int i) { return scene.store().GetString("Rack_1_slot_" + std::to_string(i), "<absent>"); }

    SceneHarness scene;
};

TEST_F(RackTest, FillsTheSetPointsInOrderAndSkipsTheGap) {
    ASSERT_TRUE(Start());
    // The scene file sets no save key, so this is the component's default, and Slot() relies on
    // it.
    EXPECT_EQ(Rack().rackSaveKey, "Rack_1");
    EXPECT_TRUE(Rack().HasEmptySlot());

    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));
    Transform& cup = Body("Cup")->transform();
    EXPECT_EQ(cup.parent(), &Point("P0"));
    // The item came from (5, 0, 5), turned and at half scale; placing must reset all three
    // relative to the point.
    ExpectNear(cup.localPosition(), {0, 0, 0}, "on the point");
    ExpectIdentity(cup.localRotation(), "turned as the point");
    ExpectNear(cup.localScale(), {1, 1, 1}, "the point's scale");
    EXPECT_TRUE(Body("Cup")->isKinematic);
    EXPECT_TRUE(scene.Get<engine::BoxCollider>("Cup")->enabled()) << "the rack leaves the collider alone";
    EXPECT_TRUE(Rack().HasEmptySlot());

    ASSERT_TRUE(Rack().PlaceNext(Body("Book")));
    EXPECT_EQ(Body("Book")->transform().parent(), &Point("P2")) << "the empty entry 1 is never filled";
    // P2 stands at (0, 1, 0) + (1, 0.5, 0) = (1, 1.5, 0) in the world. Its scale of 2 passes to
    // the item, whose own local scale becomes 1.
    ExpectNear(Body("Book")->transform().position(), Point("P2").position(), "at the point in the world");
    ExpectNear(Body("Book")->transform().lossyScale(), {2, 2, 2}, "takes the point's scale");

    EXPECT_FALSE(Rack().HasEmptySlot());
    EXPECT_TRUE(Rack().IsOccupied(0));
    // A gap is neither occupied nor free: IsOccupied(1) is false while HasEmptySlot is false too.
    // Code looking for space must ask HasEmptySlot rather than look for an unoccupied index.
    EXPECT_FALSE(Rack().IsOccupied(1));
    EXPECT_TRUE(Rack().IsOccupied(2));
    EXPECT_EQ(Slot(0), "Cup");
    EXPECT_EQ(Slot(1), "<absent>");
    EXPECT_EQ(Slot(2), "Book");
    // The key is a fixed prefix plus the item's uniqueId, so the mark belongs to this one object
    // and not to its kind.
    EXPECT_EQ(scene.store().GetInt("WorldItemTaken_kitchen_cup"), 1);
    EXPECT_EQ(scene.store().GetInt("WorldItemTaken_hall_book"), 1);
}

TEST_F(RackTest, AFullRackRefusesWithoutTouchingTheItem) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));
    ASSERT_TRUE(Rack().PlaceNext(Body("Book")));
    EXPECT_FALSE(Rack().PlaceNext(nullptr));

    Rigidbody& loose = *Body("LooseCup");
    Transform& t = loose.transform();
    // Copied before the refused call and compared exactly afterwards, because a refusal must not
    // write to the item at all.
    Vec3 position = t.position();
    Quat rotation = t.localRotation();
    Vec3 scale = t.localScale();
    EXPECT_FALSE(Rack().PlaceNext(&loose));
    EXPECT_EQ(t.parent(), nullptr);
    EXPECT_EQ(t.position(), position);
    EXPECT_EQ(t.localRotation(), rotation);
    EXPECT_EQ(t.localScale(), scale);
    EXPECT_FALSE(loose.isKinematic);
    EXPECT_EQ(Slot(0), "Cup") << "nothing is overwritten";
    EXPECT_EQ(Slot(2), "Book");
}

// Spans three visits: one item placed, then a second placed beside the rebuilt first, then both
// rebuilt from the store.
TEST_F(RackTest, ThePutItemStaysGoneAndTheRackRebuildsItOnTheNextVisit) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));

    ASSERT_TRUE(scene.Load(RackScene())); // the next visit, same store
    // Load runs no frame, so the original is already hidden before anything could show it beside
    // its copy.
    EXPECT_FALSE(scene.Object("Cup")->activeSelf()) << "hidden before play";
    scene.tw().Frame();

    Transform& p0 = Point("P0");
    ASSERT_EQ(p0.childCount(), 1);
    GameObject& copy = p0.GetChild(0)->gameObject();
    // Looks for the template's name inside the copy's name, leaving room for something added to it
    // when copying.
    EXPECT_NE(copy.name().find("CupTemplate"), std::string::npos);
    // The template sits under an inactive holder, so the copy must be active itself and hang under
    // an active parent.
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_EQ(copy.GetComponent<RackItemID>()->itemId, "Cup");
    ExpectNear(copy.transform().localPosition(), {0, 0, 0}, "rebuilt copy on its point");
    ExpectIdentity(copy.transform().localRotation(), "rebuilt copy rotation");
    ExpectNear(copy.transform().localScale(), {1, 1, 1}, "rebuilt copy scale");
    ExpectNear(copy.transform().position(), p0.position(), "rebuilt copy in the world");
    EXPECT_TRUE(copy.GetComponent<Rigidbody>()->isKinematic);
    // Differs from an item placed by hand, whose collider stays enabled until the scene is loaded
    // again.
    EXPECT_FALSE(copy.GetComponent<engine::BoxCollider>()->enabled()) << "cannot be aimed at again";

    EXPECT_TRUE(Rack().IsOccupied(0));
    // Had the rebuilt slot 0 not been counted as occupied, the book would have gone to P0 on top
    // of the copy.
    ASSERT_TRUE(Rack().PlaceNext(Body("Book")));
    EXPECT_EQ(Body("Book")->transform().parent(), &Point("P2")) << "the rebuilt slot counts as taken";

    ASSERT_TRUE(scene.LoadAndStart(RackScene())); // and once more: both come back
    EXPECT_FALSE(Rack().HasEmptySlot());
    ASSERT_EQ(Point("P2").childCount(), 1);
    GameObject& book = Point("P2").GetChild(0)->gameObject();
    EXPECT_TRUE(book.activeInHierarchy()) << "a template switched off itself still gives a visible copy";
    EXPECT_EQ(book.GetComponent<RackItemID>()->itemId, "Book");
    ExpectNear(book.transform().lossyScale(), {2, 2, 2}, "unit local scale under the scaled point");
    EXPECT_FALSE(scene.Object("Book")->activeSelf());
    EXPECT_TRUE(scene.Object("Plate")->activeSelf());
    // Also shows that the null entry and the template without a kind are passed over without a
    // warning.
    EXPECT_TRUE(scene.tw().Warnings().empty()) << scene.AllLog();
}

// A missing RackItemID and one with an empty id are treated alike: the item goes onto the rack, a
// warning is logged, and nothing is stored.
TEST_F(RackTest, AnItemWithoutAKindIsPlacedButNotRemembered) {
    ASSERT_TRUE(Start(RackScene(",\n" + Item("Mug", "", ""))));
    // The plate has no RackItemID; the mug's object gets one with an empty id below.
    scene.Object("Mug")->AddComponent<RackItemID>();
    for (const char* name : {"Plate", "Mug"}) {
        // Each item has to cause its own warning; without this the plate's would cover for the
        // mug's.
        scene.tw().log().Clear();
        ASSERT_TRUE(Rack().PlaceNext(Body(name))) << name;
        EXPECT_TRUE(Body(name)->isKinematic) << name;
        EXPECT_TRUE(scene.Warned("RackItemID missing on item. Can't save this item.")) << name << scene.AllLog();
    }
    EXPECT_EQ(Slot(0), "<absent>");
    EXPECT_EQ(Slot(2), "<absent>");
    // A taken mark without a saved kind would lose the item for good: hidden on the next visit,
    // with no copy on the rack to replace it.
    EXPECT_FALSE(scene.store().HasKey("WorldItemTaken_dining_plate")) << "not marked taken either";

    ASSERT_TRUE(scene.LoadAndStart(RackScene()));
    EXPECT_TRUE(scene.Object("Plate")->activeSelf());
    EXPECT_TRUE(Rack().HasEmptySlot());
    EXPECT_EQ(Point("P0").childCount(), 0);
}

// Puts kinds into the store that no template has, as if a template had been removed since the last
// visit. The slot must come back free, or it would be blocked with nothing in it.
TEST_F(RackTest, ASavedKindWithoutATemplateWarnsAndTheSlotComesBackFree) {
    scene.store().SetString("Rack_1_slot_0", "Vase");
    scene.store().SetString("Rack_1_slot_2", "cup"); // ids are case-sensitive
    ASSERT_TRUE(Start());
    EXPECT_TRUE(scene.Warned("no item template found for saved id Vase")) << scene.AllLog();
    EXPECT_TRUE(scene.Warned("no item template found for saved id cup")) << scene.AllLog();
    EXPECT_FALSE(Rack().IsOccupied(0));
    EXPECT_EQ(Point("P0").childCount(), 0);
    EXPECT_EQ(Slot(0), "Vase") << "the stale key stays until the slot is filled again";

    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));
    EXPECT_EQ(Body("Cup")->transform().parent(), &Point("P0"));
    EXPECT_EQ(Slot(0), "Cup");
}

TEST_F(RackTest, ADamagedSlotValueLoadsFreeWithAWarning) {
    // An integer where a string belongs. The slot is treated as free and the warning names the
    // key; the next placement writes a proper string over it.
    scene.store().SetInt("Rack_1_slot_0", 7);
    ASSERT_TRUE(Start());
    EXPECT_TRUE(scene.Warned("Rack_1_slot_0")) << scene.AllLog();
    EXPECT_FALSE(Rack().IsOccupied(0));
    EXPECT_TRUE(Rack().PlaceNext(Body("Cup")));
    EXPECT_EQ(Slot(0), "Cup");
}

// Clearing removes the stored slot keys and leaves the running scene as it is. The change shows on
// the next load, when the rack finds nothing to rebuild.
TEST_F(RackTest, ClearSavedRackKeepsWhatIsPlacedAndEmptiesTheNextVisit) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));
    ASSERT_TRUE(Rack().PlaceNext(Body("Book")));
    Rack().ClearSavedRack();
    EXPECT_FALSE(scene.store().HasKey("Rack_1_slot_0"));
    EXPECT_FALSE(scene.store().HasKey("Rack_1_slot_2"));
    EXPECT_EQ(Body("Cup")->transform().parent(), &Point("P0")) << "placed items stay";
    EXPECT_FALSE(Rack().HasEmptySlot()) << "and their slots stay taken";

    ASSERT_TRUE(scene.LoadAndStart(RackScene()));
    EXPECT_TRUE(Rack().HasEmptySlot());
    EXPECT_EQ(Point("P0").childCount(), 0);
    EXPECT_EQ(Point("P2").childCount(), 0);
    // Neither the cup nor the book is in the world after this: their marks still hide the
    // originals, and the rack no longer brings copies back.
    EXPECT_FALSE(scene.Object("Cup")->activeSelf()) << "taken marks are permanent";
    EXPECT_FALSE(scene.Object("Book")->activeSelf());
}

TEST_F(RackTest, SavingASlotOutsideThePointsIsRefused) {
    ASSERT_TRUE(Start());
    // The three points include the null entry, so the valid indexes are 0 to 2 and 3 is the first
    // one past the end.
    Rack().SaveSlot(3, Body("Cup"));
    Rack().SaveSlot(-1, Body("Cup"));
    EXPECT_FALSE(scene.store().HasKey("Rack_1_slot_3"));
    EXPECT_FALSE(scene.store().HasKey("Rack_1_slot_-1"));
    // The refusal has to come before the item is marked as taken, or the item would disappear on
    // the next visit without being on any rack.
    EXPECT_FALSE(scene.store().HasKey("WorldItemTaken_kitchen_cup"));
    EXPECT_TRUE(scene.Warned("outside its 3 points")) << scene.AllLog();
}

TEST_F(RackTest, TemplateLookupSkipsUnusableEntriesAndMatchesExactly) {
    ASSERT_TRUE(Start());
    // Returns the template object itself, not a copy, so a caller must not move or switch it on in
    // place of making one.
    EXPECT_EQ(Rack().FindPrefabById("Cup"), scene.Object("Templates/CupTemplate"));
    EXPECT_EQ(Rack().FindPrefabById("Book"), scene.Object("BookTemplate"));
    EXPECT_EQ(Rack().FindPrefabById("CUP"), nullptr);
    // An empty id must not match the template that lacks a kind, which would otherwise be used as
    // a copy source.
    EXPECT_EQ(Rack().FindPrefabById(""), nullptr) << "the entry without a RackItemID is skipped";
    EXPECT_EQ(Rack().FindPrefabById("Vase"), nullptr);
}

// Both racks fill their slot 0, so the save key alone keeps "Shelf_slot_0" and "Rack_1_slot_0"
// apart. Racks that shared a key would overwrite each other's entries.
TEST_F(RackTest, RacksWithTheirOwnKeysKeepSeparateContents) {
    ASSERT_TRUE(Start(RackScene(R"(,
        {"name": "Shelf", "components": [{"type": "RackSequencePlacer", "fields": {
            "slotPoints": ["s0"], "rackSaveKey": "Shelf", "itemPrefabs": ["tplBook"]}}],
         "children": [{"id": "s0", "name": "S0"}]})")));
    auto* shelf = scene.Get<RackSequencePlacer>("Shelf");
    ASSERT_TRUE(shelf->PlaceNext(Body("Book")));
    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));
    EXPECT_EQ(scene.store().GetString("Shelf_slot_0"), "Book");
    EXPECT_EQ(Slot(0), "Cup");
    EXPECT_EQ(Slot(2), "<absent>");
}

TEST_F(RackTest, ATemplateCarryingAnItemIdentityStillRebuildsVisibly) {
    // Templates copied from scene items may keep the item's WorldItemSaveID.
    std::string json = RackScene();
    const std::string cupKind = R"({"type": "RackItemID", "fields": {"itemId": "Cup"}}, {"type": "Rigidbody"})";
    // Adds the identity to the cup's template by replacing text. The search string must match
    // RackScene letter for letter; if that JSON is reformatted, find gives npos and replace
    // throws.
    json.replace(json.find(cupKind), cupKind.size(),
                 cupKind + R"(, {"type": "WorldItemSaveID", "fields": {"uniqueId": "kitchen_cup"}})");
    ASSERT_TRUE(Start(json));
    ASSERT_TRUE(Rack().PlaceNext(Body("Cup")));

    ASSERT_TRUE(scene.LoadAndStart(json));
    EXPECT_FALSE(scene.Object("Cup")->activeSelf());
    ASSERT_EQ(Point("P0").childCount(), 1);
    GameObject& copy = Point("P0").GetChild(0)->gameObject();
    EXPECT_TRUE(copy.activeInHierarchy()) << "the copy is not the taken scene item";
    // The copy's id is blanked, so the "kitchen_cup" mark that hides the original does not hide
    // the copy as well.
    EXPECT_EQ(copy.GetComponent<WorldItemSaveID>()->uniqueId, "");
}

TEST_F(RackTest, TriggersAndSingleSlotsComeFromSceneFiles) {
    ASSERT_TRUE(Start(RackScene(R"(,
        {"name": "RackVolume", "components": [{"type": "BoxCollider", "fields": {"isTrigger": true}},
                                              {"type": "RackTrigger", "fields": {"rack": "rack"}}]},
        {"name": "Stool", "components": [{"type": "RackSlot", "fields": {"placePoint": "p0"}}]})")));
    // The file names the rack by its object id, and the field ends up holding the
    // RackSequencePlacer on that object; placePoint resolves to a Transform in the same way.
    EXPECT_EQ(scene.Get<RackTrigger>("RackVolume")->rack.Get(), &Rack());
    auto* slot = scene.Get<RackSlot>("Stool");
    EXPECT_EQ(slot->placePoint.Get(), &Point("P0"));
    EXPECT_TRUE(slot->CanPlace());
}

// A taken mark hides its scene item only when it is exactly 1.
struct TakenCase {
    // No value means that the key is left out of the store, which is tested apart from a stored 0.
    std::optional<int> stored;
    bool hidden;
};

// GoogleTest finds this overload by its name and uses it to describe a failing case in words
// instead of raw bytes.
void PrintTo(const TakenCase& c, std::ostream* os) {
    *os << "stored " << (c.stored ? std::to_string(*c.stored) : "nothing") << (c.hidden ? ", hidden" : ", shown");
}

// RackTest already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RackTakenMarkTest : public RackTest, public ::testing::WithParamInterface<TakenCase> {};

TEST_P(RackTakenMarkTest, HidesTheItemBeforePlay) {
    const TakenCase& c = GetParam();
    // The mark has to be in the store before Load, because the item reads it while being created.
    if (c.stored) scene.store().SetInt("WorldItemTaken_kitchen_cup", *c.stored);
    ASSERT_TRUE(scene.Load(RackScene()));
    EXPECT_EQ(scene.Object("Cup")->activeSelf(), !c.hidden) << "decided in the creation step, before any frame";
    scene.tw().Frame();
    // Checked again after a frame, so a start step that changed the decision would be caught too.
    EXPECT_EQ(scene.Object("Cup")->activeSelf(), !c.hidden);
    EXPECT_TRUE(scene.Object("LooseCup")->activeSelf()) << "an item without an identity is never hidden";
}

// The values on either side of 1 guard against a looser test: "not zero" would hide the item for 2
// and -1, and "greater than zero" for 2.
INSTANTIATE_TEST_SUITE_P(RackMarks, RackTakenMarkTest,
                         ::testing::Values(TakenCase{std::nullopt, false}, TakenCase{0, false}, TakenCase{1, true},
                                           TakenCase{2, false}, TakenCase{-1, false}));

// Needs no scene file, as the component is added to a bare object. The same call records nothing
// while the id is empty and writes 1 once the id is set.
TEST(RackWorldItemTest, MarkTakenNeedsAnId) {
    SceneHarness scene;
    GameObject& item = scene.tw().Create("Item");
    auto* id = item.AddComponent<WorldItemSaveID>();
    id->MarkTaken();
    EXPECT_TRUE(scene.store().Keys().empty()) << "an item without an id is not recorded";
    id->uniqueId = "attic_box";
    id->MarkTaken();
    EXPECT_EQ(scene.store().GetInt("WorldItemTaken_attic_box"), 1);
}

// Follows one slot from having no point, through holding an item and refusing another, to being
// cleared. Unlike the rack, which gives items the point's scale, this slot keeps the item's own
// size.
TEST(RackSlotTest, HoldsOneItemOnItsPointKeepingItsScale) {
    SceneHarness scene;
    GameObject& slotObject = scene.tw().Create("Slot");
    GameObject& point = scene.tw().Create("Point");
    point.transform().SetPosition({2, 1, 0});
    point.transform().SetEulerAngles({0, 45, 0});
    auto* slot = slotObject.AddComponent<RackSlot>();
    EXPECT_FALSE(slot->CanPlace()) << "no point yet";
    // With neither an item nor a point this must do nothing; the slot can still take an item once
    // its point is set.
    slot->PlaceItem(nullptr);
    slot->placePoint = &point.transform();
    EXPECT_TRUE(slot->CanPlace());

    GameObject& item = scene.tw().Create("Item");
    item.transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    auto* body = item.AddComponent<Rigidbody>();
    body->useGravity = false;
    slot->PlaceItem(body);
    EXPECT_TRUE(slot->IsOccupied());
    EXPECT_FALSE(slot->CanPlace());
    EXPECT_EQ(slot->StoredItem(), body);
    EXPECT_EQ(item.transform().parent(), &point.transform());
    ExpectNear(item.transform().localPosition(), {0, 0, 0}, "on the point");
    ExpectIdentity(item.transform().localRotation(), "turned as the point");
    ExpectNear(item.transform().lossyScale(), {0.5f, 0.5f, 0.5f}, "its own world scale is kept");
    EXPECT_TRUE(body->isKinematic);

    GameObject& other = scene.tw().Create("Other");
    auto* otherBody = other.AddComponent<Rigidbody>();
    // The call returns nothing, so a refusal shows in the unchanged stored item and in the second
    // body still having no parent.
    slot->PlaceItem(otherBody);
    EXPECT_EQ(slot->StoredItem(), body) << "one item per slot";
    EXPECT_EQ(other.transform().parent(), nullptr);

    // Forgets the item without detaching it, so a caller who wants it off the point has to move
    // it.
    slot->ClearSlot();
    EXPECT_FALSE(slot->IsOccupied());
    EXPECT_EQ(slot->StoredItem(), nullptr);
    EXPECT_EQ(item.transform().parent(), &point.transform()) << "clearing does not move the item";
}

} // namespace
} // namespace zorvik::objectivestest
