// glTF 2.0 reading: embedded, side-file and binary buffers, node placement, the hand change into
// our space, the first material, and broken files that must fail cleanly.
#include "engine/render/GltfReader.h"

#include "engine/core/AssetSource.h"
#include "support/MemoryAssets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::MemoryAssets;

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds small glTF files in memory, runs them through the reader and checks the mesh, material,
// warnings or error that come back. TriangleFile is the shared starting point: a test changes its
// fields, then Json() turns them into text whose offsets follow the byte order laid down by
// Buffer(). Read() feeds that text straight to ReadGltf, while LoadGltf is used where paths
// between files matter. ExpectOutward checks winding against normals, which the change of hand can
// easily upset. Fields must be set before Json() is called, since the text is a snapshot.
std::string Base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The uint8_t casts keep a byte of 0x80 or more from being sign-extended over its
        // neighbours. Three bytes give 24 bits, cut from the top into four 6-bit table indexes:
        // the bytes 0, 0, 128 become 0, 0, 2, 0 and so "AACA".
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += table[(v >> s) & 63];
    }
    // One byte left over fills two characters, two bytes fill three, and '=' pads the group to
    // four. The default triangle's 104 bytes are 34 groups of three with two bytes left, so its
    // text ends in a single '='.
    if (i + 1 == bytes.size()) {
        uint32_t v = uint8_t(bytes[i]) << 16;
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Copies the values as they lie in memory, so T must be trivially copyable. glTF stores numbers
// little-endian, which this matches on a little-endian host.
template <class T>
std::string Bytes(const std::vector<T>& values) {
    std::string out(values.size() * sizeof(T), '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// One triangle, counter-clockwise seen from +Z as glTF wants it, facing +Z, with texture
// coordinates; optional normals and a material. Pieces of the JSON can be replaced per test.
struct TriangleFile {
    std::vector<float> positions{0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1};
    std::vector<float> uvs{0, 1, 1, 1, 0, 0};
    // Two bytes each, as componentType 5123 (unsigned short) and the factor 2 in Json() expect;
    // another element type here needs both changed.
    std::vector<uint16_t> indices{0, 1, 2};
    bool withNormals = true;
    std::string bufferUri; // empty embeds the buffer as base64
    // Spliced into the JSON as it stands. The scene starts at node 0, so node 0 must be the root
    // of whatever a test puts here.
    std::string nodes = R"([{"mesh": 0}])";
    std::string materials =
        R"([{"pbrMetallicRoughness": {"baseColorFactor": [0.5, 0.25, 1, 1], "baseColorTexture": {"index": 0}}}])";
    // Goes right after the first primitive in the array, so a non-empty value must begin with a
    // comma.
    std::string extraPrimitive; // a second primitive, for multi-primitive cases

    std::string Buffer() const {
        // Json() works out its view offsets from this same order. The default sizes are 36 + 36 +
        // 24 + 6 = 102 bytes, padded with zeros to 104 so that the buffer can also serve as a .glb
        // chunk, whose length must be a multiple of four.
        std::string b = Bytes(positions) + (withNormals ? Bytes(normals) : "") + Bytes(uvs) + Bytes(indices);
        while (b.size() % 4) b += '\0';
        return b;
    }
    // Writes four buffer views and four accessors in step: 0 positions, 1 normals, 2 uvs, 3
    // indices. For the default triangle the views start at 0, 36, 72 and 96.
    std::string Json() const {
        std::string buffer = Buffer();
        size_t p = positions.size() * 4, n = withNormals ? normals.size() * 4 : 0, t = uvs.size() * 4,
               i = indices.size() * 2;
        std::string uri = bufferUri.empty() ? "data:application/octet-stream;base64," + Base64(buffer) : bufferUri;
        // Leaving NORMAL out here is what makes the normals missing for the reader. View and
        // accessor 1 are still written so that 2 and 3 keep their numbers; the view then gets a
        // length of 4, because glTF does not allow an empty one, and no attribute refers to it.
        std::string attributes = withNormals ? R"({"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2})"
                                             : R"({"POSITION": 0, "TEXCOORD_0": 2})";
        return std::string(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": )") +
               nodes + R"(, "meshes": [{"primitives": [{"attributes": )" + attributes +
               R"(, "indices": 3, "material": 0})" + extraPrimitive + R"(]}], "materials": )" + materials +
               R"(, "textures": [{"source": 0}], "images": [{"uri": "wood%20grain.png"}], "buffers": [{"byteLength": )" +
               std::to_string(buffer.size()) + R"(, "uri": ")" + uri + R"("}], "bufferViews": [)" +
               R"({"buffer": 0, "byteOffset": 0, "byteLength": )" + std::to_string(p) + "}," +
               R"({"buffer": 0, "byteOffset": )" + std::to_string(p) + R"(, "byteLength": )" +
               std::to_string(withNormals ? n : 4) + "}," + R"({"buffer": 0, "byteOffset": )" + std::to_string(p + n) +
               R"(, "byteLength": )" + std::to_string(t) + "}," + R"({"buffer": 0, "byteOffset": )" +
               std::to_string(p + n + t) + R"(, "byteLength": )" + std::to_string(i) + "}]," + R"("accessors": [)" +
               R"({"bufferView": 0, "componentType": 5126, "count": )" + std::to_string(positions.size() / 3) +
               R"(, "type": "VEC3"},)" + R"({"bufferView": 1, "componentType": 5126, "count": )" +
               std::to_string(normals.size() / 3) + R"(, "type": "VEC3"},)" +
               R"({"bufferView": 2, "componentType": 5126, "count": )" + std::to_string(uvs.size() / 2) +
               R"(, "type": "VEC2"},)" + R"({"bufferView": 3, "componentType": 5123, "count": )" +
               std::to_string(indices.size()) + R"(, "type": "SCALAR"}]})";
    }
};

// The name passed in is what errors begin with, which the broken-file test relies on. A path not
// in `side` comes back as nullopt, the same as a file that cannot be read.
GltfReadResult Read(const std::string& text, const std::map<std::string, std::string>& side = {}) {
    return ReadGltf(text, "test.gltf", [&](std::string_view path) -> std::optional<std::string> {
        auto it = side.find(std::string(path));
        return it == side.end() ? std::nullopt : std::optional<std::string>(it->second);
    });
}

// Mirroring X turns a triangle's winding over, so the reader has to reorder its corners. The
// default triangle becomes (0,0,0), (-1,0,0), (0,1,0); in file order its cross product is
// (0,0,-1), against the normal (0,0,1), and with two corners swapped it is (0,0,1). The first
// corner's normal is enough because the triangles tested are flat.
void ExpectOutward(const MeshData& mesh) {
    for (size_t t = 0; t < mesh.indices.size(); t += 3) {
        uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        Vec3 face = Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        EXPECT_GT(Dot(face, mesh.normals[a]), 0.0f) << "triangle " << t / 3 << " winds the wrong way for its normal";
    }
}

TEST(GltfReaderTest, AnEmbeddedTriangleComesIntoOurSpace) {
    GltfReadResult r = Read(TriangleFile().Json());
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.mesh.positions.size(), 3u);
    ASSERT_EQ(r.mesh.triangleCount(), 1u);
    // X is mirrored; Y and Z stay, so an asset facing +Z still faces +Z.
    EXPECT_EQ(r.mesh.positions[1], Vec3(-1, 0, 0));
    EXPECT_EQ(r.mesh.positions[2], Vec3(0, 1, 0));
    EXPECT_EQ(r.mesh.normals[0], Vec3(0, 0, 1));
    ExpectOutward(r.mesh);
    // The file's third pair is also (0, 0), so uvs pass through unflipped; turning V over would
    // give (0, 1).
    EXPECT_EQ(r.mesh.uvs[2], Vec2(0, 0));
    EXPECT_EQ(r.baseColor, Color(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(r.baseColorTexture, "wood grain.png") << "URIs are percent-decoded";
    EXPECT_TRUE(r.warnings.empty());
}

// The computed normals have to allow for the mirroring: crossing the mirrored corners in file
// order would give -Z, and the test wants +Z.
TEST(GltfReaderTest, MissingNormalsAreComputedFacingTheRightWay) {
    TriangleFile f;
    f.withNormals = false;
    GltfReadResult r = Read(f.Json());
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.mesh.normals.size(), 3u);
    for (Vec3 n : r.mesh.normals) {
        EXPECT_NEAR(n.x, 0, 1e-6f);
        EXPECT_NEAR(n.z, 1, 1e-6f);
    }
}

TEST(GltfReaderTest, NodesPlaceTheirMeshes) {
    TriangleFile f;
    // Two nodes share the mesh: one moved and scaled, one below a rotated parent.
    f.nodes = R"([{"children": [1, 2]}, {"mesh": 0, "translation": [10, 0, 0], "scale": [2, 2, 2]},
                  {"children": [3], "rotation": [0, 0.7071068, 0, 0.7071068]}, {"mesh": 0}])";
    GltfReadResult r = Read(f.Json());
    ASSERT_TRUE(r.ok()) << r.error;
    // Each use of the mesh gets its own three vertices, since the node's placement is worked into
    // the positions. Vertices 0 to 2 are the moved copy and 3 to 5 the turned one, in the order of
    // the children.
    ASSERT_EQ(r.mesh.positions.size(), 6u);
    EXPECT_EQ(r.mesh.triangleCount(), 2u);
    // First copy: glTF (1,0,0) -> scaled and moved to (12,0,0) -> mirrored to (-12,0,0).
    EXPECT_NEAR(r.mesh.positions[1].x, -12, 1e-5f);
    // Second copy: a quarter turn about +Y takes glTF (1,0,0) to (0,0,-1); mirroring keeps it.
    EXPECT_NEAR(r.mesh.positions[4].x, 0, 1e-5f);
    EXPECT_NEAR(r.mesh.positions[4].z, -1, 1e-5f);
    // The turned copy's normal turned with it: glTF +Z -> +X -> mirrored -X.
    EXPECT_NEAR(r.mesh.normals[3].x, -1, 1e-5f);
    ExpectOutward(r.mesh);
}

// The node's mirror and the reader's own cancel out: (1,0,0) goes to (-1,0,0) and back to (1,0,0).
// The corners in file order then already face +Z, so a reader that swapped them regardless would
// fail here.
TEST(GltfReaderTest, AMirroredNodeKeepsItsTrianglesFacingOut) {
    TriangleFile f;
    f.nodes = R"([{"mesh": 0, "scale": [-1, 1, 1]}])";
    GltfReadResult r = Read(f.Json());
    ASSERT_TRUE(r.ok()) << r.error;
    ExpectOutward(r.mesh);
}

TEST(GltfReaderTest, SideBuffersAndImagesAreFoundNextToTheFile) {
    TriangleFile f;
    f.bufferUri = "tri.bin";
    MemoryAssets assets;
    assets.files["meshes/props/tri.gltf"] = f.Json();
    assets.files["meshes/props/tri.bin"] = f.Buffer();
    // The JSON says just 'tri.bin', which is looked up in the folder of the .gltf. The texture
    // path comes back with that folder in front.
    GltfReadResult r = LoadGltf(assets, "meshes/props/tri.gltf");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.mesh.triangleCount(), 1u);
    EXPECT_EQ(r.baseColorTexture, "meshes/props/wood grain.png");

    // With the same JSON but no buffer, the error quotes the uri as the file wrote it, not the
    // joined path.
    assets.files.erase("meshes/props/tri.bin");
    GltfReadResult missing = LoadGltf(assets, "meshes/props/tri.gltf");
    EXPECT_THAT(missing.error, HasSubstr("cannot read buffer file 'tri.bin'"));
    EXPECT_TRUE(missing.mesh.empty());
    EXPECT_THAT(LoadGltf(assets, "meshes/none.gltf").error, HasSubstr("cannot read the file"));
}

TEST(GltfReaderTest, BinaryFilesCarryTheirBufferInside) {
    TriangleFile f;
    // Any uri keeps Json() from embedding the buffer, and this one is a known text to cut out
    // below.
    f.bufferUri = "unused";
    std::string json = f.Json();
    // A .glb buffer has no uri; it is the BIN chunk.
    std::string uri = R"(, "uri": "unused")";
    // The cut changes the length, so it must come before the padding. JSON is padded with spaces,
    // which a parser skips, while the binary chunk is padded with zeros by Buffer().
    json.replace(json.find(uri), uri.size(), "");
    while (json.size() % 4) json += ' ';
    std::string bin = f.Buffer();
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The total counts the 12-byte file header and an 8-byte header before each chunk. "BIN\0" is
    // given its length because a plain literal would end at the zero byte and leave the chunk type
    // a byte short.
    std::string glb = "glTF" + u32(2) + u32(static_cast<uint32_t>(12 + 8 + json.size() + 8 + bin.size())) +
                      u32(static_cast<uint32_t>(json.size())) + "JSON" + json + u32(static_cast<uint32_t>(bin.size())) +
                      std::string("BIN\0", 4) + bin;
    GltfReadResult r = Read(glb);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.mesh.triangleCount(), 1u);
    EXPECT_EQ(r.mesh.positions[1], Vec3(-1, 0, 0));

    // Thirty bytes hold the file header, the first chunk header and 10 bytes of JSON, so both
    // stated lengths promise more than is there.
    GltfReadResult cut = Read(glb.substr(0, 30));
    EXPECT_FALSE(cut.ok());
    EXPECT_TRUE(cut.mesh.empty());
}

TEST(GltfReaderTest, PointsAndLinesAreSkippedWithAWarning) {
    TriangleFile f;
    // Mode 0 means points in glTF. Beside a real triangle it costs a warning; as the sole
    // primitive it fails the file, as the "only points" case checks.
    f.extraPrimitive = R"(, {"attributes": {"POSITION": 0}, "mode": 0})";
    GltfReadResult r = Read(f.Json());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.mesh.triangleCount(), 1u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_THAT(r.warnings[0], HasSubstr("not made of triangles"));
}

// `text` is a function, so each broken file is built when the loop reaches it. `error` need be
// just part of the message.
struct BrokenCase {
    const char* name;
    std::function<std::string()> text;
    const char* error;
};

// Changes the first match alone, which for the VEC3 count is the positions accessor. A pattern
// that is not found is reported, since the file would then not be broken as meant. EXPECT is used
// because ASSERT cannot stand in a function that returns a value, and the check on `at` is needed
// because replace() throws on npos.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(GltfReaderTest, BrokenFilesFailWithAReasonAndNoMesh) {
    // The sizes clearly overstep one limit at a time: a view of 3600 bytes in a buffer of 104, 30
    // positions of 12 bytes (360) in a view of 36, accessor 9 where 0 to 3 exist.
    const BrokenCase cases[] = {
        {"not JSON", [] { return std::string("{ nope"); }, "not valid JSON"},
        {"glTF 1", [] { return Replaced(TriangleFile().Json(), R"("version": "2.0")", R"("version": "1.0")"); },
         "not a glTF 2.0 file"},
        {"no meshes", [] { return std::string(R"({"asset": {"version": "2.0"}, "meshes": []})"); }, "no meshes"},
        {"index past the vertices",
         [] {
             TriangleFile f;
             f.indices = {0, 1, 7};
             return f.Json();
         },
         "refers to vertex 7 of 3"},
        {"not whole triangles",
         [] {
             TriangleFile f;
             f.indices = {0, 1, 2, 0};
             return f.Json();
         },
         "not a whole number of triangles"},
        {"accessor out of range", [] { return Replaced(TriangleFile().Json(), R"("indices": 3)", R"("indices": 9)"); },
         "accessors 9 does not exist"},
        {"view past the buffer",
         [] {
             return Replaced(TriangleFile().Json(), R"("byteOffset": 0, "byteLength": 36)",
                             R"("byteOffset": 0, "byteLength": 3600)");
         },
         "runs past the end of its buffer"},
        {"count past the view",
         [] {
             return Replaced(TriangleFile().Json(), R"("count": 3, "type": "VEC3"})",
                             R"("count": 30, "type": "VEC3"})");
         },
         "runs past the end of its buffer view"},
        {"wrong type",
         [] {
             return Replaced(TriangleFile().Json(), R"("count": 3, "type": "VEC3"})", R"("count": 3, "type": "VEC2"})");
         },
         "3 components expected"},
        {"bad base64", [] { return Replaced(TriangleFile().Json(), "base64,", "base64,***"); }, "malformed base64"},
        {"sparse",
         [] { return Replaced(TriangleFile().Json(), R"({"bufferView": 3,)", R"({"sparse": {}, "bufferView": 3,)"); },
         "sparse"},
        {"node cycle",
         [] {
             TriangleFile f;
             f.nodes = R"([{"children": [0]}])";
             return f.Json();
         },
         "a cycle?"},
        {"negative count",
         [] {
             return Replaced(TriangleFile().Json(), R"("count": 3, "type": "SCALAR")",
                             R"("count": -3, "type": "SCALAR")");
         },
         "not a whole number"},
        {"only points",
         [] { return Replaced(TriangleFile().Json(), R"("material": 0})", R"("material": 0, "mode": 0})"); },
         "no triangles"},
    };
    for (const BrokenCase& c : cases) {
        GltfReadResult r = Read(c.text());
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_THAT(r.error, StartsWith("test.gltf: ")) << c.name;
        EXPECT_THAT(r.error, HasSubstr(c.error)) << c.name;
        EXPECT_TRUE(r.mesh.empty()) << c.name;
        EXPECT_TRUE(r.mesh.positions.empty()) << c.name << ": never half a mesh";
    }
}

} // namespace
} // namespace engine
