// The link of a secondary enemy to its health and the main enemy, item contacts, and the
// secondary enemy's template with its animator controller.
#include "SecondaryEnemyTestScene.h"

#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/enemy/Hexmora.h"
#include "game/weapons/EnemyHealth.h"
#include "game/weapons/HexmoraEnemy.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Vec3;
using weaponstest::Arena;

// The enemy with its contact callback reachable, so a test can hand it a contact of any speed.
class HexmoraEnemyProbe : public HexmoraEnemy {
public:
    using HexmoraEnemy::OnCollisionEnter;
};

// The main enemy is created switched off, so none of its own start-up code is needed for the test.
// Two secondary enemies are compared, one with an EnemyHealth beside it and one without.
TEST(HexmoraEnemyTest, FindsItsHealthAndTheMainEnemyWhenItStarts) {
    Arena a;
    GameObject& mainObject = a.tw.Create("Hexmora", nullptr, false);
    auto* main = mainObject.AddComponent<Hexmora>();
    // The instance is static state shared by the whole test program. It has to be set before the
    // frame below, because that is when the secondary enemies look for it.
    Hexmora::instance = main;

    GameObject& linked = a.tw.Create("Linked");
    auto* health = linked.AddComponent<EnemyHealth>();
    auto* link = linked.AddComponent<HexmoraEnemy>();
    GameObject& alone = a.tw.Create("Alone");
    auto* lonely = alone.AddComponent<HexmoraEnemy>();
    a.tw.Frame();

    EXPECT_EQ(link->enemyHealth.Get(), health);
    EXPECT_EQ(link->hexmoraSpawner.Get(), main);
    // A missing EnemyHealth leaves a null link and a warning that names the object, but it must
    // not stop the search for the main enemy.
    EXPECT_EQ(lonely->enemyHealth.Get(), nullptr);
    EXPECT_EQ(lonely->hexmoraSpawner.Get(), main);
    EXPECT_TRUE(a.tw.log().Contains(engine::LogLevel::Warning, "HexmoraEnemy on 'Alone' has no EnemyHealth"));
    // The static instance outlives this arena, so leaving it set would hand later tests a
    // reference to an object of a world that is gone.
    Hexmora::instance.Reset();
}

// The contacts are built by hand and passed straight to the callback, so the speeds are exact and
// no physics step has to bring the objects together.
TEST(HexmoraEnemyTest, AnItemContactIsMeasuredAndChangesNothing) {
    Arena a;
    GameObject& enemy = a.tw.Create("Enemy");
    auto* health = enemy.AddComponent<EnemyHealth>();
    auto* link = enemy.AddComponent<HexmoraEnemyProbe>();
    GameObject& item = a.tw.Create("Cup");
    item.SetTag("Item");
    GameObject& ball = a.tw.Create("Ball");
    a.tw.Frame();

    engine::Collision other;
    other.gameObject = &ball;
    // A speed of 9 on an object without the Item tag would show up in the reading if the tag were
    // not checked. The expected 0 is the value before any item contact.
    other.relativeVelocity = {0, 0, 9};
    link->OnCollisionEnter(other);
    EXPECT_FLOAT_EQ(link->LastItemImpactSpeed(), 0) << "only items count";

    engine::Collision hit;
    hit.gameObject = &item;
    // The measured speed is the length of the relative velocity: the square root of 9 + 0 + 16 is
    // 5, whatever the sign of each part.
    hit.relativeVelocity = {3, 0, -4};
    link->OnCollisionEnter(hit);
    EXPECT_FLOAT_EQ(link->LastItemImpactSpeed(), 5);
    EXPECT_FLOAT_EQ(health->CurrentHealth(), 100);
    EXPECT_FALSE(health->IsChasing());
}

TEST(HexmoraEnemyTest, TheSecondaryEnemyTemplateLoadsWithItsAnimatorAndDies) {
    engine::RegisterEngineTypes();
    RegisterWeaponsTypes();
    // A plain test world is used instead of the Arena, because the Arena swaps in an in-memory
    // asset source and the template would not be read from the content folder.
    engine::testing::TestWorld tw; // reads the game's content folder
    GameObject& floor = tw.Create("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
    std::string error;
    // The override points the health's player field at the scene object with the id "player".
    // Loading is asserted, since everything below depends on the objects it makes.
    ASSERT_TRUE(weaponstest::LoadInto(tw, R"({"objects": [
      {"id": "player", "name": "Player", "position": [4, 0, 4]},
      {"template": "templates/SecondaryEnemy.json", "id": "robot", "position": [-4, 0, -4],
       "overrides": {"": {"EnemyHealth": {"player": "player"}}}}
    ]})",
                                      error))
        << error;
    tw.Frame();

    // The scene entry gives only an id, so the name searched for here has to come from the
    // template.
    GameObject* robot = tw->Find("SecondaryEnemy");
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(robot->tag(), "Enemy");
    auto* health = robot->GetComponent<EnemyHealth>();
    auto* link = robot->GetComponent<HexmoraEnemy>();
    auto* animator = robot->GetComponent<engine::Animator>();
    ASSERT_NE(health, nullptr);
    ASSERT_NE(link, nullptr);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(link->enemyHealth.Get(), health);
    EXPECT_EQ(health->animator.Get(), animator);
    EXPECT_EQ(health->agent.Get(), robot->GetComponent<engine::NavMeshAgent>());
    EXPECT_NE(robot->GetComponent<engine::Rigidbody>(), nullptr);
    for (const char* part : {"Body/Torso", "Body/Head/Skull", "Body/Head/LeftEye", "Body/Head/RightEye"})
        EXPECT_NE(robot->transform().Find(part), nullptr) << part;
    auto* eye = robot->transform().Find("Body/Head/LeftEye")->gameObject().GetComponent<engine::MeshRenderer>();
    ASSERT_NE(eye, nullptr);
    EXPECT_GT(eye->material.emission.r, 0.5f) << "the eyes glow";

    ASSERT_NE(animator->runtimeController(), nullptr);
    EXPECT_TRUE(animator->HasParameter("Die"));
    EXPECT_TRUE(animator->HasParameter("Attack"));
    EXPECT_TRUE(animator->IsInState("Idle"));
    animator->SetTrigger("Attack");
    // Five frames of 0.02 s make 0.1 s. The 60 frames after that give 1.2 s for the strike to play
    // out, and the return to Idle must come from the controller itself, as the test sets nothing
    // more.
    tw.Frames(5); // past the short fade
    EXPECT_TRUE(animator->IsInState("Attack"));
    tw.Frames(60);
    EXPECT_TRUE(animator->IsInState("Idle")) << "back after the strike";

    health->TakeDamage(100);
    tw.Frames(30);
    EXPECT_TRUE(animator->IsInState("Dead"));
    // This covers the whole run, from loading to death. The message is built only when the check
    // fails, so front() is not called on an empty list.
    EXPECT_TRUE(tw.Warnings().empty()) << tw.Warnings().front();
}

} // namespace
} // namespace zorvik
