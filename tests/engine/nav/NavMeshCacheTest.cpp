// The bake cache in the data directory: a second load reads it instead of baking; a stale or
// corrupt file is ignored with a warning and baked again.
#include "engine/core/World.h"
#include "engine/nav/NavigationWorld.h"
#include "engine/nav/RegisterNavigationTypes.h"
#include "engine/physics/RegisterPhysicsTypes.h"
#include "engine/scene/SceneManager.h"
#include "support/TestPaths.h"
#include "support/TestWorld.h"
#include "NavTestScenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {
namespace {

using testing::TestWorld;

// Loads the same scene several times, each time in a fresh world, against one data directory, and
// compares how the navigation mesh came about. LoadRoom does the work: it builds a world from
// Options, loads the scene, asks its NavigationWorld for counts and a sample path, and returns
// them in a Load while leaving the cache path in cacheFile_. The worlds share nothing but the
// directory, so the order of LoadRoom calls is what a test is about. SetUp and TearDown both wipe
// the directory, so no test sees a cache left by another.
class NavMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this suite run in parallel
        // processes do not delete each other's files.
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("zorvik-navcache-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dataDir_);
        RegisterPhysicsTypes();
        RegisterNavigationTypes();
    }
    void TearDown() override { std::filesystem::remove_all(dataDir_); }

    WorldOptions Options() const {
        WorldOptions options;
        options.dataDirectory = dataDir_;
        options.contentDirectory = engine::testing::TestsDirectory() / "engine/nav/content";
        return options;
    }
    // Loads the NavRoom scene in a fresh world and reports how its mesh came about.
    struct Load {
        int bakes;
        bool fromCache;
        int polygons;
        size_t corners;
        bool warned;
    };
    Load LoadRoom(bool extraBox = false) {
        TestWorld tw(Options());
        tw->scenes().SetBuildList({{"NavRoom", "scenes/NavRoom.json"}});
        EXPECT_TRUE(tw->scenes().LoadSceneImmediate("NavRoom"));
        // Added after the scene load but before any question to the NavigationWorld, so the mesh
        // is made from the changed geometry while the scene keeps its name and with it its cache
        // file.
        if (extraBox) navtest::AddBox(tw, "Crate", {0, 0.5f, 0}, {2, 1, 2});
        NavigationWorld& nav = NavigationWorld::Of(tw.world());
        // The braces zero every field; warned is only or-ed into below and has to start as false.
        Load l{};
        l.polygons = nav.polygonCount();
        l.bakes = nav.bakeCount();
        l.fromCache = nav.loadedFromCache();
        // The corner count is a small fingerprint of the mesh: a restored one must route like the
        // baked one, not just have as many polygons.
        l.corners = nav.CalculatePath({-5, 0, 0}, {5, 0, 3}).corners.size();
        for (const std::string& w : tw.Warnings()) l.warned |= w.find("bake cache") != std::string::npos;
        cacheFile_ = nav.CacheFile();
        return l;
    }

    std::filesystem::path dataDir_;
    std::filesystem::path cacheFile_;
};

TEST_F(NavMeshCacheTest, ASecondLoadOfAnUnchangedSceneSkipsTheBake) {
    Load first = LoadRoom();
    EXPECT_EQ(first.bakes, 1);
    EXPECT_FALSE(first.fromCache);
    EXPECT_GT(first.polygons, 0);
    EXPECT_EQ(cacheFile_, dataDir_ / "navmesh" / "NavRoom.navcache");
    ASSERT_TRUE(std::filesystem::exists(cacheFile_));
    // The first world was destroyed when LoadRoom returned, so a mesh without a bake can only come
    // from the file.
    Load second = LoadRoom();
    EXPECT_EQ(second.bakes, 0);
    EXPECT_TRUE(second.fromCache);
    EXPECT_FALSE(second.warned);
    EXPECT_EQ(second.polygons, first.polygons);
    EXPECT_EQ(second.corners, first.corners);
}

TEST_F(NavMeshCacheTest, ChangedGeometryMakesTheCacheStale) {
    LoadRoom();
    // The file on disk describes the room without the crate: it is found but does not match, hence
    // a warning as well as a bake.
    Load changed = LoadRoom(/*extraBox=*/true);
    EXPECT_EQ(changed.bakes, 1);
    EXPECT_FALSE(changed.fromCache);
    EXPECT_TRUE(changed.warned);
    // The new bake replaced the file.
    EXPECT_TRUE(LoadRoom(true).fromCache);
}

TEST_F(NavMeshCacheTest, ACorruptCacheFileIsIgnoredAndBakedAgain) {
    Load good = LoadRoom();
    ASSERT_TRUE(std::filesystem::exists(cacheFile_));
    std::string bytes;
    {
        std::ifstream in(cacheFile_, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* what;
        std::string content;
    };
    std::string flipped = bytes;
    // XOR with a non-zero value changes the byte whatever it was, and the length stays the same,
    // so the file's size gives nothing away.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
    for (const Case& c : {Case{"a flipped byte", flipped}, Case{"cut short", bytes.substr(0, bytes.size() / 3)},
                          Case{"empty", ""}, Case{"not a cache", "hello, mesh"}}) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope closes the stream, which flushes the content before LoadRoom opens
            // the file.
            std::ofstream out(cacheFile_, std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        Load l = LoadRoom();
        EXPECT_TRUE(l.warned);
        EXPECT_EQ(l.bakes, 1);
        EXPECT_FALSE(l.fromCache);
        EXPECT_EQ(l.polygons, good.polygons);
        EXPECT_EQ(l.corners, good.corners);
    }
}

TEST_F(NavMeshCacheTest, WithoutADataDirectoryNothingIsCached) {
    TestWorld tw;
    navtest::FloorWithWall(tw);
    NavigationWorld& nav = NavigationWorld::Of(tw.world());
    ASSERT_TRUE(nav.hasMesh());
    EXPECT_TRUE(nav.CacheFile().empty());
    EXPECT_EQ(nav.bakeCount(), 1);
    // An explicit Bake on an unchanged scene is carried out again, so the count goes from 1 to 2.
    ASSERT_TRUE(nav.Bake());
    EXPECT_EQ(nav.bakeCount(), 2);
}

} // namespace
} // namespace engine
