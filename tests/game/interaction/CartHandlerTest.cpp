// Pushing a cart in a real physics world: a touch latches a "Cart" to the hold point, the cart
// follows it without gravity or spin, and DropCart lets it go where it stands.

#include "engine/app/EngineTypes.h"
#include "engine/core/Reflection.h"
#include "support/PhysicsTestKit.h"
#include "engine/scene/SceneFile.h"
#include "game/GameTypes.h"
#include "game/interaction/CartHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Vec3;
using engine::physicstest::Body;
using engine::physicstest::Box;
using engine::physicstest::Floor;
using engine::testing::TestWorld;

// The player's hands: a wide static block at x = 0 with the handler, a hold point in front of it
// and the drop button; carts on the floor roll into it from +x.
struct CartWorld {
    // The hands stay inactive until the handler's references are set. The block is 0.5 thick,
    // which puts its face at x = 0.25, and it has no body of its own, so the carts must do the
    // moving. The hold point is a child of the hands, but SetPosition places it in world space at
    // (1.5, 1, 0).
    CartWorld() {
        Floor(tw);
        GameObject& hands = tw.Create("Hands", nullptr, false);
        hands.transform().SetPosition({0, 0.5f, 0});
        hands.AddComponent<engine::BoxCollider>()->size = {0.5f, 1, 4};
        hold = &tw.Create("HoldPoint", &hands).transform();
        hold->SetPosition({1.5f, 1, 0});
        button = &tw.Create("DropButton");
        handler = hands.AddComponent<CartHandler>();
        handler->holdPoint = hold;
        handler->throwButton = button;
        hands.SetActive(true);
    }

    // The box is 1 wide and centred at x = 0.8, so its near face starts at 0.3, just 0.05 short of
    // the hands, and the push towards -x closes that gap. A different z lets another cart meet the
    // same block beside the first.
    Rigidbody& Rolling(const std::string& name, const std::string& tag, float z = 0) {
        GameObject& o = Box(tw, name, {0.8f, 0.5f, z}, {1, 1, 1});
        o.SetTag(tag);
        Rigidbody& rb = Body(o, 5);
        rb.velocity = {-2, 0, 0};
        return rb;
    }

    TestWorld tw;
    engine::Transform* hold = nullptr;
    GameObject* button = nullptr;
    CartHandler* handler = nullptr;
};

TEST(CartHandlerTest, TheDropButtonIsHiddenAtTheStart) {
    CartWorld w;
    EXPECT_TRUE(w.button->activeSelf());
    // The button is still visible before this frame: the handler hides it when it starts, not when
    // it is activated.
    w.tw.Frame();
    EXPECT_FALSE(w.button->activeSelf());
    EXPECT_FALSE(w.handler->IsHoldingCart());
}

TEST(CartHandlerTest, ATouchingCartLatchesAndFollowsTheHoldPoint) {
    CartWorld w;
    Rigidbody& cart = w.Rolling("Cart", "Cart");
    ASSERT_GT(w.tw.FramesUntil([&] { return w.handler->IsHoldingCart(); }, 100), 0);
    EXPECT_EQ(w.handler->Cart(), &cart.gameObject());
    EXPECT_TRUE(w.button->activeSelf());
    // The hold point is at height 1 while a cart on the floor has its centre at 0.5, so a latched
    // cart hangs in the air and must not be pulled down or tumble.
    EXPECT_FALSE(cart.useGravity);
    EXPECT_TRUE(cart.freezeRotation());

    w.tw.Frames(60);
    EXPECT_NEAR(engine::Distance(cart.position(), w.hold->position()), 0, 0.05f);

    // The hold point moves with the player; the cart comes along.
    w.hold->SetPosition({3, 1.5f, 2});
    w.tw.Frame();
    // The expected velocity uses the distance left after the frame, so the handler must set it
    // from where the cart stands once that frame's physics has moved it. The speed is proportional
    // to the distance and fades as the cart arrives.
    Vec3 pull = (w.hold->position() - cart.position()) * CartHandler::kPullGain;
    EXPECT_NEAR((cart.velocity - pull).Length(), 0, 1e-4f) << "set every frame from the distance left";
    w.tw.Frames(60);
    EXPECT_NEAR(engine::Distance(cart.position(), w.hold->position()), 0, 0.05f);
}

TEST(CartHandlerTest, DropCartLetsItGoWhereItStands) {
    CartWorld w;
    Rigidbody& cart = w.Rolling("Cart", "Cart");
    ASSERT_GT(w.tw.FramesUntil([&] { return w.handler->IsHoldingCart(); }, 100), 0);
    // Gives the cart time to rise to the hold point, so that the drop starts in the air.
    w.tw.Frames(30);
    Vec3 where = cart.position();

    w.handler->DropCart();
    EXPECT_FALSE(w.handler->IsHoldingCart());
    EXPECT_EQ(w.handler->Cart(), nullptr);
    EXPECT_FALSE(w.button->activeSelf());
    // Checked before another frame runs, because gravity is back on and would give the cart a
    // falling speed.
    EXPECT_EQ(cart.velocity, Vec3{});
    EXPECT_TRUE(cart.useGravity);
    EXPECT_FALSE(cart.freezeRotation());

    // It falls from where it hung, not flung anywhere.
    w.tw.Frames(60);
    EXPECT_NEAR(cart.position().x, where.x, 0.3f);
    EXPECT_NEAR(cart.position().z, where.z, 0.3f);
    // The cart hung at about 1 and rests at 0.5, so 0.75 separates the two.
    EXPECT_LT(cart.position().y, 0.75f) << "down on the floor again";

    w.handler->DropCart(); // nothing latched: nothing happens
    EXPECT_FALSE(w.button->activeSelf());
}

TEST(CartHandlerTest, OnlyCartsLatch) {
    CartWorld w;
    // Same start and speed as the carts in the other tests, so it touches the hands as well and
    // differs only by its tag.
    Rigidbody& crate = w.Rolling("Crate", "Item");
    w.tw.Frames(40);
    EXPECT_FALSE(w.handler->IsHoldingCart());
    EXPECT_EQ(w.handler->Cart(), nullptr);
    EXPECT_TRUE(crate.useGravity);
    EXPECT_FALSE(w.button->activeSelf());
}

TEST(CartHandlerTest, OneCartAtATime) {
    CartWorld w;
    Rigidbody& first = w.Rolling("Cart", "Cart");
    ASSERT_GT(w.tw.FramesUntil([&] { return w.handler->IsHoldingCart(); }, 100), 0);
    // This box spans z from -2 to -1 and the first one from -0.5 to 0.5, so they do not overlap,
    // yet the block is wide enough to be hit by both. The later touch must neither replace the
    // held cart nor change the newcomer's gravity and rotation settings.
    Rigidbody& second = w.Rolling("Cart2", "Cart", -1.5f);
    w.tw.Frames(40);
    EXPECT_EQ(w.handler->Cart(), &first.gameObject());
    EXPECT_TRUE(second.useGravity);
    EXPECT_FALSE(second.freezeRotation());
}

// Cart() and IsHoldingCart() can disagree: the touched object is remembered, but without a
// Rigidbody there is nothing to pull. The drop button therefore stays hidden, since nothing is
// held.
TEST(CartHandlerTest, ACartWithoutABodyIsRememberedButNotLatched) {
    TestWorld tw;
    GameObject& cart = Box(tw, "Cart", {2, 0.5f, 0});
    cart.SetTag("Cart");
    // Contacts need a moving body, so here the handler moves into the cart.
    GameObject& hands = Box(tw, "Hands", {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    Body(hands, 1, false).velocity = {2, 0, 0};
    GameObject& button = tw.Create("DropButton");
    CartHandler* handler = hands.AddComponent<CartHandler>();
    handler->throwButton = &button;
    ASSERT_GT(tw.FramesUntil([&] { return handler->Cart() != nullptr; }, 100), 0);
    EXPECT_FALSE(handler->IsHoldingCart());
    EXPECT_FALSE(button.activeSelf());
}

TEST(CartHandlerTest, ACartThatGoesAwayWhileLatchedIsLetGo) {
    CartWorld w;
    Rigidbody& cart = w.Rolling("Cart", "Cart");
    ASSERT_GT(w.tw.FramesUntil([&] { return w.handler->IsHoldingCart(); }, 100), 0);
    // The handler is not told of the removal and has to notice in its own update that the cart is
    // gone. The DropCart call at the end has no check after it; it must simply get through with no
    // cart left to release.
    w.tw->Destroy(&cart.gameObject());
    w.tw.Frames(2);
    EXPECT_FALSE(w.handler->IsHoldingCart());
    EXPECT_FALSE(w.button->activeSelf());
    w.handler->DropCart();
}

TEST(CartHandlerTest, WithoutAHoldPointItWarnsAndStillLatches) {
    CartWorld w;
    w.handler->holdPoint = nullptr;
    w.Rolling("Cart", "Cart");
    ASSERT_GT(w.tw.FramesUntil([&] { return w.handler->IsHoldingCart(); }, 100), 0);
    w.tw.Frames(5);
    // Several frames have passed with a cart latched, so exactly one entry means that the warning
    // is not repeated each frame. The cart counts as held all the same and can be dropped.
    ASSERT_EQ(w.tw.Warnings().size(), 1u);
    EXPECT_EQ(w.tw.Warnings()[0], "CartHandler on 'Hands' has no holdPoint: the latched cart is not pulled.");
    w.handler->DropCart();
    EXPECT_FALSE(w.button->activeSelf());
}

TEST(CartHandlerTest, LoadsFromASceneFileAndDropCartIsABindableOperation) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TestWorld tw;
    constexpr const char* kScene = R"({"objects": [
      {"id": "hands", "name": "Hands", "components": [
         {"type": "BoxCollider"},
         {"type": "CartHandler", "fields": {"holdPoint": "hold", "throwButton": "drop"}}],
       "children": [{"id": "hold", "name": "HoldPoint", "position": [0, 0, 1.5]}]},
      {"id": "drop", "name": "DropButton"}
    ]})";
    ASSERT_EQ(tw.LoadSceneText(kScene, "cart.json"), "");

    CartHandler* handler = tw->Find("Hands")->GetComponent<CartHandler>();
    ASSERT_NE(handler, nullptr);
    // Both fields are written as plain object ids in the scene text. The field's type decides what
    // the id becomes: a Transform for the hold point, the object itself for the button.
    EXPECT_EQ(handler->holdPoint.Get(), &tw->Find("Hands/HoldPoint")->transform());
    EXPECT_EQ(handler->throwButton.Get(), tw->Find("DropButton"));
    tw.Frame();
    EXPECT_FALSE(tw->FindByPath("DropButton")->activeSelf());

    // Goes through the type registry by name, so renaming the operation or leaving it unregistered
    // fails here although direct calls would still compile. fromComponent turns the component
    // pointer into the form the operation takes. Nothing is latched, so this proves that the call
    // succeeds, not that a cart is released.
    const engine::TypeInfo* info = engine::TypeRegistry::Instance().Find("CartHandler");
    ASSERT_NE(info, nullptr);
    const engine::OperationInfo* drop = info->FindOperation("DropCart");
    ASSERT_NE(drop, nullptr);
    std::string error;
    EXPECT_TRUE(drop->call(info->fromComponent(handler), nullptr, error)) << error;
}

} // namespace
} // namespace zorvik
