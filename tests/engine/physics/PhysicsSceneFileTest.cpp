// Bodies and colliders from a scene file: every field reads, the scene simulates, reflected reads
// show the live state, and copies carry the fields.

#include "support/PhysicsTestKit.h"
#include "engine/core/Reflection.h"
#include "engine/scene/SceneFile.h"

#include <gtest/gtest.h>

namespace engine::physicstest {
namespace {

// Loads a small scene from JSON text and checks that its fields reach the components, that the
// result simulates, and that a copy behaves the same. Loaded does the whole load in its
// constructor, and a test must look at its error before using the objects, because a failed load
// commits nothing. Read goes the other way and fetches a field of a living component through its
// reflected type.
constexpr const char* kScene = R"({"objects": [
  {"id": "floor", "name": "Floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
  {"id": "ramp", "name": "Ramp", "position": [6, 0, 0],
   "components": [{"type": "MeshCollider", "fields": {"mesh": "meshes/ramp.obj"}}]},
  {"id": "crate", "name": "Crate", "position": [0, 3, 0], "layer": 3,
   "components": [
     {"type": "Rigidbody", "fields": {"mass": 2, "drag": 0.5, "angularDrag": 0.1, "freezeRotationX": true,
                                      "freezeRotationZ": true, "velocity": [1, 0, 0], "maxAngularVelocity": 3}},
     {"type": "BoxCollider", "fields": {"size": [1, 0.5, 1], "center": [0, 0.25, 0]}}],
   "children": [
     {"name": "Handle", "position": [0, 0.75, 0],
      "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.1, "height": 0.8, "direction": 0}}]},
     {"name": "Reach", "components": [{"type": "SphereCollider", "fields": {"radius": 1.5, "isTrigger": true}}]}]},
  {"id": "lift", "name": "Lift", "position": [-4, 0.25, 0],
   "components": [{"type": "Rigidbody", "fields": {"isKinematic": true, "useGravity": false}},
                  {"type": "BoxCollider", "enabled": false}]}
]})";

struct Loaded {
    // The types are registered and the mesh file is added before the text that names them is read.
    // Reading, staging and committing follow in that order; the first failure stores its message
    // and returns, so objects are committed only when everything before has succeeded.
    explicit Loaded(TestWorld& tw, const char* text = kScene) {
        RegisterPhysicsTypes();
        MemoryAssets& assets = UseMemoryAssets(tw.world());
        assets.files["meshes/ramp.obj"] = "v 0 0 -1\nv 2 1 -1\nv 2 1 1\nv 0 0 1\nf 1 4 3 2\n";
        SceneReadResult read = ReadSceneText(tw->assets(), text, "inline.json");
        if (!read.ok()) {
            error = read.error;
            return;
        }
        StagedObjects staged(tw.world());
        std::vector<std::string> errors;
        if (!StageBlueprint(*read.blueprint, staged, errors)) {
            // Should staging fail without a message, the fallback keeps error non-empty, so the
            // failure can't pass for success.
            error = errors.empty() ? "staging failed" : errors.front();
            return;
        }
        tw->Commit(std::move(staged), tw->activeSceneSlot());
    }
    std::string error;
};

DataValue Read(const Component& c, const std::string& field) {
    const TypeInfo* info = TypeRegistry::Instance().Of(c);
    const FieldInfo* f = info ? info->FindField(field) : nullptr;
    // write turns the field's current value into data, so the result is the state at the time of
    // the call; an unregistered type or unknown field gives a default DataValue.
    return f ? f->write(info->fromComponentConst(&c)) : DataValue{};
}

TEST(PhysicsSceneFileTest, BodiesAndCollidersLoadWithEveryField) {
    TestWorld tw;
    Loaded scene(tw);
    ASSERT_EQ(scene.error, "");
    GameObject* crate = tw->Find("Crate");
    ASSERT_NE(crate, nullptr);
    Rigidbody* rb = crate->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass, 2);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_EQ(rb->angularDrag, 0.1f);
    EXPECT_TRUE(rb->freezeRotationX && !rb->freezeRotationY && rb->freezeRotationZ);
    EXPECT_EQ(rb->maxAngularVelocity, 3);
    auto* box = crate->GetComponent<BoxCollider>();
    EXPECT_EQ(box->size, (Vec3{1, 0.5f, 1}));
    EXPECT_EQ(box->center, (Vec3{0, 0.25f, 0}));
    auto* handle = tw->Find("Crate/Handle")->GetComponent<CapsuleCollider>();
    EXPECT_EQ(handle->direction, 0);
    EXPECT_EQ(handle->height, 0.8f);
    EXPECT_TRUE(tw->Find("Crate/Reach")->GetComponent<SphereCollider>()->isTrigger);
    EXPECT_EQ(tw->Find("Ramp")->GetComponent<MeshCollider>()->mesh, "meshes/ramp.obj");
    Rigidbody* lift = tw->Find("Lift")->GetComponent<Rigidbody>();
    EXPECT_TRUE(lift->isKinematic);
    EXPECT_FALSE(tw->Find("Lift")->GetComponent<Collider>()->enabled());
    EXPECT_EQ(Physics(tw).colliderCount(), 5) << "floor, ramp, the crate's box, handle and reach; the lift's is off";
}

TEST(PhysicsSceneFileTest, TheLoadedSceneSimulatesAndReflectsLiveState) {
    TestWorld tw;
    Loaded scene(tw);
    ASSERT_EQ(scene.error, "");
    GameObject* crate = tw->Find("Crate");
    Rigidbody* rb = crate->GetComponent<Rigidbody>();
    tw.Frames(10);
    // The file gave a velocity of [1, 0, 0], so a y equal to the falling body's shows that the
    // read is live.
    DataValue velocity = Read(*rb, "velocity");
    ASSERT_TRUE(velocity.IsArray());
    EXPECT_NEAR(velocity.AsArray()[1].AsNumber(), rb->velocity.y, 1e-6);
    EXPECT_LT(rb->velocity.y, -0.5f) << "falling";
    tw.Frames(150);
    // The floor's top is at 0 and the box spans 0 to 0.5 above the crate's origin. The Reach
    // sphere, radius 1.5, would hold the crate up at 1.5 if its trigger flag were lost.
    EXPECT_NEAR(crate->transform().position().y, 0, 0.03f) << "the box sits on the floor, its centre raised 0.25";
    EXPECT_GT(crate->transform().position().x, 0.1f) << "it kept some of its push";

    auto hit = Physics(tw).Raycast({7, 5, 0}, {0, -1, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().name(), "Ramp");
    // The ramp rises 1 over 2 units from x = 6, so at x = 7 it is at 0.5.
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
}

TEST(PhysicsSceneFileTest, BadFieldsFailTheLoadWithTheirNames) {
    TestWorld tw;
    Loaded scene(
        tw, R"({"objects": [{"name": "Crate", "components": [{"type": "Rigidbody", "fields": {"mass": "heavy"}}]}]})");
    EXPECT_NE(scene.error.find("mass"), std::string::npos) << scene.error;
    TestWorld tw2;
    // A field the type doesn't have must fail the load just as a value of the wrong kind does, not
    // be skipped.
    Loaded scene2(
        tw2,
        R"({"objects": [{"name": "Crate", "components": [{"type": "BoxCollider", "fields": {"sise": [1, 1, 1]}}]}]})");
    EXPECT_NE(scene2.error.find("sise"), std::string::npos) << scene2.error;
}

TEST(PhysicsSceneFileTest, CopiesCarryTheBodyAndItsColliders) {
    TestWorld tw;
    Loaded scene(tw);
    ASSERT_EQ(scene.error, "");
    // At z = 5 the copy is clear of the original, which also starts at y = 3, and still above the
    // floor, which reaches to z = 10.
    GameObject* copy = tw->Instantiate(*tw->Find("Crate"), {0, 3, 5}, Quat::Identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Rigidbody>()->mass, 2);
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size, (Vec3{1, 0.5f, 1}));
    // The copied handle must belong to the copy's body; a link carried over as it was would point
    // to the original's.
    EXPECT_EQ(copy->transform().Find("Handle")->gameObject().GetComponent<Collider>()->attachedRigidbody(),
              copy->GetComponent<Rigidbody>());
    tw.Frames(150);
    EXPECT_NEAR(copy->transform().position().y, 0, 0.03f);
}

} // namespace
} // namespace engine::physicstest
