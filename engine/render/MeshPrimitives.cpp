#include "engine/render/MeshPrimitives.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// One face of a box: `u` points right and `v` up as seen from outside, `n` outwards.
void AddQuad(MeshData& mesh, Vec3 center, Vec3 u, Vec3 v, Vec3 n) {
    auto base = static_cast<uint32_t>(mesh.positions.size());
    const Vec3 corners[4] = {center - u - v, center - u + v, center + u + v, center + u - v};
    const Vec2 uvs[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        mesh.positions.push_back(corners[i]);
        mesh.normals.push_back(n);
        mesh.uvs.push_back(uvs[i]);
    }
    // Bottom-left, top-left, top-right: clockwise from outside.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

// Adds the triangle with the winding that faces the way its vertex normals point, so curved
// shapes need not work out their order case by case. Degenerate triangles are left out.
void AddFacing(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c) {
    Vec3 pa = mesh.positions[a], pb = mesh.positions[b], pc = mesh.positions[c];
    Vec3 face = Cross(pb - pa, pc - pa);
    if (face.LengthSquared() < 1e-14f) return;
    Vec3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    if (Dot(face, n) < 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

void AddVertex(MeshData& mesh, Vec3 p, Vec3 n, Vec2 uv) {
    mesh.positions.push_back(p);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(uv);
}

// Rows of a surface of revolution joined into a strip: each row has segments + 1 vertices (the
// seam is doubled so texture coordinates can wrap).
void JoinRows(MeshData& mesh, uint32_t firstRow, int rows, int segments) {
    auto stride = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t i0 = firstRow + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
            uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
            AddFacing(mesh, i0, i2, i3);
            AddFacing(mesh, i0, i3, i1);
        }
}

// A row of a sphere of radius 0.5 at polar angle theta, lifted by yOffset.
void AddSphereRow(MeshData& mesh, float theta, float yOffset, float v, int segments) {
    for (int s = 0; s <= segments; ++s) {
        float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        AddVertex(mesh, n * 0.5f + Vec3{0, yOffset, 0}, n, {static_cast<float>(s) / static_cast<float>(segments), v});
    }
}

} // namespace

MeshData MakeCubeMesh() {
    MeshData mesh;
    const float h = 0.5f;
    AddQuad(mesh, {0, h, 0}, {h, 0, 0}, {0, 0, h}, Vec3::Up());
    AddQuad(mesh, {0, -h, 0}, {-h, 0, 0}, {0, 0, h}, Vec3::Down());
    AddQuad(mesh, {h, 0, 0}, {0, 0, h}, {0, h, 0}, Vec3::Right());
    AddQuad(mesh, {-h, 0, 0}, {0, 0, -h}, {0, h, 0}, Vec3::Left());
    AddQuad(mesh, {0, 0, h}, {-h, 0, 0}, {0, h, 0}, Vec3::Forward());
    AddQuad(mesh, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, Vec3::Back());
    return mesh;
}

MeshData MakePlaneMesh() {
    MeshData mesh;
    AddQuad(mesh, {0, 0, 0}, {5, 0, 0}, {0, 0, 5}, Vec3::Up());
    return mesh;
}

MeshData MakeQuadMesh() {
    MeshData mesh;
    AddQuad(mesh, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, Vec3::Back());
    return mesh;
}

MeshData MakeSphereMesh(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    MeshData mesh;
    for (int r = 0; r <= rings; ++r) {
        float t = static_cast<float>(r) / static_cast<float>(rings);
        AddSphereRow(mesh, kPi * t, 0, t, segments);
    }
    JoinRows(mesh, 0, rings + 1, segments);
    return mesh;
}

MeshData MakeCapsuleMesh(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings / 2 * 2, 2);
    MeshData mesh;
    // Top cap centred at y = +0.5, bottom cap at -0.5; the two equator rows make the straight part.
    int rows = 0;
    for (int r = 0; r <= rings / 2; ++r, ++rows) {
        float t = static_cast<float>(r) / static_cast<float>(rings);
        AddSphereRow(mesh, kPi * t, 0.5f, t * 0.5f, segments);
    }
    for (int r = rings / 2; r <= rings; ++r, ++rows) {
        float t = static_cast<float>(r) / static_cast<float>(rings);
        AddSphereRow(mesh, kPi * t, -0.5f, 0.5f + t * 0.5f, segments);
    }
    JoinRows(mesh, 0, rows, segments);
    return mesh;
}

MeshData MakeCylinderMesh(int segments) {
    segments = std::max(segments, 3);
    MeshData mesh;
    for (float y : {1.0f, -1.0f})
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Vec3 n{std::cos(phi), 0, std::sin(phi)};
            AddVertex(mesh, n * 0.5f + Vec3{0, y, 0}, n,
                      {static_cast<float>(s) / static_cast<float>(segments), y > 0 ? 0.0f : 1.0f});
        }
    JoinRows(mesh, 0, 2, segments);
    // Flat caps with their own vertices, so their normals point straight up and down.
    for (float y : {1.0f, -1.0f}) {
        auto center = static_cast<uint32_t>(mesh.positions.size());
        Vec3 n{0, y, 0};
        AddVertex(mesh, {0, y, 0}, n, {0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float c = std::cos(phi), sn = std::sin(phi);
            AddVertex(mesh, {c * 0.5f, y, sn * 0.5f}, n, {0.5f + c * 0.5f, 0.5f - sn * 0.5f});
        }
        for (int s = 0; s < segments; ++s)
            AddFacing(mesh, center, center + 1 + static_cast<uint32_t>(s), center + 2 + static_cast<uint32_t>(s));
    }
    return mesh;
}

std::optional<MeshData> MakeBuiltinMesh(std::string_view shape) {
    if (shape == "cube") return MakeCubeMesh();
    if (shape == "plane") return MakePlaneMesh();
    if (shape == "quad") return MakeQuadMesh();
    if (shape == "sphere") return MakeSphereMesh();
    if (shape == "capsule") return MakeCapsuleMesh();
    if (shape == "cylinder") return MakeCylinderMesh();
    return std::nullopt;
}

void ComputeNormals(MeshData& mesh) {
    mesh.normals.assign(mesh.positions.size(), Vec3{});
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        // Area-weighted: the cross product's length is twice the triangle's area.
        Vec3 face = Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        mesh.normals[a] += face;
        mesh.normals[b] += face;
        mesh.normals[c] += face;
    }
    for (Vec3& n : mesh.normals) {
        Vec3 unit = n.Normalized();
        n = unit.LengthSquared() > 0 ? unit : Vec3::Up();
    }
}

} // namespace engine
