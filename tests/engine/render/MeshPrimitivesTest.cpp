// The built-in shapes: sizes, counts, unit normals and outward winding (what back-face culling
// relies on), for every shape by its file name.
#include "engine/render/MeshPrimitives.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// Builds the built-in meshes and checks them against a table of expected sizes and triangle
// counts, then checks each triangle's direction against its normals and the shape's centre. The
// table kShapes drives the first two tests, so a new shape needs just a new row to get both. The
// remaining tests cover facing and texture corners of the flat shapes, unknown names, recomputed
// normals and too small a level of detail.
struct ShapeCase {
    const char* name;
    size_t triangles;
    Vec3 min, max;
};

// The cube's 12 triangles are 6 faces of two. The plane is flat in Y and the quad in Z, so their
// bounds have no thickness there; capsule and cylinder are 1 across and 2 high.
const ShapeCase kShapes[] = {
    {"cube", 12, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, {"plane", 2, {-5, 0, -5}, {5, 0, 5}},
    {"quad", 2, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},         {"sphere", 720, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"capsule", 768, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},   {"cylinder", 96, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
};

void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(MeshPrimitivesTest, EveryShapeHasItsSizeAndCounts) {
    for (const ShapeCase& c : kShapes) {
        std::optional<MeshData> mesh = MakeBuiltinMesh(c.name);
        ASSERT_TRUE(mesh) << c.name;
        EXPECT_EQ(mesh->triangleCount(), c.triangles) << c.name;
        EXPECT_EQ(mesh->indices.size() % 3, 0u) << c.name;
        ExpectNear(mesh->BoundsMin(), c.min, c.name);
        ExpectNear(mesh->BoundsMax(), c.max, c.name);
        // Normals and uvs are looked up by the same index as positions, so the three arrays must
        // be equally long.
        ASSERT_EQ(mesh->normals.size(), mesh->positions.size()) << c.name;
        ASSERT_EQ(mesh->uvs.size(), mesh->positions.size()) << c.name;
        for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->positions.size()) << c.name;
        for (Vec3 n : mesh->normals) EXPECT_NEAR(n.Length(), 1.0f, 1e-4f) << c.name;
        for (Vec2 uv : mesh->uvs) {
            EXPECT_GE(uv.x, 0.0f) << c.name;
            EXPECT_LE(uv.x, 1.0f) << c.name;
            EXPECT_GE(uv.y, 0.0f) << c.name;
            EXPECT_LE(uv.y, 1.0f) << c.name;
        }
    }
}

TEST(MeshPrimitivesTest, TrianglesWindClockwiseSeenFromOutside) {
    // Cross(b - a, c - a) must point the way the surface faces; a single flipped triangle would
    // vanish under back-face culling.
    for (const ShapeCase& c : kShapes) {
        MeshData mesh = *MakeBuiltinMesh(c.name);
        // The solid shapes are convex, so a triangle faces outwards exactly when it faces away
        // from this centre.
        Vec3 center = (mesh.BoundsMin() + mesh.BoundsMax()) * 0.5f;
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], cc = mesh.indices[t + 2];
            Vec3 face = Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[cc] - mesh.positions[a]);
            ASSERT_GT(face.Length(), 0.0f) << c.name << " triangle " << t / 3 << " is degenerate";
            // The sum serves smooth and flat shading alike, and needs no scaling because just the
            // sign of the dot product counts.
            Vec3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[cc];
            EXPECT_GT(Dot(face, normal), 0.0f) << c.name << " triangle " << t / 3;
            // On a flat shape the centre lies in the surface itself, so the dot product would be 0
            // and the check would fail.
            if (std::string(c.name) != "plane" && std::string(c.name) != "quad") {
                Vec3 middle = (mesh.positions[a] + mesh.positions[b] + mesh.positions[cc]) / 3.0f;
                EXPECT_GT(Dot(face, middle - center), 0.0f) << c.name << " triangle " << t / 3 << " faces inwards";
            }
        }
    }
}

TEST(MeshPrimitivesTest, FlatShapesFaceTheirDocumentedWay) {
    for (Vec3 n : MakePlaneMesh().normals) ExpectNear(n, Vec3::Up(), "plane");
    for (Vec3 n : MakeQuadMesh().normals) ExpectNear(n, Vec3::Back(), "quad (towards a camera looking +Z)");
    // Texture (0, 0) is the image's top-left: on the quad, the top-left corner as the camera sees it.
    MeshData quad = MakeQuadMesh();
    // Finds the corner by its position, so the order of the quad's vertices does not matter.
    for (size_t i = 0; i < quad.positions.size(); ++i) {
        if (quad.positions[i].x < 0 && quad.positions[i].y > 0) {
            EXPECT_EQ(quad.uvs[i], Vec2(0, 0));
        }
    }
}

TEST(MeshPrimitivesTest, UnknownShapesGiveNothing) {
    EXPECT_FALSE(MakeBuiltinMesh("teapot"));
    EXPECT_FALSE(MakeBuiltinMesh(""));
    EXPECT_FALSE(MakeBuiltinMesh("Cube")) << "names are exact";
}

TEST(MeshPrimitivesTest, ComputedNormalsPointOut) {
    MeshData cube = MakeCubeMesh();
    // Copied first, because ComputeNormals writes into the same mesh.
    std::vector<Vec3> given = cube.normals;
    ComputeNormals(cube);
    for (size_t i = 0; i < given.size(); ++i) ExpectNear(cube.normals[i], given[i], "cube vertex " + std::to_string(i));
    // A mesh with no triangles still gets unit normals.
    MeshData lonely;
    // With no triangle to take a direction from, the sum is zero and cannot be scaled to length 1,
    // so some fallback direction is needed.
    lonely.positions = {{0, 0, 0}};
    ComputeNormals(lonely);
    ASSERT_EQ(lonely.normals.size(), 1u);
    EXPECT_NEAR(lonely.normals[0].Length(), 1.0f, 1e-6f);
}

TEST(MeshPrimitivesTest, DetailIsClampedToSomethingDrawable) {
    // Asking for 1 and 1 must give as many triangles as the smallest sphere, 3 and 2. A negative
    // count must still give a cylinder.
    EXPECT_EQ(MakeSphereMesh(1, 1).triangleCount(), MakeSphereMesh(3, 2).triangleCount());
    EXPECT_GT(MakeCylinderMesh(-5).triangleCount(), 0u);
}

} // namespace
} // namespace engine
