#pragma once
// Keeps the house's loose things in the house: an object tagged "Item" or "Bomb" with a body that
// leaves the bounds (through the floor, out of a window) goes back to where it stood at scene
// start, at rest. One per play scene, holding the house's box.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Rigidbody.h"

#include <vector>

namespace zorvik {

class ItemBoundsKeeper : public engine::Component {
public:
    // The house's box in world space: its centre and full size on each axis.
    engine::Vec3 center;
    engine::Vec3 size{20, 10, 20};

    // True when `point` lies in the box (edges included).
    bool Contains(engine::Vec3 point) const;
    // How many things are watched, and how many were put back so far (for tests and the console).
    int TrackedCount() const { return static_cast<int>(tracked.size()); }
    int ReturnedCount() const { return returned; }

    static void Reflect(engine::TypeBuilder<ItemBoundsKeeper>& t);

protected:
    void Start() override;
    void FixedUpdate() override;

private:
    struct Tracked {
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::Rigidbody> body;
        engine::Vec3 startPosition;
        engine::Quat startRotation;
    };

    static bool IsKept(const engine::GameObject& object);
    // Held in the hand or set on a rack: moved by code, never by falling.
    static bool IsHeld(const engine::GameObject& object, const engine::Rigidbody& body);

    std::vector<Tracked> tracked;
    int returned = 0;
    bool validBounds = false;
};

} // namespace zorvik
