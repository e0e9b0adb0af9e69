/*
 * Bakes a navigation mesh from the world's static colliders with Recast, keeps it in a Detour tile
 * cache so obstacles can cut it at run time, and answers point and path queries. The bake is lazy:
 * queries call EnsureBaked, which bakes when dirty_ or the shared scene-loaded flag is set. Bake
 * gathers triangles, hashes them with the settings, loads matching layers from disk or rasterises
 * new ones, then applies the obstacles. meshVersion_ marks which bake an obstacle handle belongs
 * to, and meshChanges_ tells agents and debug drawing that the mesh is different.
 */
#include "engine/nav/NavigationWorld.h"

#include "engine/core/AssetSource.h"
#include "engine/core/DataValue.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/mesh/ObjReader.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/SceneManager.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/DetourTileCache.h>
#include <recastnavigation/DetourTileCacheBuilder.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace engine {

namespace {

constexpr int kMaxPathPolys = 512;
constexpr int kTileSize = 48;     // cells per tile side
constexpr int kMaxTiles = 16384;  // past this a scene is too large to bake
constexpr int kLayersPerTile = 4; // floors stacked in one tile, at most
constexpr int kMaxObstacles = 256;
constexpr uint32_t kCacheMagic = 0x5641'4E5A; // "ZNAV"
// Part of the cache key too. Raise it when CacheHeader, the layer format or the constants in
// MakeTileConfig change, since the key covers just this number, the tile size, the settings, the
// cell size and the geometry.
constexpr uint32_t kCacheVersion = 2;
constexpr uint16_t kWalkableFlag = 1;

// One triangle list shared by all colliders: verts holds x, y, z per vertex, tris three vertex
// numbers per triangle, and standable one flag per triangle, so standable.size() must equal
// tris.size() / 3 before the bake.
struct BakeGeometry {
    std::vector<float> verts;
    std::vector<int> tris;
    // Per triangle: 1 when it may be walkable ground (a collider marked walkable), else 0.
    std::vector<unsigned char> standable;
    // Call it once each collider's triangles are in: resize keeps the flags already set and fills
    // in the new ones. With 12 triangles marked and 12 more added, entries 12 to 23 take this
    // flag.
    void MarkTriangles(bool walkable) { standable.resize(tris.size() / 3, walkable ? 1 : 0); }
    int AddVertex(Vec3 v) {
        verts.insert(verts.end(), {v.x, v.y, v.z});
        return static_cast<int>(verts.size() / 3) - 1;
    }
    Vec3 Vertex(int i) const { return {verts[i * 3], verts[i * 3 + 1], verts[i * 3 + 2]}; }
};

// Faces wound so their Recast normal (cross(b-a, c-a)) points out of the box: the top is walkable,
// the sides are walls.
void AddBox(BakeGeometry& g, const Transform& t, Vec3 center, Vec3 size) {
    Vec3 h = size * 0.5f;
    int base = -1;
    // Corner i takes +x for bit 1, +y for bit 2 and +z for bit 4, so corner 6 is (-x, +y, +z). The
    // faces table below relies on this numbering.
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
        // Orientation is tested per face instead of being fixed in the table, since a mirroring
        // transform flips it. For the top face {2, 3, 7, 6} of an unrotated box n points down, so
        // the else branch emits 2, 7, 3 and 2, 6, 7, whose normals point up.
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

// The tile cache stores layers as they are: they are small, and a phone reads them once per load.
struct PassThroughCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed, const int maxSize,
                      int* compressedSize) override {
        if (bufferSize > maxSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Gives walkable polygons a flag. The default dtQueryFilter accepts polygons with at least one
// flag bit set, so those left at 0 are ignored by the queries.
struct WalkableFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i)
            polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? kWalkableFlag : 0;
    }
};

// FNV-1a over raw bytes: the cache key and the file checksum.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    // The state carries over between calls, so hashing data in pieces gives the same value as
    // hashing it at once; the order of the pieces matters.
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) {
        // Hashes the object's raw bytes, so T must have no padding; NavMeshBuildSettings is five
        // floats.
        Bytes(&v, sizeof v);
    }
};

// The smallest bits with 1 << bits >= v: 400 gives 9, as 256 < 400 <= 512; 0 and 1 give 0.
int Log2Ceil(int v) {
    int bits = 0;
    while ((1 << bits) < v) ++bits;
    return bits;
}

// The settings as the bake uses them: bad values fall back to the defaults.
struct BakeConfig {
    NavMeshBuildSettings s;
    float cs = 0, ch = 0;
    // The agent's sizes counted in cells: height and climb in ch, radius in cs.
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;
};

BakeConfig MakeConfig(const NavMeshBuildSettings& requested) {
    BakeConfig c;
    c.s = requested;
    // The tests are negated so that NaN, which fails such comparisons, also falls back to the
    // default.
    if (!(c.s.agentRadius >= 0)) c.s.agentRadius = 0.5f;
    if (!(c.s.agentHeight > 0)) c.s.agentHeight = 2.0f;
    if (!(c.s.agentMaxClimb >= 0)) c.s.agentMaxClimb = 0.4f;
    c.s.agentMaxSlope = std::isfinite(c.s.agentMaxSlope) ? std::clamp(c.s.agentMaxSlope, 0.0f, 89.0f) : 45.0f;
    // A given cell size is held at 0.02 or more and the derived one at 0.05 or more, so a radius
    // of 0 still gives a usable grid.
    c.cs = c.s.cellSize > 0 && std::isfinite(c.s.cellSize) ? std::max(c.s.cellSize, 0.02f)
                                                           : std::max(c.s.agentRadius / 3.0f, 0.05f);
    c.ch = c.cs * 0.5f;
    // Rounds against the agent, height and radius up and climb down, so the grid does not promise
    // more than the settings allow. With cell size 0.25, ch is 0.125, and the defaults 2.0, 0.4
    // and 0.5 become 16, 3 and 2 cells.
    c.walkableHeight = static_cast<int>(std::ceil(c.s.agentHeight / c.ch));
    c.walkableClimb = static_cast<int>(std::floor(c.s.agentMaxClimb / c.ch));
    c.walkableRadius = static_cast<int>(std::ceil(c.s.agentRadius / c.cs));
    return c;
}

// Recast's settings for one tile of kTileSize cells plus a border; the bounds are set per tile.
rcConfig MakeTileConfig(const BakeConfig& bc) {
    rcConfig cfg{};
    cfg.cs = bc.cs;
    cfg.ch = bc.ch;
    cfg.walkableSlopeAngle = bc.s.agentMaxSlope;
    cfg.walkableHeight = bc.walkableHeight;
    cfg.walkableClimb = bc.walkableClimb;
    cfg.walkableRadius = bc.walkableRadius;
    cfg.maxEdgeLen = static_cast<int>(12.0f / bc.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.tileSize = kTileSize;
    // The border lets erosion and the ledge filter see the geometry around the tile, so
    // neighbouring tiles agree at their seam. A radius of 2 cells gives a border of 5 and a grid
    // of 48 + 10 = 58 cells a side.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    return cfg;
}

// Recast's working objects for one tile, freed together however the tile's bake ends (the way
// RecastDemo's rasterisation context holds them).
struct TileRasterization {
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();

    TileRasterization() = default;
    TileRasterization(const TileRasterization&) = delete;
    TileRasterization& operator=(const TileRasterization&) = delete;
    ~TileRasterization() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightfieldLayerSet(lset);
    }
    // An allocation can fail and leave a null pointer; the bake tests this before using the
    // objects.
    bool allocated() const { return solid && chf && lset; }
};

// Replaces each character other than a letter, digit, '-' or '_', so "Level 1" becomes "Level_1"
// and a slash in a scene name cannot point to another directory.
std::string SafeFileName(std::string name) {
    if (name.empty()) return "world";
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_') ch = '_';
    return name;
}

} // namespace

struct NavigationWorld::Geometry : BakeGeometry {};

struct NavigationWorld::Mesh {
    // The cache keeps pointers to compressor, alloc and process, so a Mesh must stay where it was
    // created. It is made through a unique_ptr, and moving that does not move the Mesh.
    PassThroughCompressor compressor;
    dtTileCacheAlloc alloc;
    WalkableFlags process;
    dtTileCache* cache = nullptr;
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    dtTileCacheParams cacheParams{};
    dtNavMeshParams navParams{};
    int tilesX = 0, tilesZ = 0;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    int polygons = 0;
    ~Mesh() {
        dtFreeNavMeshQuery(query);
        dtFreeTileCache(cache);
        dtFreeNavMesh(nav);
    }

    // Builds the Detour side from the tile cache's layers.
    bool Init() {
        cache = dtAllocTileCache();
        nav = dtAllocNavMesh();
        query = dtAllocNavMeshQuery();
        if (!cache || !nav || !query) return false;
        // cacheParams and navParams must be filled before this, by SetParams or from the cache
        // file.
        if (dtStatusFailed(cache->init(&cacheParams, &alloc, &compressor, &process))) return false;
        if (dtStatusFailed(nav->init(&navParams))) return false;
        // The number is the search's node limit. A search that runs out returns the best path so
        // far, which PathBetween reports as partial.
        return dtStatusSucceed(query->init(nav, 2048));
    }
    // Turns the layers into polygons, one grid column with all its floors at a time; the layers
    // must be in the cache already.
    bool BuildAllTiles() {
        for (int z = 0; z < tilesZ; ++z)
            for (int x = 0; x < tilesX; ++x)
                if (dtStatusFailed(cache->buildNavMeshTilesAt(x, z, nav))) return false;
        CountPolygons();
        return true;
    }
    void CountPolygons() {
        polygons = 0;
        // Goes through a const pointer because dtNavMesh's non-const getTile is private.
        const dtNavMesh* m = nav;
        for (int i = 0; i < m->getMaxTiles(); ++i) {
            const dtMeshTile* tile = m->getTile(i);
            if (tile && tile->header) polygons += tile->header->polyCount;
        }
    }
    // The tile cache's and the navigation mesh's parameters for a grid of tiles from `bmin`.
    void SetParams(const BakeConfig& bc, const rcConfig& cfg, const float* bmin, int tilesAcross, int tilesDeep) {
        tilesX = tilesAcross;
        tilesZ = tilesDeep;
        agentRadius = bc.s.agentRadius;
        agentHeight = bc.s.agentHeight;
        agentClimb = bc.s.agentMaxClimb;
        dtTileCacheParams& tcp = cacheParams;
        rcVcopy(tcp.orig, bmin);
        tcp.cs = bc.cs;
        tcp.ch = bc.ch;
        tcp.width = kTileSize;
        tcp.height = kTileSize;
        // The tile cache takes the agent's sizes in world units, unlike rcConfig, which counts
        // them in cells.
        tcp.walkableHeight = bc.s.agentHeight;
        tcp.walkableRadius = bc.s.agentRadius;
        tcp.walkableClimb = bc.s.agentMaxClimb;
        tcp.maxSimplificationError = cfg.maxSimplificationError;
        tcp.maxTiles = tilesX * tilesZ * kLayersPerTile;
        tcp.maxObstacles = kMaxObstacles;
        // 32-bit polygon refs: tile bits and polygon bits share 22 (salt keeps the rest).
        int tileBits = std::min(Log2Ceil(tilesX * tilesZ * kLayersPerTile), 14);
        dtNavMeshParams& np = navParams;
        rcVcopy(np.orig, bmin);
        np.tileWidth = kTileSize * bc.cs;
        np.tileHeight = kTileSize * bc.cs;
        // A 10 x 10 grid with 4 layers has 400 slots, so tileBits is 9: up to 512 tiles of up to 1
        // << 13 = 8192 polygons each.
        np.maxTiles = 1 << tileBits;
        np.maxPolys = 1 << (22 - tileBits);
    }

    // Rasterises every tile into floor layers and adds them to the tile cache. Answers the step
    // that failed, or nothing.
    std::string AddTileLayers(const rcConfig& cfg, const float* bmin, const float* bmax, const BakeGeometry& g,
                              Log& log) {
        rcContext ctx(false);
        std::vector<unsigned char> areas(g.tris.size() / 3);
        for (int tz = 0; tz < tilesZ; ++tz) {
            for (int tx = 0; tx < tilesX; ++tx) {
                rcConfig tc = cfg;
                // The bounds grow by the border on both sides, so neighbours overlap. With 0.25
                // cells and a border of 5, tile 1 runs from (48 - 5) * 0.25 = 10.75 to (96 + 5) *
                // 0.25 = 25.25 past bmin.
                tc.bmin[0] = bmin[0] + (tx * kTileSize - cfg.borderSize) * cfg.cs;
                tc.bmin[1] = bmin[1];
                tc.bmin[2] = bmin[2] + (tz * kTileSize - cfg.borderSize) * cfg.cs;
                tc.bmax[0] = bmin[0] + ((tx + 1) * kTileSize + cfg.borderSize) * cfg.cs;
                tc.bmax[1] = bmax[1];
                tc.bmax[2] = bmin[2] + ((tz + 1) * kTileSize + cfg.borderSize) * cfg.cs;
                std::string failure = AddTileLayersAt(ctx, tc, tx, tz, g, areas, log);
                if (!failure.empty()) return failure;
            }
        }
        return {};
    }

    // One tile: rasterise the geometry, filter what the agent cannot stand on, split the rest
    // into floors and add each floor as a tile-cache layer.
    std::string AddTileLayersAt(rcContext& ctx, const rcConfig& tc, int tx, int tz, const BakeGeometry& g,
                                std::vector<unsigned char>& areas, Log& log) {
        int nverts = static_cast<int>(g.verts.size() / 3);
        int ntris = static_cast<int>(g.tris.size() / 3);
        TileRasterization r;
        if (!r.allocated() || !rcCreateHeightfield(&ctx, *r.solid, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
            return "heightfield";
        // rcMarkWalkableTriangles sets just the triangles gentle enough to walk on and leaves the
        // others untouched, so the marks from the last tile must go first.
        std::fill(areas.begin(), areas.end(), 0);
        rcMarkWalkableTriangles(&ctx, tc.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(), ntris,
                                areas.data());
        // Triangles of colliders not marked walkable are still rasterised below, so they can block
        // the way without being ground themselves.
        for (int i = 0; i < ntris; ++i)
            if (!g.standable[static_cast<size_t>(i)]) areas[static_cast<size_t>(i)] = RC_NULL_AREA;
        if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *r.solid,
                                  tc.walkableClimb))
            return "rasterize";

        // The order matters. The first filter makes a low step on walkable ground walkable, up to
        // the climb height; the next two remove ledges and places without headroom, which the
        // first could partly undo if it ran after them.
        rcFilterLowHangingWalkableObstacles(&ctx, tc.walkableClimb, *r.solid);
        rcFilterLedgeSpans(&ctx, tc.walkableHeight, tc.walkableClimb, *r.solid);
        rcFilterWalkableLowHeightSpans(&ctx, tc.walkableHeight, *r.solid);
        if (!rcBuildCompactHeightfield(&ctx, tc.walkableHeight, tc.walkableClimb, *r.solid, *r.chf))
            return "compact heightfield";
        // Pulls the walkable area back from walls and drops by the agent's radius, so a path for
        // its centre keeps the body clear of them.
        if (!rcErodeWalkableArea(&ctx, tc.walkableRadius, *r.chf)) return "erode";
        if (!rcBuildHeightfieldLayers(&ctx, *r.chf, tc.borderSize, tc.walkableHeight, *r.lset)) return "layers";

        if (r.lset->nlayers > kLayersPerTile)
            log.Warning("navigation: tile " + std::to_string(tx) + "," + std::to_string(tz) + " has " +
                        std::to_string(r.lset->nlayers) + " floors; only the lowest " + std::to_string(kLayersPerTile) +
                        " are walkable");
        // Layers past the fourth are dropped. The limit matches the tile count SetParams gives the
        // cache.
        for (int i = 0; i < std::min(r.lset->nlayers, kLayersPerTile); ++i) {
            const rcHeightfieldLayer& layer = r.lset->layers[i];
            dtTileCacheLayerHeader header{};
            header.magic = DT_TILECACHE_MAGIC;
            header.version = DT_TILECACHE_VERSION;
            header.tx = tx;
            header.ty = tz;
            header.tlayer = i;
            rcVcopy(header.bmin, layer.bmin);
            rcVcopy(header.bmax, layer.bmax);
            // The header stores these cell counts in one byte each, which 48 cells fit; kTileSize
            // must stay at 255 or less.
            header.width = static_cast<unsigned char>(layer.width);
            header.height = static_cast<unsigned char>(layer.height);
            header.minx = static_cast<unsigned char>(layer.minx);
            header.maxx = static_cast<unsigned char>(layer.maxx);
            header.miny = static_cast<unsigned char>(layer.miny);
            header.maxy = static_cast<unsigned char>(layer.maxy);
            header.hmin = static_cast<unsigned short>(layer.hmin);
            header.hmax = static_cast<unsigned short>(layer.hmax);
            unsigned char* data = nullptr;
            int size = 0;
            dtStatus built = dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data,
                                                   &size);
            // AddLayer takes its own copy, so data is freed here whether or not it was added, and
            // both results are tested after that.
            bool added = dtStatusSucceed(built) && AddLayer(data, size);
            dtFree(data);
            if (dtStatusFailed(built)) return "tile layer";
            if (!added) return "tile cache";
        }
        return {};
    }

    // Adds a layer, copying it into Detour's allocator (the cache frees it).
    bool AddLayer(const unsigned char* data, int size) {
        auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
        if (!copy) return false;
        std::memcpy(copy, data, static_cast<size_t>(size));
        // On success the cache owns the copy and frees it with the tile; on failure it is still
        // ours to free.
        if (dtStatusFailed(cache->addTile(copy, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(copy);
            return false;
        }
        return true;
    }
};

NavigationWorld::NavigationWorld(World& world) : world_(world) {
    // The world may take its scene manager down before its subsystems, so the listener only
    // touches a shared flag and is never removed by hand.
    std::shared_ptr<bool> sceneLoaded = sceneLoaded_;
    world.scenes().AddSceneLoadedListener([sceneLoaded](const auto&) { *sceneLoaded = true; });
}

NavigationWorld::~NavigationWorld() = default;

// Creates the subsystem on first use, so calling this has a side effect; code that just wants to
// look uses GetSubsystem.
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

// Merges the flag shared with the scene listener into dirty_. A bake that yields no mesh clears
// both as well, so later queries return at once instead of baking again, until a scene loads or
// dirty_ is set.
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

// The pointer is good until the next bake, which destroys the Mesh behind it.
const dtNavMesh* NavigationWorld::detourMesh() {
    EnsureBaked();
    return mesh_ ? mesh_->nav : nullptr;
}

dtNavMeshQuery* NavigationWorld::detourQuery() {
    EnsureBaked();
    return mesh_ ? mesh_->query : nullptr;
}

// An empty path turns the cache off: Bake then neither reads nor writes a file.
std::filesystem::path NavigationWorld::CacheFile() const {
    const std::filesystem::path& data = world_.options().dataDirectory;
    if (data.empty()) return {};
    return data / "navmesh" / (SafeFileName(world_.scenes().GetActiveScene().name) + ".navcache");
}

int NavigationWorld::carvingObstacleCount() const {
    int n = 0;
    for (const NavMeshObstacle* o : obstacles_) n += o->isCarving() ? 1 : 0;
    return n;
}

// An obstacle stands for the static colliders of its own object and those above it (a door's
// panel), and for those of a parent that lie wholly inside it (a door root with the obstacle on a
// child): they are left out of the bake so that switching the obstacle off really opens the way.
static bool CoveredByObstacle(const Collider& c, const std::vector<Vec3>& worldPoints) {
    if (c.gameObject().GetComponentInParent<NavMeshObstacle>(true)) return true;
    for (NavMeshObstacle* o : c.gameObject().GetComponentsInChildren<NavMeshObstacle>(true)) {
        const Transform& t = o->transform();
        Vec3 half = o->shape == NavMeshObstacle::Shape::Box ? o->size * 0.5f
                                                            : Vec3{o->radius, o->height * 0.5f, o->radius};
        bool inside = true;
        for (Vec3 p : worldPoints) {
            // In the obstacle's local space its rotation and scale drop out, and a range test per
            // axis is enough. One point outside by more than 0.1 rules the obstacle out.
            Vec3 local = t.InverseTransformPoint(p) - o->center;
            inside = inside && std::abs(local.x) <= std::abs(half.x) + 0.1f &&
                     std::abs(local.y) <= std::abs(half.y) + 0.1f && std::abs(local.z) <= std::abs(half.z) + 0.1f;
        }
        if (inside) return true;
    }
    return false;
}

// Adds the accepted colliders in world space. Boxes and meshes are the kinds handled; others add
// nothing. The triangles of one collider are marked before the next begins, as MarkTriangles
// needs.
void NavigationWorld::GatherGeometry(Geometry& g) const {
    // Only static solid geometry is walkable ground or an obstacle: moving bodies and triggers are not.
    for (Collider* c : world_.FindObjectsOfType<Collider>()) {
        if (!c->isActiveAndEnabled() || c->isTrigger || c->attachedRigidbody()) continue;
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            std::vector<Vec3> corners;
            for (int i = 0; i < 8; ++i)
                corners.push_back(box->transform().TransformPoint(
                    box->center +
                    Scale(Vec3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f}, box->size)));
            if (CoveredByObstacle(*box, corners)) continue;
            AddBox(g, box->transform(), box->center, box->size);
            g.MarkTriangles(box->walkable);
        } else if (auto* meshCollider = dynamic_cast<MeshCollider*>(c)) {
            if (CoveredByObstacle(*meshCollider, {meshCollider->transform().TransformPoint(meshCollider->center)}))
                continue;
            ObjReadResult obj = LoadObj(world_.assets(), meshCollider->mesh);
            // A mesh that cannot be read costs its own geometry, not the whole bake.
            if (!obj.ok()) {
                world_.log().Warning("navigation: mesh '" + meshCollider->mesh + "' left out: " + obj.error);
                continue;
            }
            const Transform& t = meshCollider->transform();
            // Taken before the vertices are added: the file's indices start at 0, so with 8
            // vertices already present index 2 becomes 10.
            int base = static_cast<int>(g.verts.size() / 3);
            for (Vec3 p : obj.mesh.positions) g.AddVertex(t.TransformPoint(p + meshCollider->center));
            for (uint32_t i : obj.mesh.indices) g.tris.push_back(base + static_cast<int>(i));
            g.MarkTriangles(meshCollider->walkable);
        }
    }
}

bool NavigationWorld::Bake() { return Bake(ReadSceneSettings()); }

// Replaces the mesh. The earlier one is dropped first, and the new one becomes mesh_ once it is
// complete, so a failure leaves no mesh at all. Returns true for a fresh bake and for a cache hit.
bool NavigationWorld::Bake(const NavMeshBuildSettings& requested) {
    auto started = std::chrono::steady_clock::now();
    dirty_ = false;
    *sceneLoaded_ = false;
    mesh_.reset();
    loadedFromCache_ = false;
    // Handles from the old tile cache mean nothing to the next one. The new version, the emptied
    // queue and the zeroed handles keep them from being used on it.
    ++meshVersion_;
    // Raised even if the bake then fails, so agents with a path notice that the mesh is gone and
    // plan again.
    ++meshChanges_;
    pendingRemovals_.clear();
    for (NavMeshObstacle* o : obstacles_) o->handle_ = 0;

    BakeConfig bc = MakeConfig(requested);
    Geometry g;
    GatherGeometry(g);
    int nverts = static_cast<int>(g.verts.size() / 3);
    int ntris = static_cast<int>(g.tris.size() / 3);
    if (ntris == 0) {
        world_.log().Info("navigation: no static walkable geometry; no navigation mesh");
        return false;
    }

    Hasher key;
    key.Value(kCacheVersion);
    key.Value(kTileSize);
    // The cell height and the agent's cell counts are derived from these values, so they need no
    // hashing of their own.
    key.Value(bc.s);
    key.Value(bc.cs);
    key.Bytes(g.verts.data(), g.verts.size() * sizeof(float));
    key.Bytes(g.tris.data(), g.tris.size() * sizeof(int));
    // The flags change what is walkable without moving a vertex, so they have to be in the key.
    key.Bytes(g.standable.data(), g.standable.size());
    std::filesystem::path cacheFile = CacheFile();
    std::error_code missing;
    // A file that does not exist is passed over quietly, while one that LoadCache turns down logs
    // its reason; both go on to bake.
    if (!cacheFile.empty() && std::filesystem::exists(cacheFile, missing) && LoadCache(cacheFile, key.h)) {
        loadedFromCache_ = true;
        UpdateObstacles();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        world_.log().Info("navigation: loaded " + std::to_string(mesh_->polygons) +
                          " polygons from the bake cache in " + std::to_string(ms) + " ms");
        return true;
    }

    ++bakeCount_;
    rcConfig cfg = MakeTileConfig(bc);
    float bmin[3], bmax[3];
    rcCalcBounds(g.verts.data(), nverts, bmin, bmax);
    bmax[1] += bc.s.agentHeight;
    // Sized in doubles before any int sees it: a collider a billion units wide overflows Recast's
    // int grid size, and the tile count product, long before the guard below could refuse it.
    const double tilesAcross = std::ceil((static_cast<double>(bmax[0]) - bmin[0]) / bc.cs / kTileSize);
    const double tilesDeep = std::ceil((static_cast<double>(bmax[2]) - bmin[2]) / bc.cs / kTileSize);
    if (!(tilesAcross * tilesDeep <= kMaxTiles)) { // also refuses NaN bounds
        char extent[96];
        std::snprintf(extent, sizeof extent, "%.4g x %.4g m", static_cast<double>(bmax[0]) - bmin[0],
                      static_cast<double>(bmax[2]) - bmin[2]);
        world_.log().Warning(std::string("navigation: the scene is too large to bake (its walkable geometry spans ") +
                             extent + ", more than " + std::to_string(kMaxTiles) + " tiles); no navigation mesh");
        return false;
    }
    int gridW = 0, gridH = 0;
    rcCalcGridSize(bmin, bmax, bc.cs, &gridW, &gridH);
    // Partly filled tiles are rounded up: 100 cells give (100 + 47) / 48 = 3 tiles.
    int tilesX = (gridW + kTileSize - 1) / kTileSize;
    int tilesZ = (gridH + kTileSize - 1) / kTileSize;

    auto mesh = std::make_unique<Mesh>();
    mesh->SetParams(bc, cfg, bmin, tilesX, tilesZ);
    if (!mesh->Init()) {
        world_.log().Warning("navigation: bake failed at mesh init; no navigation mesh");
        return false;
    }

    std::string failure = mesh->AddTileLayers(cfg, bmin, bmax, g, world_.log());
    if (failure.empty() && !mesh->BuildAllTiles()) failure = "navigation tiles";
    if (!failure.empty()) {
        world_.log().Warning("navigation: bake failed at " + failure + "; no navigation mesh");
        return false;
    }
    if (mesh->polygons == 0) {
        world_.log().Info("navigation: nothing walkable after the bake; no navigation mesh");
        return false;
    }
    // Set before WriteCache, which reads mesh_, and UpdateObstacles, which returns without one.
    mesh_ = std::move(mesh);
    // The file stores the layers, which obstacles do not alter: cuts are made when tiles are built
    // from them, so the obstacles are applied after a load as well as after a bake.
    if (!cacheFile.empty()) WriteCache(cacheFile, key.h);
    UpdateObstacles();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    world_.log().Info("navigation: baked " + std::to_string(mesh_->polygons) + " polygons in " +
                      std::to_string(tilesX * tilesZ) + " tiles from " + std::to_string(ntris) + " triangles in " +
                      std::to_string(ms) + " ms");
    return true;
}

// ---- the bake cache ---------------------------------------------------------------------------
// Layout: magic, version, key, tile-cache and nav-mesh parameters, agent sizes, tile counts, then
// each layer as size + bytes, and an FNV checksum of everything before it.

namespace {

// Written and read as raw bytes, so its layout is the file format: a changed member or Detour
// parameter struct needs a new kCacheVersion.
struct CacheHeader {
    uint32_t magic;
    uint32_t version;
    uint64_t key;
    dtTileCacheParams cacheParams;
    dtNavMeshParams navParams;
    float agentRadius, agentHeight, agentClimb;
    int32_t tilesX, tilesZ, layerCount;
};

} // namespace

// Builds the whole file in memory first, so the checksum can be taken over it. A failure is logged
// and otherwise ignored, since the mesh in memory does not depend on the file.
void NavigationWorld::WriteCache(const std::filesystem::path& file, uint64_t key) const {
    std::vector<unsigned char> bytes;
    auto put = [&bytes](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    };
    CacheHeader h{};
    h.magic = kCacheMagic;
    h.version = kCacheVersion;
    h.key = key;
    h.cacheParams = mesh_->cacheParams;
    h.navParams = mesh_->navParams;
    h.agentRadius = mesh_->agentRadius;
    h.agentHeight = mesh_->agentHeight;
    h.agentClimb = mesh_->agentClimb;
    h.tilesX = mesh_->tilesX;
    h.tilesZ = mesh_->tilesZ;
    const dtTileCache* cache = mesh_->cache;
    for (int i = 0; i < cache->getTileCount(); ++i) {
        const dtCompressedTile* t = cache->getTile(i);
        // This test must match the one in the loop below, or layerCount would disagree with the
        // layers written.
        if (t && t->header && t->data) ++h.layerCount;
    }
    put(&h, sizeof h);
    for (int i = 0; i < cache->getTileCount(); ++i) {
        const dtCompressedTile* t = cache->getTile(i);
        if (!t || !t->header || !t->data) continue;
        int32_t size = t->dataSize;
        put(&size, sizeof size);
        put(t->data, static_cast<size_t>(size));
    }
    Hasher sum;
    sum.Bytes(bytes.data(), bytes.size());
    put(&sum.h, sizeof sum.h);

    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Written aside and renamed, so a crash mid-write never leaves a torn cache behind.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            world_.log().Warning("navigation: could not write the bake cache " + temp.string());
            return;
        }
    }
    // The stream's scope has ended, so the file is closed before it is renamed.
    std::filesystem::rename(temp, file, ec);
    if (ec) world_.log().Warning("navigation: could not write the bake cache " + file.string() + ": " + ec.message());
}

// Builds into a local Mesh and sets mesh_ at the very end, so a rejected file leaves the world's
// state alone. Each rejection returns false, and Bake carries on.
bool NavigationWorld::LoadCache(const std::filesystem::path& file, uint64_t key) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto reject = [&](const std::string& why) {
        world_.log().Warning("navigation: bake cache " + file.string() + " ignored (" + why + "); baking again");
        return false;
    };
    // Must come first: the sizes subtracted below would wrap around on a shorter file.
    if (bytes.size() < sizeof(CacheHeader) + sizeof(uint64_t)) return reject("too short");
    Hasher sum;
    sum.Bytes(bytes.data(), bytes.size() - sizeof(uint64_t));
    uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + bytes.size() - sizeof stored, sizeof stored);
    CacheHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    // Tested before the checksum, so a file of another version is named as such rather than as
    // corrupt.
    if (h.magic != kCacheMagic || h.version != kCacheVersion) return reject("not a bake cache of this version");
    if (stored != sum.h) return reject("corrupt");
    // The checksum shows that the file is whole; the key shows that it belongs to this geometry
    // and these settings.
    if (h.key != key) return reject("stale: the scene's geometry or settings changed");
    if (h.tilesX <= 0 || h.tilesZ <= 0 || h.layerCount < 0 || static_cast<int64_t>(h.tilesX) * h.tilesZ > kMaxTiles)
        return reject("bad tile counts");

    auto mesh = std::make_unique<Mesh>();
    mesh->cacheParams = h.cacheParams;
    mesh->navParams = h.navParams;
    mesh->agentRadius = h.agentRadius;
    mesh->agentHeight = h.agentHeight;
    mesh->agentClimb = h.agentClimb;
    mesh->tilesX = h.tilesX;
    mesh->tilesZ = h.tilesZ;
    if (!mesh->Init()) return reject("mesh init failed");
    size_t at = sizeof h;
    size_t end = bytes.size() - sizeof(uint64_t);
    for (int i = 0; i < h.layerCount; ++i) {
        int32_t size = 0;
        if (at + sizeof size > end) return reject("truncated");
        std::memcpy(&size, bytes.data() + at, sizeof size);
        at += sizeof size;
        // Compares with the space left, so nothing past the last layer is read. Zero and negative
        // sizes are refused before the cast, which would turn a negative one into a huge number.
        if (size <= 0 || static_cast<size_t>(size) > end - at) return reject("truncated");
        if (!mesh->AddLayer(bytes.data() + at, size)) return reject("bad tile layer");
        at += static_cast<size_t>(size);
    }
    if (at != end) return reject("trailing data");
    if (!mesh->BuildAllTiles() || mesh->polygons == 0) return reject("tiles did not build");
    mesh_ = std::move(mesh);
    return true;
}

// ---- obstacles --------------------------------------------------------------------------------

void NavigationWorld::AddObstacle(NavMeshObstacle& obstacle) {
    // Registers the obstacle once however often this is called; the cut itself is made by the next
    // UpdateObstacles.
    if (std::find(obstacles_.begin(), obstacles_.end(), &obstacle) == obstacles_.end()) obstacles_.push_back(&obstacle);
}

void NavigationWorld::RemoveObstacle(NavMeshObstacle& obstacle) {
    obstacles_.erase(std::remove(obstacles_.begin(), obstacles_.end(), &obstacle), obstacles_.end());
    // The removal is queued by handle, since the cache may refuse it for now and the obstacle may
    // be gone by the time it is tried. A handle from an earlier bake is just forgotten.
    if (obstacle.handle_ && obstacle.meshVersion_ == meshVersion_ && mesh_)
        pendingRemovals_.push_back(obstacle.handle_);
    obstacle.handle_ = 0;
}

namespace {

// Where an obstacle stands in world space: shape, centre, half extents (or radius and height),
// yaw. Widened by the agent radius, as the bake erodes static walls, and reaching down to the
// floor by the climb height so one resting on the ground surely cuts it.
std::array<float, 8> Placement(const NavMeshObstacle& o, float agentRadius, float agentClimb) {
    const Transform& t = o.transform();
    Vec3 scale = t.lossyScale();
    Vec3 c = t.TransformPoint(o.center);
    std::array<float, 8> p{};
    if (o.shape == NavMeshObstacle::Shape::Box) {
        Vec3 half{std::abs(o.size.x * scale.x) * 0.5f, std::abs(o.size.y * scale.y) * 0.5f,
                  std::abs(o.size.z * scale.z) * 0.5f};
        Vec3 fwd = t.rotation() * Vec3::Forward();
        // The turn about the vertical axis is all that is kept, as Detour's rotated box obstacle
        // takes a single yaw; tilt is dropped.
        float yaw = std::atan2(fwd.x, fwd.z);
        // The top stays put while the bottom drops by agentClimb: centre height 1, half height 1
        // and climb 0.4 become 0.8 and 1.2, spanning -0.4 to 2.
        p = {0,
             c.x,
             c.y - agentClimb * 0.5f,
             c.z,
             half.x + agentRadius,
             half.y + agentClimb * 0.5f,
             half.z + agentRadius,
             yaw};
    } else {
        // Detour's cylinder is round, so the larger horizontal scale is used. Its position is its
        // base, not its centre: with height 2 centred at 1 and climb 0.4, the base is -0.4 and the
        // height 2.4.
        float r = std::abs(o.radius) * std::max(std::abs(scale.x), std::abs(scale.z));
        float h = std::abs(o.height * scale.y);
        p = {1, c.x, c.y - h * 0.5f - agentClimb, c.z, r + agentRadius, h + agentClimb, 0, 0};
    }
    return p;
}

// Compares with the shape as last placed, not as last seen, so a slow drift adds up until it
// passes the limit. Slot 7 is the yaw in radians; a change of shape moves slot 0 by 1 and so
// counts as a move.
bool Moved(const std::array<float, 8>& a, const std::array<float, 8>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > (i == 7 ? 0.02f : 0.03f)) return true;
    return false;
}

} // namespace

// Compares each obstacle with its cut and asks the tile cache for removals and additions; those
// are queued there and take effect in the update loop at the end. Whatever the cache refuses stays
// as it is and is tried on the next call.
void NavigationWorld::UpdateObstacles() {
    if (!mesh_) return;
    dtTileCache& cache = *mesh_->cache;
    bool changed = false;
    for (auto it = pendingRemovals_.begin(); it != pendingRemovals_.end();) {
        if (dtStatusFailed(cache.removeObstacle(*it))) break; // request queue full: next step
        changed = true;
        it = pendingRemovals_.erase(it);
    }
    for (NavMeshObstacle* o : obstacles_) {
        if (o->handle_ && o->meshVersion_ != meshVersion_) o->handle_ = 0;
        std::array<float, 8> p = Placement(*o, mesh_->agentRadius, mesh_->agentClimb);
        // A broken transform or size cuts nothing rather than confusing the tile lookup.
        bool finite = std::all_of(p.begin(), p.end(), [](float v) { return std::isfinite(v); });
        bool wants = o->carve && o->isActiveAndEnabled() && finite;
        // A moved obstacle is removed here and added again further down in the same pass, since
        // the cache has no way to move one.
        if (o->handle_ && (!wants || Moved(p, o->placed_))) {
            if (dtStatusFailed(cache.removeObstacle(o->handle_))) continue;
            o->handle_ = 0;
            changed = true;
        }
        if (o->handle_ || !wants) continue;
        dtObstacleRef ref = 0;
        dtStatus status;
        if (p[0] == 0) {
            const float center[3] = {p[1], p[2], p[3]};
            const float half[3] = {p[4], p[5], p[6]};
            status = cache.addBoxObstacle(center, half, p[7], &ref);
        } else {
            const float pos[3] = {p[1], p[2], p[3]};
            status = cache.addObstacle(pos, p[4], p[5], &ref);
        }
        if (dtStatusFailed(status) || !ref) continue; // full: tried again next step
        o->handle_ = ref;
        o->meshVersion_ = meshVersion_;
        o->placed_ = p;
        changed = true;
    }
    // Each update call rebuilds at most one tile, so it is repeated until the cache reports that
    // nothing is left, instead of spreading the work over later steps; the count bounds the loop.
    bool upToDate = false;
    for (int i = 0; i < 4096 && !upToDate; ++i)
        if (dtStatusFailed(cache.update(0, mesh_->nav, &upToDate))) break;
    if (changed) {
        mesh_->CountPolygons();
        ++meshChanges_;
    }
}

// ---- queries ----------------------------------------------------------------------------------

NavMeshHit NavigationWorld::SamplePosition(Vec3 point, float maxDistance) {
    NavMeshHit hit;
    EnsureBaked();
    if (!mesh_ || !(maxDistance >= 0)) return hit;
    const float center[3] = {point.x, point.y, point.z};
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    // A search that finds nothing still succeeds and leaves ref at 0, hence both tests below.
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(mesh_->query->findNearestPoly(center, extents, &mesh_->filter, &ref, nearest)) || !ref)
        return hit;
    Vec3 p{nearest[0], nearest[1], nearest[2]};
    float d = Distance(p, point);
    // The search covers a box, whose corners lie farther away than maxDistance: with 1.0, a point
    // off by (0.9, 0.9, 0) is in the box but 1.27 away and is refused.
    if (d > maxDistance) return hit;
    hit.found = true;
    hit.position = p;
    hit.distance = d;
    return hit;
}

NavMeshPath NavigationWorld::CalculatePath(Vec3 from, Vec3 to) { return PathBetween(from, to, false); }

NavMeshPath NavigationWorld::CalculateAgentPath(Vec3 from, Vec3 to) { return PathBetween(from, to, true); }

// Finds a chain of polygons, then pulls it straight into corners. The early returns give the
// default path, Invalid and without corners.
NavMeshPath NavigationWorld::PathBetween(Vec3 from, Vec3 to, bool snapFar) {
    NavMeshPath path;
    EnsureBaked();
    if (!mesh_) return path;
    dtNavMeshQuery& q = *mesh_->query;
    // With the default radius 0.5 and height 2, a point may be 1.5 off to the side and 2 above or
    // below the mesh.
    const float extents[3] = {mesh_->agentRadius * 2 + 0.5f, mesh_->agentHeight, mesh_->agentRadius * 2 + 0.5f};
    const float start[3] = {from.x, from.y, from.z};
    const float end[3] = {to.x, to.y, to.z};
    dtPolyRef startRef = 0, endRef = 0;
    float startPos[3], endPos[3];
    q.findNearestPoly(start, extents, &mesh_->filter, &startRef, startPos);
    q.findNearestPoly(end, extents, &mesh_->filter, &endRef, endPos);
    bool snappedFar = false;
    // The end point alone is looked for farther out, and just for agents: the start has to be near
    // the mesh. Such a path is Partial even when its last polygon is reached, since that is not
    // where the caller asked to go.
    if (!endRef && startRef && snapFar) {
        const float far[3] = {kFarSnap, kFarSnap, kFarSnap};
        q.findNearestPoly(end, far, &mesh_->filter, &endRef, endPos);
        snappedFar = endRef != 0;
    }
    if (!startRef || !endRef) return path;

    dtPolyRef polys[kMaxPathPolys];
    int polyCount = 0;
    dtStatus status = q.findPath(startRef, endRef, startPos, endPos, &mesh_->filter, polys, &polyCount, kMaxPathPolys);
    if (dtStatusFailed(status) || polyCount == 0) return path;
    // findPath succeeds even if it cannot reach the end polygon, and gives the way to the nearest
    // one it found; a chain longer than kMaxPathPolys is cut short. Both show in the last polygon.
    bool partial = polys[polyCount - 1] != endRef || snappedFar;
    float target[3] = {endPos[0], endPos[1], endPos[2]};
    // A partial path ends at the closest reachable point of the last polygon it got to.
    if (polys[polyCount - 1] != endRef) q.closestPointOnPoly(polys[polyCount - 1], endPos, target, nullptr);

    float straight[kMaxPathPolys * 3];
    int straightCount = 0;
    if (dtStatusFailed(q.findStraightPath(startPos, target, polys, polyCount, straight, nullptr, nullptr,
                                          &straightCount, kMaxPathPolys)) ||
        straightCount == 0)
        return path;
    path.corners.reserve(static_cast<size_t>(straightCount));
    for (int i = 0; i < straightCount; ++i)
        path.corners.push_back({straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]});
    path.status = partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
    return path;
}

// ---- the fixed step ---------------------------------------------------------------------------

void NavigationWorld::NavigationStep(World& world, double fixedDeltaTime) {
    // The order matters: agents must plan on a mesh that is baked and has this step's cuts, and
    // the debug lines show where the agents ended up.
    EnsureBaked();
    UpdateObstacles();
    const float dt = static_cast<float>(fixedDeltaTime);
    world.ForEachEnabled<NavMeshAgent>([&](NavMeshAgent& agent) { agent.Step(*this, dt); });
    UpdateDebugDraw();
}

void NavigationWorld::UpdateDebugDraw() {
    if (!debugDraw) {
        if (debugRoot_) world_.Destroy(debugRoot_.Get());
        debugRoot_.Reset();
        meshLines_.clear();
        pathLines_.clear();
        // No count reaches this value in practice, so the outlines are drawn again when drawing is
        // switched back on.
        debugDrawnChanges_ = ~0ull;
        return;
    }
    if (!debugRoot_) {
        debugRoot_.Reset(&world_.CreateObject("NavMeshDebug"));
        world_.DontDestroyOnLoad(*debugRoot_);
        meshLines_.clear();
        pathLines_.clear();
        debugDrawnChanges_ = ~0ull;
    }
    // One line per polygon outline or agent path; spare lines are emptied (draw nothing).
    auto fill = [this](std::vector<Ref<LineRenderer>>& lines, size_t index, std::vector<Vec3> points, Color color) {
        while (lines.size() <= index) {
            GameObject& o = world_.CreateObject("Line", debugRoot_.Get());
            LineRenderer* line = o.AddComponent<LineRenderer>();
            line->width = 0.03f;
            line->useWorldSpace = true;
            lines.emplace_back(line);
        }
        if (LineRenderer* line = lines[index].Get()) {
            line->color = color;
            line->SetPositions(std::move(points));
        }
    };
    // Polygon outlines are refilled when the mesh has changed, the agent paths below on each call.
    if (debugDrawnChanges_ != meshChanges_) {
        debugDrawnChanges_ = meshChanges_;
        size_t n = 0;
        if (mesh_) {
            const dtNavMesh* m = mesh_->nav;
            for (int i = 0; i < m->getMaxTiles(); ++i) {
                const dtMeshTile* tile = m->getTile(i);
                if (!tile || !tile->header) continue;
                for (int p = 0; p < tile->header->polyCount; ++p) {
                    const dtPoly& poly = tile->polys[p];
                    if (poly.getType() != DT_POLYTYPE_GROUND) continue;
                    std::vector<Vec3> outline;
                    // Runs one past the last vertex and wraps around, so the outline closes: a
                    // quad gives 0, 1, 2, 3, 0.
                    for (int v = 0; v <= poly.vertCount; ++v) {
                        const float* q = &tile->verts[poly.verts[v % poly.vertCount] * 3];
                        outline.push_back({q[0], q[1] + 0.05f, q[2]}); // just above the floor
                    }
                    fill(meshLines_, n++, std::move(outline), Color{0.2f, 0.8f, 1.0f, 1.0f});
                }
            }
        }
        for (size_t i = n; i < meshLines_.size(); ++i) fill(meshLines_, i, {}, Color{});
    }
    size_t n = 0;
    for (NavMeshAgent* agent : world_.EnabledComponents<NavMeshAgent>()) {
        if (!agent->hasPath()) continue;
        std::vector<Vec3> points{agent->nextPosition() + Vec3{0, 0.1f, 0}};
        for (Vec3 c : agent->path().corners) points.push_back(c + Vec3{0, 0.1f, 0});
        fill(pathLines_, n++, std::move(points), Color{1.0f, 0.8f, 0.1f, 1.0f});
    }
    for (size_t i = n; i < pathLines_.size(); ++i) fill(pathLines_, i, {}, Color{});
}

} // namespace engine
