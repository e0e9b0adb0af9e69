// The OBJ reader: vertices, faces in all four corner forms, fans, negative indices, shared
// corners, and errors that name the line.

#include "engine/mesh/ObjReader.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Hands short OBJ texts to ReadObj and checks either the mesh or the error that comes back. The
// good texts show how faces become triangles and how corners become vertices: corners that agree
// in position, uv and normal can share one, others cannot. The bad texts show that the first error
// ends up in the result together with an empty mesh, so ok() has to be asked before the mesh is
// used. The second argument serves as the file name in the message.
TEST(ObjReaderTest, ReadsTrianglesAndSplitsPolygonsIntoFans) {
    // Mixes in lines that add nothing to the mesh, a trailing comment and one Windows line end,
    // none of which may disturb the counts below.
    ObjReadResult r = ReadObj("# a quad and a triangle\n"
                              "o thing\nmtllib x.mtl\nusemtl y\ns 1\n"
                              "v 0 0 0\nv 1 0 0\nv 1 0 1\r\nv 0 0 1\n"
                              "v 0 1 0   # trailing comment\n"
                              "f 1 2 3 4\n"
                              "f 1 2 5\n",
                              "quad.obj");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.mesh.vertexCount(), 5u);
    EXPECT_EQ(r.mesh.triangleCount(), 3u);
    // OBJ counts from 1 and the mesh from 0. The quad 1 2 3 4 fans out from its first corner into
    // 0 1 2 and 0 2 3.
    EXPECT_EQ(r.mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 4}));
    EXPECT_TRUE(r.mesh.normals.empty());
    EXPECT_TRUE(r.mesh.uvs.empty());
    EXPECT_EQ(r.mesh.BoundsMin(), (Vec3{0, 0, 0}));
    EXPECT_EQ(r.mesh.BoundsMax(), (Vec3{1, 1, 1}));
}

TEST(ObjReaderTest, CornersWithUvsAndNormalsMakeOneVertexEach) {
    ObjReadResult r = ReadObj("v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                              "vt 0 0\nvt 1 0\nvt 0 1\n"
                              "vn 0 0 1\nvn 0 0 -1\n"
                              "f 1/1/1 2/2/1 3/3/1\n"
                              "f 1/1/2 3/3/2 2/2/2\n" // the same positions, another normal: new vertices
                              "f -3//1 -2//1 -1//1\n" // negative indices, no uv
                              "f 1/1 2/2 3/3\n",      // uv, no normal
                              "tri.obj");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.mesh.triangleCount(), 4u);
    // Four faces of three corners share nothing, because each face combines the same positions
    // with another normal or leaves out the uv or the normal.
    EXPECT_EQ(r.mesh.vertexCount(), 12u);
    // Both lists cover every vertex once some corner uses them, so one index fits positions,
    // normals and uvs alike.
    ASSERT_EQ(r.mesh.normals.size(), r.mesh.vertexCount());
    ASSERT_EQ(r.mesh.uvs.size(), r.mesh.vertexCount());
    // Index 3 is the first corner of the second face, index 6 that of the third.
    EXPECT_EQ(r.mesh.normals[r.mesh.indices[3]], (Vec3{0, 0, -1}));
    EXPECT_EQ(r.mesh.uvs[r.mesh.indices[1]], (Vec2{1, 0}));
    EXPECT_EQ(r.mesh.positions[r.mesh.indices[6]], (Vec3{0, 0, 0})) << "-3 is the first of three";
    EXPECT_EQ(r.mesh.uvs[r.mesh.indices[6]], (Vec2{0, 0})) << "a corner without a uv gets zero";

    ObjReadResult shared = ReadObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n", "shared.obj");
    EXPECT_EQ(shared.mesh.vertexCount(), 4u) << "plain corners that repeat share a vertex";
}

TEST(ObjReaderTest, BrokenLinesFailWithFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"v 0 0\n", "bad.obj:1: 'v' needs three numbers"},
        {"v 0 0 x\n", "bad.obj:1: bad number 'x'"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "bad.obj:3: a face needs at least three corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\n\nf 1 2 4\n", "bad.obj:5: index 4 is out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 -4\n", "bad.obj:4: index -4 is out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "bad.obj:4: bad index '0'"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/9 2 3\n", "bad.obj:4: index 9 is out of range"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf //1 2 3\n", "bad.obj:4: a face corner needs a position index"},
    };
    for (const Case& c : cases) {
        ObjReadResult r = ReadObj(c.text, "bad.obj");
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, c.message);
        EXPECT_TRUE(r.mesh.empty()) << "no half-read mesh";
    }
    // An empty text is no error, so ok() alone does not promise any triangles.
    EXPECT_TRUE(ReadObj("", "empty.obj").ok());
    EXPECT_TRUE(ReadObj("", "empty.obj").mesh.empty());
}

} // namespace
} // namespace engine
