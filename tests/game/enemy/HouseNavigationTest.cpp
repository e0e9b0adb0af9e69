// The house's navigation mesh as Hexmora uses it: every room's floor can be reached from where it
// starts (the rooms behind locked doors once those doors open), nothing it can't climb to is
// walkable (no polygon above 2.2 on ceilings, roofs or furniture tops), and its wander moves
// nearly always reach their point (at most one in ten over two minutes, with a few seeds); each
// day it starts out of sight of the player and far from it along the path.

#include "engine/app/EngineTypes.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/enemy/Hexmora.h"
#include "game/interaction/DoorInteractable.h"

#include <gtest/gtest.h>
#include <recastnavigation/DetourNavMesh.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvik {
namespace {

using engine::NavigationWorld;
using engine::NavMeshPathStatus;
using engine::Vec3;
using engine::World;

constexpr double kFrame = 1.0 / 60;

std::unique_ptr<World> LoadHouse(uint32_t seed = 1) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::WorldOptions options;
    options.seed = seed;
    auto world = std::make_unique<World>(options);
    world->scenes().LoadBuildList();
    if (!world->scenes().LoadSceneImmediate("GamePlayTQ")) return nullptr;
    world->Step(kFrame);
    return world;
}

// The middle of each room's floor, at floor height.
std::vector<std::pair<std::string, Vec3>> RoomFloors(World& world) {
    std::vector<std::pair<std::string, Vec3>> rooms;
    engine::GameObject* house = world.FindByPath("House");
    if (!house) return rooms;
    for (engine::Transform* room : house->transform().children()) {
        for (engine::Transform* part : room->children())
            if (part->gameObject().name() == "Floor")
                rooms.emplace_back(room->gameObject().name(), part->position() + Vec3{0, 0.1f, 0});
    }
    return rooms;
}

Vec3 EnemyStart(World& world) {
    engine::GameObject* start = world.FindByPath("Enemy/Day Starts/Day 1 Start");
    return start ? start->transform().position() : Vec3{};
}

TEST(HouseNavigationTest, NothingAboveHeadHeightIsWalkable) {
    std::unique_ptr<World> world = LoadHouse();
    ASSERT_TRUE(world);
    const dtNavMesh* mesh = NavigationWorld::Of(*world).detourMesh();
    ASSERT_NE(mesh, nullptr);
    int polygons = 0;
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile || !tile->header) continue;
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            if (poly.getType() != DT_POLYTYPE_GROUND) continue;
            ++polygons;
            for (int v = 0; v < poly.vertCount; ++v) {
                const float* at = &tile->verts[poly.verts[v] * 3];
                ASSERT_LE(at[1], 2.2f) << "a walkable polygon at " << at[0] << ", " << at[1] << ", " << at[2];
            }
        }
    }
    EXPECT_GT(polygons, 20);
}

TEST(HouseNavigationTest, EveryRoomFloorIsReachableFromTheEnemysStartOnceItsDoorOpens) {
    std::unique_ptr<World> world = LoadHouse();
    ASSERT_TRUE(world);
    NavigationWorld& navigation = NavigationWorld::Of(*world);
    std::vector<std::pair<std::string, Vec3>> rooms = RoomFloors(*world);
    ASSERT_EQ(rooms.size(), 9u);
    const Vec3 start = EnemyStart(*world);
    auto reachable = [&](Vec3 floor) {
        engine::NavMeshHit hit = navigation.SamplePosition(floor, 2.5f);
        // The nearest walkable point to the middle of the room: on its floor, not on furniture.
        return hit.found && hit.position.y < 0.3f &&
               navigation.CalculatePath(start, hit.position).status == NavMeshPathStatus::Complete;
    };
    // Behind the locked doors: the second bedroom (the key) and the lift room (the remote).
    const std::vector<std::string> lockedAway = {"Bedroom Two", "Lift Room"};
    for (const auto& [name, floor] : rooms) {
        bool locked = std::find(lockedAway.begin(), lockedAway.end(), name) != lockedAway.end();
        EXPECT_EQ(reachable(floor), !locked) << name;
    }
    // Unlocked and open, every door lets the enemy through.
    for (DoorInteractable* door : world->FindObjectsOfType<DoorInteractable>()) {
        if (door->isEscapeDoor) continue;
        door->isLocked = false;
        door->OpenDoor();
    }
    for (int i = 0; i < 60; ++i) world->Step(kFrame);
    for (const auto& [name, floor] : rooms) EXPECT_TRUE(reachable(floor)) << name << " with every door open";
}

TEST(HouseNavigationTest, WanderMovesReachTheirPoints) {
    // Two minutes of wandering with a few seeds; the enemy sees nobody (the cat is out of play).
    int moves = 0, partial = 0;
    for (uint32_t seed : {1u, 7u, 23u}) {
        std::unique_ptr<World> world = LoadHouse(seed);
        ASSERT_TRUE(world);
        Hexmora* enemy = Hexmora::instance.Get();
        ASSERT_NE(enemy, nullptr);
        enemy->detectionRadius = 0;
        for (int i = 0; i < 120 * 60; ++i) world->Step(kFrame);
        EXPECT_GE(enemy->WanderMoves(), 5) << "seed " << seed;
        moves += enemy->WanderMoves();
        partial += enemy->PartialWanderMoves();
    }
    EXPECT_LE(partial * 10, moves) << partial << " of " << moves << " wander moves got a partial path";
}

TEST(HouseNavigationTest, EachDayTheEnemyStartsOutOfSightAndFarAlongThePath) {
    std::unique_ptr<World> world = LoadHouse();
    ASSERT_TRUE(world);
    NavigationWorld& navigation = NavigationWorld::Of(*world);
    Hexmora* enemy = Hexmora::instance.Get();
    ASSERT_NE(enemy, nullptr);
    engine::GameObject* playerStart = world->FindByPath("Player Start");
    ASSERT_NE(playerStart, nullptr);
    const Vec3 player = playerStart->transform().position();
    ASSERT_EQ(enemy->dayStartPositions.size(), 5u);
    for (size_t day = 0; day < enemy->dayStartPositions.size(); ++day) {
        SCOPED_TRACE("day " + std::to_string(day + 1));
        engine::Transform* start = enemy->dayStartPositions[day].Get();
        ASSERT_NE(start, nullptr);
        EXPECT_GT(engine::Distance(start->position(), player), enemy->detectionRadius) << "seen from the start";
        engine::NavMeshHit from = navigation.SamplePosition(start->position(), 0.5f);
        engine::NavMeshHit to = navigation.SamplePosition(player, 1.0f);
        ASSERT_TRUE(from.found && to.found);
        engine::NavMeshPath path = navigation.CalculatePath(from.position, to.position);
        ASSERT_EQ(path.status, NavMeshPathStatus::Complete) << "it can walk to the player (no locked room)";
        float length = 0;
        for (size_t i = 1; i < path.corners.size(); ++i)
            length += engine::Distance(path.corners[i - 1], path.corners[i]);
        EXPECT_GE(length, 8.0f);
    }
}

} // namespace
} // namespace zorvik
