#pragma once
// Lets the player push a cart: touching an object tagged "Cart" latches it to a hold point, which
// it then follows until the drop button releases it.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"

namespace zorvik {

class CartHandler : public engine::Component, public engine::PhysicsListener {
public:
    static constexpr const char* kCartTag = "Cart";
    // How hard the cart is pulled towards the hold point: velocity per unit of distance.
    static constexpr float kPullGain = 10;

    // Where a latched cart is pulled to.
    engine::Ref<engine::Transform> holdPoint;
    // Shown while a cart is latched; its button calls DropCart.
    engine::Ref<engine::GameObject> throwButton;

    // Releases a latched cart where it stands.
    void DropCart();

    bool IsHoldingCart() const { return isHoldingCart; }
    engine::GameObject* Cart() const { return cart.Get(); }

    void OnCollisionEnter(const engine::Collision& collision) override;

    static void Reflect(engine::TypeBuilder<CartHandler>& t);

protected:
    void Start() override;
    void Update() override;

private:
    void ShowThrowButton(bool visible);

    engine::Ref<engine::Rigidbody> cartRb;
    bool isHoldingCart = false;
    engine::Ref<engine::GameObject> cart;
};

} // namespace zorvik
