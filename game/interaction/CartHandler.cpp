/*
 * Latches a cart the object bumps into and pulls it along until it is dropped. OnCollisionEnter
 * takes the cart and its body, Update steers the body towards holdPoint each frame, and DropCart,
 * also exposed as an operation, releases it. isHoldingCart gates all three, so a second cart is
 * ignored while one is held.
 */
#include "game/interaction/CartHandler.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace zorvik {

void CartHandler::Reflect(engine::TypeBuilder<CartHandler>& t) {
    t.Field("holdPoint", &CartHandler::holdPoint)
        .Field("throwButton", &CartHandler::throwButton)
        .Operation("DropCart", &CartHandler::DropCart);
}

void CartHandler::Start() { ShowThrowButton(false); }

void CartHandler::OnCollisionEnter(const engine::Collision& collision) {
    if (isHoldingCart) return;
    // The tag may be on the cart's body or on the collider that touched us.
    engine::GameObject* touched = nullptr;
    if (collision.gameObject && collision.gameObject->CompareTag(kCartTag)) touched = collision.gameObject;
    else if (collision.collider && collision.collider->gameObject().CompareTag(kCartTag))
        touched = &collision.collider->gameObject();
    if (!touched) return;

    cart = touched;
    engine::Rigidbody* body = touched->GetComponent<engine::Rigidbody>();
    // A tagged child collider may have no body of its own; the body it is attached to is used
    // then.
    if (!body && collision.collider) body = collision.collider->attachedRigidbody();
    cartRb = body;
    // Without a body isHoldingCart stays false, so a later collision can try again.
    if (!body) return;

    isHoldingCart = true;
    if (!holdPoint)
        world().log().Warning("CartHandler on '" + name() + "' has no holdPoint: the latched cart is not pulled.");
    ShowThrowButton(true);
    body->useGravity = false;
    body->SetFreezeRotation(true);
}

void CartHandler::Update() {
    if (!isHoldingCart) return;
    engine::Rigidbody* body = cartRb.Get();
    if (!body) {
        // The cart went away while latched (a scene change, a script): nothing left to hold.
        isHoldingCart = false;
        cart.Reset();
        ShowThrowButton(false);
        return;
    }
    // The velocity is replaced each frame in proportion to the gap: 2 units away gives 2 times
    // kPullGain, fading to zero at holdPoint.
    if (engine::Transform* point = holdPoint.Get()) body->velocity = (point->position() - body->position()) * kPullGain;
}

void CartHandler::DropCart() {
    if (!isHoldingCart) return;
    isHoldingCart = false;
    if (engine::Rigidbody* body = cartRb.Get()) {
        // Clears the last pull so the cart does not carry on with it, then reverses the gravity
        // and rotation settings made when latching.
        body->velocity = engine::Vec3{};
        body->useGravity = true;
        body->SetFreezeRotation(false);
    }
    cartRb.Reset();
    cart.Reset();
    ShowThrowButton(false);
}

void CartHandler::ShowThrowButton(bool visible) {
    if (engine::GameObject* button = throwButton.Get()) button->SetActive(visible);
}

} // namespace zorvik
