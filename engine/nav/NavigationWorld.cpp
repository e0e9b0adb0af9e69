#include "engine/nav/NavigationWorld.h"

#include "engine/core/AssetSource.h"
#include "engine/core/DataValue.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/mesh/ObjReader.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/scene/SceneManager.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace engine {

namespace {

constexpr int kMaxPathPolys = 512;

struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    int AddVertex(Vec3 v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return static_cast<int>(verts.size() / 3) - 1;
    }
    Vec3 Vertex(int i) const { return {verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]}; }
};

// Faces wound so their Recast normal (cross(b-a, c-a)) points out of the box: the top is walkable,
// the sides are walls.
void AddBox(Geometry& g, const Transform& t, Vec3 center, Vec3 size) {
    Vec3 h = size * 0.5f;
    int base = -1;
    for (int i = 0; i < 8; ++i) {
        Vec3 local{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                   center.z + ((i & 4) ? h.z : -h.z)};
        int idx = g.AddVertex(t.TransformPoint(local));
        if (i == 0) base = idx;
    }
    Vec3 mid = t.TransformPoint(center);
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        int q[4] = {base + f[0], base + f[1], base + f[2], base + f[3]};
        Vec3 a = g.Vertex(q[0]), b = g.Vertex(q[1]), c = g.Vertex(q[2]);
        Vec3 n = Cross(b - a, c - a);
        Vec3 faceMid = (a + c) * 0.5f;
        bool outward = Dot(n, faceMid - mid) > 0;
        if (outward) g.tris.insert(g.tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        else g.tris.insert(g.tris.end(), {q[0], q[2], q[1], q[0], q[3], q[2]});
    }
}

float ReadNumber(const DataValue* obj, const char* key, float fallback) {
    if (!obj || !obj->IsObject()) return fallback;
    const DataValue* v = obj->Find(key);
    return v && v->IsNumber() ? static_cast<float>(v->AsNumber()) : fallback;
}

} // namespace

struct NavigationWorld::Mesh {
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    int polygons = 0;
    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(nav);
    }
};

NavigationWorld::NavigationWorld(World& world) : world_(world) {
    // The world may take its scene manager down before its subsystems, so the listener only
    // touches a shared flag and is never removed by hand.
    std::shared_ptr<bool> sceneLoaded = sceneLoaded_;
    world.scenes().AddSceneLoadedListener([sceneLoaded](const auto&) { *sceneLoaded = true; });
}

NavigationWorld::~NavigationWorld() = default;

NavigationWorld& NavigationWorld::Of(World& world) {
    if (NavigationWorld* existing = world.GetSubsystem<NavigationWorld>()) return *existing;
    return world.AddSubsystem(std::make_unique<NavigationWorld>(world));
}

NavMeshBuildSettings NavigationWorld::ReadSceneSettings() const {
    NavMeshBuildSettings s;
    const DataValue& settings = world_.scenes().GetActiveSceneSettings();
    const DataValue* nav = settings.IsObject() ? settings.Find("navigation") : nullptr;
    s.agentRadius = ReadNumber(nav, "agentRadius", s.agentRadius);
    s.agentHeight = ReadNumber(nav, "agentHeight", s.agentHeight);
    s.agentMaxClimb = ReadNumber(nav, "agentMaxClimb", s.agentMaxClimb);
    s.agentMaxSlope = ReadNumber(nav, "agentMaxSlope", s.agentMaxSlope);
    s.cellSize = ReadNumber(nav, "cellSize", s.cellSize);
    return s;
}

void NavigationWorld::EnsureBaked() {
    if (*sceneLoaded_) dirty_ = true;
    *sceneLoaded_ = false;
    if (dirty_) Bake();
}

bool NavigationWorld::hasMesh() {
    EnsureBaked();
    return mesh_ != nullptr;
}

int NavigationWorld::polygonCount() {
    EnsureBaked();
    return mesh_ ? mesh_->polygons : 0;
}

bool NavigationWorld::Bake() { return Bake(ReadSceneSettings()); }

bool NavigationWorld::Bake(const NavMeshBuildSettings& requested) {
    auto started = std::chrono::steady_clock::now();
    dirty_ = false;
    mesh_.reset();

    NavMeshBuildSettings s = requested;
    if (!(s.agentRadius >= 0)) s.agentRadius = 0.5f;
    if (!(s.agentHeight > 0)) s.agentHeight = 2.0f;
    if (!(s.agentMaxClimb >= 0)) s.agentMaxClimb = 0.4f;
    s.agentMaxSlope = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
    float cs = s.cellSize > 0 ? s.cellSize : std::max(s.agentRadius / 3.0f, 0.05f);
    float ch = cs * 0.5f;

    // Only static solid geometry is walkable ground or an obstacle: moving bodies and triggers are not.
    Geometry g;
    for (Collider* c : world_.FindObjectsOfType<Collider>()) {
        if (c->isTrigger || c->attachedRigidbody()) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            AddBox(g, box->transform(), box->center, box->size);
        } else if (auto* meshCollider = dynamic_cast<MeshCollider*>(c)) {
            ObjReadResult obj = LoadObj(world_.assets(), meshCollider->mesh);
            if (!obj.ok()) {
                world_.log().Warning("navigation: mesh '" + meshCollider->mesh + "' left out: " + obj.error);
                continue;
            }
            const Transform& t = meshCollider->transform();
            int base = static_cast<int>(g.verts.size() / 3);
            for (Vec3 p : obj.mesh.positions) g.AddVertex(t.TransformPoint(p + meshCollider->center));
            for (uint32_t i : obj.mesh.indices) g.tris.push_back(base + static_cast<int>(i));
        }
    }
    int nverts = static_cast<int>(g.verts.size() / 3);
    int ntris = static_cast<int>(g.tris.size() / 3);
    if (ntris == 0) {
        world_.log().Info("navigation: no static walkable geometry; no navigation mesh");
        return false;
    }

    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cs * 6;
    cfg.detailSampleMaxError = ch;
    rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    rcContext ctx(false);
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcContourSet* cset = rcAllocContourSet();
    rcPolyMesh* pmesh = rcAllocPolyMesh();
    rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
    std::string failure;
    std::vector<unsigned char> areas(ntris, 0);
    if (!rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        failure = "heightfield";
    } else {
        rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(), ntris,
                                areas.data());
        if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *solid,
                                  cfg.walkableClimb))
            failure = "rasterize";
    }
    if (failure.empty()) {
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
        if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
            failure = "compact heightfield";
        else if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) failure = "erode";
        else if (!rcBuildDistanceField(&ctx, *chf)) failure = "distance field";
        else if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) failure = "regions";
        else if (!rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
            failure = "contours";
        else if (!rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) failure = "polygon mesh";
        else if (!rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
            failure = "detail mesh";
    }

    unsigned char* navData = nullptr;
    int navDataSize = 0;
    int polys = failure.empty() ? pmesh->npolys : 0;
    if (failure.empty() && polys > 0) {
        for (int i = 0; i < pmesh->npolys; ++i) pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
        dtNavMeshCreateParams params{};
        params.verts = pmesh->verts;
        params.vertCount = pmesh->nverts;
        params.polys = pmesh->polys;
        params.polyAreas = pmesh->areas;
        params.polyFlags = pmesh->flags;
        params.polyCount = pmesh->npolys;
        params.nvp = pmesh->nvp;
        params.detailMeshes = dmesh->meshes;
        params.detailVerts = dmesh->verts;
        params.detailVertsCount = dmesh->nverts;
        params.detailTris = dmesh->tris;
        params.detailTriCount = dmesh->ntris;
        params.walkableHeight = s.agentHeight;
        params.walkableRadius = s.agentRadius;
        params.walkableClimb = s.agentMaxClimb;
        rcVcopy(params.bmin, pmesh->bmin);
        rcVcopy(params.bmax, pmesh->bmax);
        params.cs = cfg.cs;
        params.ch = cfg.ch;
        params.buildBvTree = true;
        if (!dtCreateNavMeshData(&params, &navData, &navDataSize)) failure = "navigation data";
    }
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);

    if (!failure.empty()) {
        world_.log().Warning("navigation: bake failed at " + failure + "; no navigation mesh");
        return false;
    }
    if (!navData) {
        world_.log().Info("navigation: nothing walkable after the bake; no navigation mesh");
        return false;
    }
    auto mesh = std::make_unique<Mesh>();
    mesh->nav = dtAllocNavMesh();
    mesh->query = dtAllocNavMeshQuery();
    if (!mesh->nav || dtStatusFailed(mesh->nav->init(navData, navDataSize, DT_TILE_FREE_DATA))) {
        dtFree(navData);
        world_.log().Warning("navigation: bake failed at mesh init; no navigation mesh");
        return false;
    }
    if (!mesh->query || dtStatusFailed(mesh->query->init(mesh->nav, 2048))) {
        world_.log().Warning("navigation: bake failed at query init; no navigation mesh");
        return false;
    }
    mesh->agentRadius = s.agentRadius;
    mesh->agentHeight = s.agentHeight;
    mesh->polygons = polys;
    mesh_ = std::move(mesh);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    world_.log().Info("navigation: baked " + std::to_string(polys) + " polygons from " + std::to_string(ntris) +
                      " triangles in " + std::to_string(ms) + " ms");
    return true;
}

NavMeshHit NavigationWorld::SamplePosition(Vec3 point, float maxDistance) {
    NavMeshHit hit;
    EnsureBaked();
    if (!mesh_ || !(maxDistance >= 0)) return hit;
    const float center[3] = {point.x, point.y, point.z};
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(mesh_->query->findNearestPoly(center, extents, &mesh_->filter, &ref, nearest)) || !ref)
        return hit;
    Vec3 p{nearest[0], nearest[1], nearest[2]};
    float d = Distance(p, point);
    if (d > maxDistance) return hit;
    hit.found = true;
    hit.position = p;
    hit.distance = d;
    return hit;
}

NavMeshPath NavigationWorld::CalculatePath(Vec3 from, Vec3 to) {
    NavMeshPath path;
    EnsureBaked();
    if (!mesh_) return path;
    dtNavMeshQuery& q = *mesh_->query;
    const float extents[3] = {mesh_->agentRadius * 2 + 0.5f, mesh_->agentHeight, mesh_->agentRadius * 2 + 0.5f};
    const float start[3] = {from.x, from.y, from.z};
    const float end[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    q.findNearestPoly(start, extents, &mesh_->filter, &startRef, startPos);
    q.findNearestPoly(end, extents, &mesh_->filter, &endRef, endPos);
    if (!startRef || !endRef) return path;

    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    dtStatus status = q.findPath(startRef, endRef, startPos, endPos, &mesh_->filter, polys, &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) return path;
    bool partial = polys[polyCount - 1] != endRef;
    float target[3] = {endPos[0], endPos[1], endPos[2]};
    // A partial path ends at the closest reachable point of the last polygon it got to.
    if (partial) q.closestPointOnPoly(polys[polyCount - 1], endPos, target, nullptr);

    float straight[kMaxPathPolys * 3];
    int straightCount = 0;
    if (dtStatusFailed(q.findStraightPath(startPos, target, polys, polyCount, straight, nullptr, nullptr,
                                          &straightCount, kMaxPathPolys)) ||
        straightCount == 0)
        return path;
    for (int i = 0; i < straightCount; ++i)
        path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return path;
}

void NavigationWorld::NavigationStep(World& world, double fixedDeltaTime) {
    for (NavMeshAgent* agent : world.FindObjectsOfType<NavMeshAgent>()) agent->Step(*this, static_cast<float>(fixedDeltaTime));
}

} // namespace engine
