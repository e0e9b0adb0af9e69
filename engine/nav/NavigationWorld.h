#pragma once
// The navigation subsystem of a world: bakes a tiled navigation mesh from the scene's static
// walkable colliders (Recast, kept in a Detour tile cache so NavMeshObstacles can cut it at run
// time), caches the bake in the data directory, answers point and path queries (Detour) and moves
// NavMeshAgents on the fixed step. Created on first use; bakes lazily on first use after a scene load.
#include "engine/core/World.h"
#include "engine/nav/NavMeshPath.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

class LineRenderer;
class NavMeshObstacle;

class NavigationWorld final : public Subsystem {
public:
    explicit NavigationWorld(World& world);
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    static NavigationWorld& Of(World& world);

    // Rebuilds the mesh now from the active scene's settings; false when nothing walkable exists.
    // An unchanged scene (same geometry and settings) is read from the bake cache instead.
    bool Bake();
    // Bakes with explicit settings (tests and tools).
    bool Bake(const NavMeshBuildSettings& settings);
    bool hasMesh();
    int polygonCount();

    NavMeshHit SamplePosition(Vec3 point, float maxDistance);
    NavMeshPath CalculatePath(Vec3 from, Vec3 to);
    // As an agent plans: like CalculatePath, but a destination off the mesh (up to kFarSnap away)
    // snaps to the nearest mesh point and gives a Partial path instead of an Invalid one.
    NavMeshPath CalculateAgentPath(Vec3 from, Vec3 to);
    static constexpr float kFarSnap = 20.0f;

    // Recast bakes this subsystem ran (cache hits do not count).
    int bakeCount() const { return bakeCount_; }
    // Whether the current mesh was read from the bake cache.
    bool loadedFromCache() const { return loadedFromCache_; }
    // The cache file used for the active scene; empty without a data directory.
    std::filesystem::path CacheFile() const;
    // Goes up whenever the mesh changes (a bake, or an obstacle cutting or restoring tiles), so
    // agents know to re-plan.
    uint64_t meshChangeCount() const { return meshChanges_; }
    int carvingObstacleCount() const;

    // Draws the mesh outlines and agent paths with LineRenderers under a "NavMeshDebug" object
    // (kept across scene loads; removed when the flag goes off). Costs nothing while off.
    bool debugDraw = false;

    // The raw Detour objects (benchmarks and tools); null without a mesh.
    const dtNavMesh* detourMesh();
    dtNavMeshQuery* detourQuery();

    void NavigationStep(World& world, double fixedDeltaTime) override;

private:
    friend class NavMeshObstacle;
    struct Mesh;
    struct Geometry;
    void EnsureBaked();
    NavMeshBuildSettings ReadSceneSettings() const;
    void GatherGeometry(Geometry& g) const;
    bool LoadCache(const std::filesystem::path& file, uint64_t key);
    void WriteCache(const std::filesystem::path& file, uint64_t key) const;
    void AddObstacle(NavMeshObstacle& obstacle);
    void RemoveObstacle(NavMeshObstacle& obstacle);
    void UpdateObstacles();
    void UpdateDebugDraw();
    NavMeshPath PathBetween(Vec3 from, Vec3 to, bool snapFar);

    World& world_;
    std::unique_ptr<Mesh> mesh_;
    bool dirty_ = true;
    std::shared_ptr<bool> sceneLoaded_ = std::make_shared<bool>(false);
    int bakeCount_ = 0;
    bool loadedFromCache_ = false;
    uint64_t meshVersion_ = 0;
    uint64_t meshChanges_ = 0;
    std::vector<NavMeshObstacle*> obstacles_;
    std::vector<uint32_t> pendingRemovals_;
    Ref<GameObject> debugRoot_;
    uint64_t debugDrawnChanges_ = ~0ull;
    std::vector<Ref<LineRenderer>> meshLines_;
    std::vector<Ref<LineRenderer>> pathLines_;
};

} // namespace engine
