#pragma once
// The navigation subsystem of a world: bakes a navigation mesh from the scene's static walkable
// colliders (Recast), answers point and path queries (Detour) and moves NavMeshAgents on the
// fixed step. Created on first use; bakes lazily on first use after a scene load.
#include "engine/core/World.h"
#include "engine/nav/NavMeshPath.h"

#include <memory>

namespace engine {

class NavigationWorld final : public Subsystem {
public:
    explicit NavigationWorld(World& world);
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    static NavigationWorld& Of(World& world);

    // Rebuilds the mesh now from the active scene's settings; false when nothing walkable exists.
    bool Bake();
    // Bakes with explicit settings (tests and tools).
    bool Bake(const NavMeshBuildSettings& settings);
    bool hasMesh();
    int polygonCount();

    NavMeshHit SamplePosition(Vec3 point, float maxDistance);
    NavMeshPath CalculatePath(Vec3 from, Vec3 to);

    void NavigationStep(World& world, double fixedDeltaTime) override;

private:
    struct Mesh;
    void EnsureBaked();
    NavMeshBuildSettings ReadSceneSettings() const;

    World& world_;
    std::unique_ptr<Mesh> mesh_;
    bool dirty_ = true;
    std::shared_ptr<bool> sceneLoaded_ = std::make_shared<bool>(false);
};

} // namespace engine
