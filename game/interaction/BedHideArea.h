#pragma once
// A bed the player can crawl under: a trigger volume with its own hide and unhide buttons.
// Hiding flattens the player root and freezes its body, leaving only the look free; the enemy
// treats a flattened player as hidden.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsListener.h"
#include "engine/physics/Rigidbody.h"

#include <string>

namespace zorvik {

class FirstPersonController;

class BedHideArea : public engine::Component, public engine::PhysicsListener {
public:
    // Where the player goes when hiding and when leaving. Both required.
    engine::Ref<engine::Transform> hidePoint;
    engine::Ref<engine::Transform> exitPoint;
    // Where the enemy looks when it searches this bed; the area itself when unset.
    engine::Ref<engine::Transform> hexmoraSearchPoint;
    engine::Ref<engine::GameObject> hideButton;
    engine::Ref<engine::GameObject> unhideButton;
    // Movement controls taken off the screen while the player lies under the bed.
    engine::Ref<engine::GameObject> joystickRoot;
    engine::Ref<engine::GameObject> movementControlsRoot;
    // Taken from the player root when unset.
    engine::Ref<FirstPersonController> firstPersonController;
    engine::Ref<engine::Rigidbody> playerRb;
    float hideScaleY = 0.1f;
    float normalScaleY = 0.9f;
    // The area's own object must bear this tag for it to accept the player.
    std::string requiredTriggerTag = "BedHide";

    void HidePlayer();
    void UnhidePlayer();
    bool IsPlayerHidden() const { return isHidden; }
    bool IsPlayerInside() const { return playerInside; }
    engine::Vec3 GetSearchPosition() const;
    // The area the player entered last; only it may hide the player.
    static BedHideArea* CurrentActiveArea() { return currentActiveArea.Get(); }

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    static void Reflect(engine::TypeBuilder<BedHideArea>& t);

protected:
    void Start() override;

private:
    engine::Ref<engine::Transform> currentPlayer;
    bool playerInside = false;
    bool isHidden = false;
    static inline engine::Ref<BedHideArea> currentActiveArea;
};

} // namespace zorvik
