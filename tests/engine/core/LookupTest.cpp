// Finding components and objects: on parents and children, by type in the world, by name and
// path, by tag; and roots that survive a scene change.

#include "engine/scene/SceneManager.h"
#include "support/Recorder.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using testing::Recorder;
using testing::Only;
using testing::TestWorld;
using testing::Without;
using Lines = std::vector<std::string>;

class Marker : public Component {};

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
        for (GameObject* o : {&house, &hall, &cellar, &crate, &attic, &garden, &shed}) tw.AddRecorder(*o);
        hall.AddComponent<Marker>();
        cellar.AddComponent<Marker>();
        cellar.SetActive(false);
    }
    TestWorld tw;
    GameObject &house, &hall, &cellar, &crate, &attic, &garden, &shed;
};

TEST_F(LookupTest, ComponentsInChildrenComeSelfFirstThenDepthFirstAndSkipInactiveUnlessAsked) {
    EXPECT_EQ(Labels(house.GetComponentsInChildren<Recorder>()), (Lines{"House", "Hall", "Attic"}));
    EXPECT_EQ(Labels(house.GetComponentsInChildren<Recorder>(true)), (Lines{"House", "Hall", "Cellar", "Crate", "Attic"}));
    EXPECT_EQ(house.GetComponentInChildren<Recorder>()->Label(), "House");
    EXPECT_EQ(house.GetComponentInChildren<Marker>(), hall.GetComponent<Marker>());
    EXPECT_EQ(cellar.GetComponentInChildren<Recorder>(), nullptr) << "an inactive object finds nothing";
    EXPECT_EQ(cellar.GetComponentInChildren<Recorder>(true)->Label(), "Cellar");
    EXPECT_EQ(garden.GetComponentInChildren<Marker>(true), nullptr);
}

TEST_F(LookupTest, ComponentInParentWalksUpSkippingInactiveObjectsUnlessAsked) {
    EXPECT_EQ(crate.GetComponentInParent<Recorder>(true)->Label(), "Crate") << "self first";
    EXPECT_EQ(crate.GetComponentInParent<Marker>(), hall.GetComponent<Marker>()) << "inactive Cellar skipped";
    EXPECT_EQ(crate.GetComponentInParent<Marker>(true), cellar.GetComponent<Marker>());
    EXPECT_EQ(crate.GetComponentInParent<Recorder>()->Label(), "Hall");
    EXPECT_EQ(shed.GetComponentInParent<Marker>(true), nullptr);
    EXPECT_EQ(attic.GetComponent<Marker>(), nullptr);
}

TEST_F(LookupTest, ObjectsOfTypeComeInHierarchyOrder) {
    EXPECT_EQ(Labels(tw->FindObjectsOfType<Recorder>()), (Lines{"House", "Hall", "Attic", "Garden", "Shed"}));
    EXPECT_EQ(Labels(tw->FindObjectsOfType<Recorder>(true)),
              (Lines{"House", "Hall", "Cellar", "Crate", "Attic", "Garden", "Shed"}));
    EXPECT_EQ(tw->FindObjectOfType<Marker>(), hall.GetComponent<Marker>());
    hall.GetComponent<Marker>()->SetEnabled(false);
    EXPECT_EQ(tw->FindObjectOfType<Marker>(), hall.GetComponent<Marker>()) << "disabled components are still found";
    EXPECT_EQ(tw->FindObjectsOfType<Marker>().size(), 1u);
    EXPECT_EQ(tw->FindObjectsOfType<Marker>(true).size(), 2u);
}

struct FindCase {
    const char* query;
    const char* expected;  // object name, or nullptr for none
};

TEST_F(LookupTest, FindByNameOrPathReachesOnlyActiveObjects) {
    const FindCase cases[] = {
        {"Attic", "Attic"},       {"House/Hall/Attic", "Attic"}, {"Garden/Shed", "Shed"}, {"Shed", "Shed"},
        {"Garden", "Garden"},     {"Cellar", nullptr},           {"Crate", nullptr},      {"House/Hall/Cellar", nullptr},
        {"Hall/Attic", nullptr},  {"House/Attic", nullptr},      {"Nowhere", nullptr},    {"", nullptr},
    };
    for (const auto& c : cases) {
        GameObject* found = tw->Find(c.query);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << "'" << c.query << "' found " << (found ? found->name() : "");
        } else {
            ASSERT_NE(found, nullptr) << "'" << c.query << "'";
            EXPECT_EQ(found->name(), c.expected) << "'" << c.query << "'";
        }
    }
    EXPECT_EQ(tw->FindByPath("House/Hall/Cellar/Crate"), &crate) << "a path may reach inactive objects";
    EXPECT_EQ(tw->FindByPath("House/Hall/Cellar/Crate", false), nullptr);
    EXPECT_EQ(tw->FindByPath("House"), &house);

    tw->Destroy(&attic);
    EXPECT_EQ(tw->Find("Attic"), nullptr) << "an object being destroyed is no longer found";
}

TEST_F(LookupTest, TagsCompareExactly) {
    EXPECT_EQ(shed.tag(), "Untagged");
    EXPECT_TRUE(shed.CompareTag("Untagged"));
    shed.SetTag("Player");
    EXPECT_TRUE(shed.CompareTag("Player"));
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
    EXPECT_EQ(keeper.scene(), kPersistentScene);
    EXPECT_EQ(keeperChild.scene(), kPersistentScene);

    // Asked of a child, the whole root is kept, with a warning.
    tw->DontDestroyOnLoad(localChild);
    EXPECT_TRUE(tw.log().Contains(LogLevel::Warning, "not a root"));
    EXPECT_EQ(local.scene(), kPersistentScene);
    GameObject& doomed = tw.Create("Doomed");
    tw.AddRecorder(doomed);
    Ref<GameObject> refKeeper(&keeperChild), refLocal(&localChild), refDoomed(&doomed);

    tw.Frame();
    tw.TakeRecords();
    tw->scenes().LoadScene("Empty");
    tw.Frame();
    EXPECT_EQ(tw->scenes().GetActiveScene().name, "Empty");
    EXPECT_TRUE(refKeeper);
    EXPECT_TRUE(refLocal);
    EXPECT_FALSE(refDoomed);
    EXPECT_EQ(Only(tw.TakeRecords(), {"OnDestroy", "Awake", "Start"}), (Lines{"Doomed.OnDestroy"}));
    tw.Frame();
    EXPECT_EQ(Only(tw.TakeRecords(), {"Update"}), (Lines{"Keeper.Update", "KeeperChild.Update", "Local.Update",
                                                         "LocalChild.Update"}));
}

} // namespace
} // namespace engine
