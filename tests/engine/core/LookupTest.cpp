// Finding components and objects: on parents and children, by type in the world, by name and
// path, by tag; and roots that survive a scene change.

#include "engine/scene/SceneManager.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::Only;
using testing::Recorder;
using testing::TestWorld;
using testing::Without;
using Lines = std::vector<std::string>;

// It has no behaviour and serves as a second type to search for. The fixture puts it on Hall and
// Cellar, so a search can meet one on an active object and one on an inactive object.
class Marker : public Component {};

// Keeps the order of the search result, so comparing labels checks the order as well as the
// content.
std::vector<std::string> Labels(const std::vector<Recorder*>& found) {
    std::vector<std::string> out;
    for (const Recorder* r : found) out.push_back(r->Label());
    return out;
}

// House
//   Hall           (Marker)
//     Cellar       inactive-self (Marker)
//       Crate
//     Attic
// Garden
//   Shed
class LookupTest : public ::testing::Test {
protected:
    LookupTest()
        : house(tw.Create("House")), hall(tw.Create("Hall", &house)), cellar(tw.Create("Cellar", &hall)),
          crate(tw.Create("Crate", &cellar)), attic(tw.Create("Attic", &hall)), garden(tw.Create("Garden")),
          shed(tw.Create("Shed", &garden)) {
        // Recorders are added while the whole tree is active, so Cellar and Crate have been
        // enabled once before Cellar is switched off below. Crate keeps its own flag and is
        // inactive just through its parent.
        for (GameObject* o : {&house, &hall, &cellar, &crate, &attic, &garden, &shed}) tw.AddRecorder(*o);
        hall.AddComponent<Marker>();
        cellar.AddComponent<Marker>();
        cellar.SetActive(false);
    }
    // Members are initialised in the order of declaration, and the references below are bound to
    // objects that tw creates. tw must therefore stay declared ahead of them, and a parent ahead
    // of its children.
    TestWorld tw;
    GameObject &house, &hall, &cellar, &crate, &attic, &garden, &shed;
};

// Depth first means Crate, inside Cellar, comes before Cellar's sibling Attic. Without the flag,
// an inactive object drops out together with what lies below it.
TEST_F(LookupTest, ComponentsInChildrenComeSelfFirstThenDepthFirstAndSkipInactiveUnlessAsked) {
    EXPECT_EQ(Labels(house.GetComponentsInChildren<Recorder>()), (Lines{"House", "Hall", "Attic"}));
    EXPECT_EQ(Labels(house.GetComponentsInChildren<Recorder>(true)),
              (Lines{"House", "Hall", "Cellar", "Crate", "Attic"}));
    EXPECT_EQ(house.GetComponentInChildren<Recorder>()->Label(), "House");
    // House carries no Marker itself, so the search goes on to its child Hall.
    EXPECT_EQ(house.GetComponentInChildren<Marker>(), hall.GetComponent<Marker>());
    EXPECT_EQ(cellar.GetComponentInChildren<Recorder>(), nullptr) << "an inactive object finds nothing";
    EXPECT_EQ(cellar.GetComponentInChildren<Recorder>(true)->Label(), "Cellar");
    EXPECT_EQ(garden.GetComponentInChildren<Marker>(true), nullptr);
}

TEST_F(LookupTest, ComponentInParentWalksUpSkippingInactiveObjectsUnlessAsked) {
    EXPECT_EQ(crate.GetComponentInParent<Recorder>(true)->Label(), "Crate") << "self first";
    EXPECT_EQ(crate.GetComponentInParent<Marker>(), hall.GetComponent<Marker>()) << "inactive Cellar skipped";
    EXPECT_EQ(crate.GetComponentInParent<Marker>(true), cellar.GetComponent<Marker>());
    // Crate is inactive through Cellar, so the default search passes over Crate itself as well as
    // Cellar and first succeeds at Hall.
    EXPECT_EQ(crate.GetComponentInParent<Recorder>()->Label(), "Hall");
    EXPECT_EQ(shed.GetComponentInParent<Marker>(true), nullptr);
    EXPECT_EQ(attic.GetComponent<Marker>(), nullptr);
}

TEST_F(LookupTest, ObjectsOfTypeComeInHierarchyOrder) {
    EXPECT_EQ(Labels(tw->FindObjectsOfType<Recorder>()), (Lines{"House", "Hall", "Attic", "Garden", "Shed"}));
    EXPECT_EQ(Labels(tw->FindObjectsOfType<Recorder>(true)),
              (Lines{"House", "Hall", "Cellar", "Crate", "Attic", "Garden", "Shed"}));
    EXPECT_EQ(tw->FindObjectOfType<Marker>(), hall.GetComponent<Marker>());
    // The search filters on the active state of the object, not on the enabled flag of the
    // component. That is why the default count below is 1, for Hall, and rises to 2 when inactive
    // Cellar is let in.
    hall.GetComponent<Marker>()->SetEnabled(false);
    EXPECT_EQ(tw->FindObjectOfType<Marker>(), hall.GetComponent<Marker>()) << "disabled components are still found";
    EXPECT_EQ(tw->FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(tw->FindObjectsOfType<Marker>(true).size(), 2u);
}

std::vector<std::string> EnabledLabels(World& world) {
    std::vector<std::string> out;
    world.ForEachEnabled<Recorder>([&out](Recorder& r) { out.push_back(r.Label()); });
    return out;
}

// What the enabled list must hold, in some order: every enabled component on an active object.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
// Works out the same set by another route: search the active objects, then keep the enabled
// components. The result is sorted because the search gives hierarchy order while the maintained
// list gives the order of enabling.
std::vector<std::string> EnabledBySearch(World& world) {
    std::vector<std::string> out;
    for (Recorder* r : world.FindObjectsOfType<Recorder>())
        if (r->isActiveAndEnabled()) out.push_back(r->Label());
    return Sorted(out);
}

// The first request yields hierarchy order. After that the list is kept up to date: what is
// disabled leaves, and what is enabled joins at the end.
TEST_F(LookupTest, EnabledComponentsFollowEveryEnableAndDisableInTheOrderTheyCame) {
    EXPECT_EQ(EnabledLabels(tw.world()), (Lines{"House", "Hall", "Attic", "Garden", "Shed"}))
        << "first asked: hierarchy order";
    struct Change {
        const char* what;
        std::function<void()> apply;
        Lines expected;
    };
    // The changes build on one another, so reordering or removing one alters the expectations
    // after it. Hall shows how positions are lost: it sits last after being enabled again, but
    // returns right after House when the whole tree is reactivated, since that tree rejoins parent
    // first.
    const Change changes[] = {
        {"Hall's recorder off",
         [&] { hall.GetComponent<Recorder>()->SetEnabled(false); },
         {"House", "Attic", "Garden", "Shed"}},
        {"Hall's recorder on again: it comes last",
         [&] { hall.GetComponent<Recorder>()->SetEnabled(true); },
         {"House", "Attic", "Garden", "Shed", "Hall"}},
        {"Cellar activated: its tree joins",
         [&] { cellar.SetActive(true); },
         {"House", "Attic", "Garden", "Shed", "Hall", "Cellar", "Crate"}},
        {"House deactivated: its whole tree leaves", [&] { house.SetActive(false); }, {"Garden", "Shed"}},
        {"a new object", [&] { tw.AddRecorder(tw.Create("Porch", &garden)); }, {"Garden", "Shed", "Porch"}},
        {"Shed destroyed: gone at the end of the frame",
         [&] {
             // Destruction waits for the end of a frame, so the list still holds Shed until this
             // frame has run.
             tw->Destroy(&shed);
             tw.Frame();
         },
         {"Garden", "Porch"}},
        {"Garden's recorder destroyed alone",
         [&] {
             // Just the component goes. The Garden object stays active, so its child Porch remains
             // in the list.
             tw->Destroy(garden.GetComponent<Recorder>());
             tw.Frame();
         },
         {"Porch"}},
        {"House back", [&] { house.SetActive(true); }, {"Porch", "House", "Hall", "Cellar", "Crate", "Attic"}},
    };
    for (const Change& c : changes) {
        c.apply();
        Lines listed = EnabledLabels(tw.world());
        EXPECT_EQ(listed, c.expected) << c.what;
        EXPECT_EQ(Sorted(listed), EnabledBySearch(tw.world())) << c.what << ": the list and a full search agree";
    }
}

class Lamp : public Component {};
class Torch : public Lamp {};

// The lists for Lamp and Torch are both requested before a Torch exists. Adding one later must
// extend the list of its own type and that of its base type, and disabling it must remove it from
// both.
TEST(EnabledComponentsTest, ListsHoldDerivedTypesAndAreKeptFromTheirFirstUseOn) {
    TestWorld tw;
    GameObject& a = tw.Create("A");
    a.AddComponent<Lamp>();
    EXPECT_EQ(tw->EnabledComponents<Lamp>().size(), 1u);
    EXPECT_TRUE(tw->EnabledComponents<Torch>().empty());
    Torch* torch = tw.Create("B").AddComponent<Torch>();
    EXPECT_EQ(tw->EnabledComponents<Lamp>(), (std::vector<Lamp*>{a.GetComponent<Lamp>(), torch}));
    EXPECT_EQ(tw->EnabledComponents<Torch>(), (std::vector<Torch*>{torch}));
    // This type is asked for here for the first time, so components that already exist must be
    // found too. The count is 2, the lamp and the torch; the transforms of the two objects are not
    // included.
    EXPECT_EQ(tw->EnabledComponents<Component>().size(), 2u);
    torch->SetEnabled(false);
    EXPECT_EQ(tw->EnabledComponents<Lamp>().size(), 1u);
    EXPECT_TRUE(tw->EnabledComponents<Torch>().empty());
}

// The list changes while it is being walked. Attic is disabled before its turn and is skipped,
// Cellar and Crate join at the end and are still visited, and Hall, disabled during its own visit,
// does not cause Garden to be missed.
TEST_F(LookupTest, AVisitThatDisablesOrEnablesSkipsWhatLeftAndReachesWhatJoined) {
    Recorder* atticRecorder = attic.GetComponent<Recorder>();
    Lines visited;
    tw->ForEachEnabled<Recorder>([&](Recorder& r) {
        visited.push_back(r.Label());
        if (r.Label() == "House") {
            atticRecorder->SetEnabled(false); // not reached yet
            cellar.SetActive(true);           // Cellar and Crate join
        }
        if (r.Label() == "Hall") hall.GetComponent<Recorder>()->SetEnabled(false); // itself, already visited
        if (r.Label() == "Garden") {
            // At this point Attic and Hall have left and Cellar and Crate have joined: 5 - 2 + 2 =
            // 5.
            EXPECT_EQ(EnabledLabels(tw.world()).size(), 5u) << "a nested walk skips the gaps too";
        }
    });
    EXPECT_EQ(visited, (Lines{"House", "Hall", "Garden", "Shed", "Cellar", "Crate"}));
    EXPECT_EQ(EnabledLabels(tw.world()), (Lines{"House", "Garden", "Shed", "Cellar", "Crate"}));
    // Attic does not return to its former place between Hall and Garden; it joins at the end like
    // a newcomer.
    atticRecorder->SetEnabled(true);
    EXPECT_EQ(EnabledLabels(tw.world()), (Lines{"House", "Garden", "Shed", "Cellar", "Crate", "Attic"}));
}

struct FindCase {
    const char* query;
    const char* expected; // object name, or nullptr for none
};

// A bare name matches at any depth, as Attic and Shed show. A query with slashes must start at a
// root and name each level, so both Hall/Attic and House/Attic find nothing.
TEST_F(LookupTest, FindByNameOrPathReachesOnlyActiveObjects) {
    const FindCase cases[] = {
        {"Attic", "Attic"},      {"House/Hall/Attic", "Attic"}, {"Garden/Shed", "Shed"}, {"Shed", "Shed"},
        {"Garden", "Garden"},    {"Cellar", nullptr},           {"Crate", nullptr},      {"House/Hall/Cellar", nullptr},
        {"Hall/Attic", nullptr}, {"House/Attic", nullptr},      {"Nowhere", nullptr},    {"", nullptr},
    };
    for (const auto& c : cases) {
        GameObject* found = tw->Find(c.query);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << "'" << c.query << "' found " << (found ? found->name() : "");
        } else {
            // ASSERT stops the test here on a null result, before the next line reads the name.
            ASSERT_NE(found, nullptr) << "'" << c.query << "'";
            EXPECT_EQ(found->name(), c.expected) << "'" << c.query << "'";
        }
    }
    // Unlike Find, FindByPath includes inactive objects by default; passing false restricts it to
    // active ones.
    EXPECT_EQ(tw->FindByPath("House/Hall/Cellar/Crate"), &crate) << "a path may reach inactive objects";
    EXPECT_EQ(tw->FindByPath("House/Hall/Cellar/Crate", false), nullptr);
    EXPECT_EQ(tw->FindByPath("House"), &house);

    // No frame runs between the request and the lookup, so the pending mark alone must hide the
    // object.
    tw->Destroy(&attic);
    EXPECT_EQ(tw->Find("Attic"), nullptr) << "an object being destroyed is no longer found";
}

TEST_F(LookupTest, TagsCompareExactly) {
    EXPECT_EQ(shed.tag(), "Untagged");
    EXPECT_TRUE(shed.CompareTag("Untagged"));
    shed.SetTag("Player");
    EXPECT_TRUE(shed.CompareTag("Player"));
    // Asked of a component, the comparison uses the tag of the object it belongs to.
    EXPECT_TRUE(shed.GetComponent<Recorder>()->CompareTag("Player"));
    EXPECT_FALSE(shed.CompareTag("player"));
    EXPECT_FALSE(garden.CompareTag("Player")) << "tags are not inherited";
}

TEST(LookupSceneTest, RootMarkedToSurviveKeepsItsTreeAcrossASceneLoad) {
    TestWorld tw;
    tw->scenes().SetBuildList({{"Empty", "scenes/Empty.json"}});
    GameObject& keeper = tw.Create("Keeper");
    GameObject& keeperChild = tw.Create("KeeperChild", &keeper);
    GameObject& local = tw.Create("Local");
    GameObject& localChild = tw.Create("LocalChild", &local);
    for (GameObject* o : {&keeper, &keeperChild, &local, &localChild}) tw.AddRecorder(*o);
    tw->DontDestroyOnLoad(keeper);
    // The scene of the root is passed on to its children, so the whole tree is marked and not just
    // the object named in the call.
    EXPECT_EQ(keeper.scene(), kPersistentScene);
    EXPECT_EQ(keeperChild.scene(), kPersistentScene);

    // Asked of a child, the whole root is kept, with a warning.
    tw->DontDestroyOnLoad(localChild);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "not a root"));
    EXPECT_EQ(local.scene(), kPersistentScene);
    GameObject& doomed = tw.Create("Doomed");
    tw.AddRecorder(doomed);
    // Two of the handles point at children, so the checks after the load show that whole trees
    // survive and not merely their roots.
    Ref<GameObject> refKeeper(&keeperChild), refLocal(&localChild), refDoomed(&doomed);

    // Lets the objects run their Start before the load. A Start logged afterwards would then mean
    // that a survivor had been started twice.
    tw.Frame();
    tw.TakeRecords();
    // The load is complete after the next frame. Doomed, never marked to survive, is destroyed by
    // it, while the survivors get no new Awake or Start.
    tw->scenes().LoadScene("Empty");
    tw.Frame();
    EXPECT_EQ(tw->scenes().GetActiveScene().name, "Empty");
    EXPECT_TRUE(refKeeper);
    EXPECT_TRUE(refLocal);
    EXPECT_FALSE(refDoomed);
    EXPECT_EQ(Only(tw.TakeRecords(), {"OnDestroy", "Awake", "Start"}), (Lines{"Doomed.OnDestroy"}));
    // Surviving must also mean still being stepped: both trees go on updating in the new scene,
    // parent before child.
    tw.Frame();
    EXPECT_EQ(Only(tw.TakeRecords(), {"Update"}),
              (Lines{"Keeper.Update", "KeeperChild.Update", "Local.Update", "LocalChild.Update"}));
}

} // namespace
} // namespace engine
