#pragma once
// Small test levels for the navigation suites, built from static boxes.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "support/TestWorld.h"

namespace engine::navtest {

inline GameObject& AddBox(testing::TestWorld& tw, const char* name, Vec3 position, Vec3 size) {
    GameObject& o = tw.Create(name);
    o.transform().SetPosition(position);
    o.AddComponent<BoxCollider>()->size = size;
    return o;
}

// A 20 x 20 floor with its top at y = 0 and a wall across the middle, open at both ends.
inline void FloorWithWall(testing::TestWorld& tw) {
    AddBox(tw, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    AddBox(tw, "Wall", {0, 1.5f, 0}, {1, 3, 12});
}

// The floor split by a wall along x = 0 from edge to edge, with a 2 m doorway at z = 0. The door
// is a static box collider with an obstacle of the same size on the same object, closed.
inline NavMeshObstacle& DoorwayScene(testing::TestWorld& tw) {
    AddBox(tw, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    AddBox(tw, "WallSouth", {0, 1.5f, -5.5f}, {1, 3, 9});
    AddBox(tw, "WallNorth", {0, 1.5f, 5.5f}, {1, 3, 9});
    GameObject& door = AddBox(tw, "Door", {0, 1.1f, 0}, {0.2f, 2.2f, 2});
    NavMeshObstacle* obstacle = door.AddComponent<NavMeshObstacle>();
    obstacle->size = {0.2f, 2.2f, 2};
    return *obstacle;
}

} // namespace engine::navtest
