/*
 * Turns OBJ text into an indexed mesh in two passes. The first walks the lines, gathers positions,
 * texture coordinates and normals into separate lists, and stores each face as triangles of
 * corners that point into those lists. The second gives each distinct corner one output vertex and
 * writes the index list. The number helpers return an empty optional for a malformed token, and
 * the line loop turns that into an error with the line number.
 */
#include "engine/mesh/ObjReader.h"

#include "engine/core/AssetSource.h"

#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <vector>

namespace engine {

namespace {

// Also strips carriage returns, so CRLF text reads like LF text; a blank string gives an empty
// view.
std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits on runs of spaces and tabs.
std::vector<std::string_view> Tokens(std::string_view s) {
    // The views point into the caller's text and hold no copy of it.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// The whole token must be a number: "1.5x" stops early and is refused.
std::optional<float> ParseFloat(std::string_view s) {
    float v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Refuses zero, since OBJ indices count from 1 upward or from -1 downward.
std::optional<long> ParseIndex(std::string_view s) {
    long v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || v == 0) return std::nullopt;
    return v;
}

// One face corner: indices into the position, uv and normal lists (-1 when absent).
using Corner = std::array<long, 3>;

} // namespace

ObjReadResult ReadObj(std::string_view text, std::string_view describe) {
    ObjReadResult result;
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;
    std::vector<Vec3> normals;
    std::vector<Corner> corners; // three per triangle
    bool anyUv = false;
    bool anyNormal = false;

    int lineNumber = 0;
    // Clears the result first, so a failure carries an error and an empty mesh.
    auto fail = [&](const std::string& why) {
        result = {};
        result.error = std::string(describe) + ":" + std::to_string(lineNumber) + ": " + why;
        return result;
    };

    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        // With no final newline, end becomes text.size() and pos one more, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = Trim(line.substr(0, hash));
        if (line.empty()) continue;
        std::vector<std::string_view> t = Tokens(line);
        std::string_view key = t[0];

        if (key == "v" || key == "vn") {
            // Values after the third are ignored.
            if (t.size() < 4) return fail("'" + std::string(key) + "' needs three numbers");
            Vec3 v;
            float* out[3] = {&v.x, &v.y, &v.z};
            for (int i = 0; i < 3; ++i) {
                auto f = ParseFloat(t[static_cast<size_t>(i) + 1]);
                if (!f) return fail("bad number '" + std::string(t[static_cast<size_t>(i) + 1]) + "'");
                *out[i] = *f;
            }
            (key == "v" ? positions : normals).push_back(v);
        } else if (key == "vt") {
            if (t.size() < 2) return fail("'vt' needs at least one number");
            Vec2 uv;
            auto u = ParseFloat(t[1]);
            auto v = t.size() > 2 ? ParseFloat(t[2]) : std::optional<float>(0.0f);
            if (!u || !v) return fail("bad texture coordinate");
            uv = {*u, *v};
            uvs.push_back(uv);
        } else if (key == "f") {
            if (t.size() < 4) return fail("a face needs at least three corners");
            std::vector<Corner> face;
            for (size_t i = 1; i < t.size(); ++i) {
                Corner c{-1, -1, -1};
                std::string_view rest = t[i];
                // Counts as of this line: a face can refer just to elements listed above it, and
                // negative indices count back from here.
                const size_t counts[3] = {positions.size(), uvs.size(), normals.size()};
                for (int part = 0; part < 3; ++part) {
                    size_t slash = rest.find('/');
                    std::string_view piece = rest.substr(0, slash);
                    // In "3//2" the middle piece is empty, so the uv stays -1.
                    if (!piece.empty()) {
                        auto index = ParseIndex(piece);
                        if (!index) return fail("bad index '" + std::string(piece) + "'");
                        long n = static_cast<long>(counts[part]);
                        // With n = 8, index 1 gives 0 and -1 gives 7, while 9 and -9 fall outside
                        // the range.
                        long resolved = *index > 0 ? *index - 1 : n + *index;
                        if (resolved < 0 || resolved >= n)
                            return fail("index " + std::to_string(*index) + " is out of range");
                        c[static_cast<size_t>(part)] = resolved;
                    } else if (part == 0) {
                        return fail("a face corner needs a position index");
                    }
                    if (slash == std::string_view::npos) break;
                    rest = rest.substr(slash + 1);
                }
                anyUv = anyUv || c[1] >= 0;
                anyNormal = anyNormal || c[2] >= 0;
                face.push_back(c);
            }
            // A fan around the first corner: five corners give (0,1,2), (0,2,3) and (0,3,4).
            for (size_t i = 1; i + 1 < face.size(); ++i) {
                corners.push_back(face[0]);
                corners.push_back(face[i]);
                corners.push_back(face[i + 1]);
            }
        }
        // Everything else (o, g, s, usemtl, mtllib, lines, points) says nothing about the shape.
    }

    // One output vertex per distinct corner, numbered in order of first use.
    std::map<Corner, uint32_t> seen;
    MeshData& mesh = result.mesh;
    mesh.indices.reserve(corners.size());
    for (const Corner& c : corners) {
        // A new corner is numbered with the current vertex count, the slot the push below fills; a
        // known corner keeps its number. A cube with 8 positions and 6 face normals ends with 24
        // vertices.
        auto [it, fresh] = seen.try_emplace(c, static_cast<uint32_t>(mesh.positions.size()));
        if (fresh) {
            mesh.positions.push_back(positions[static_cast<size_t>(c[0])]);
            // Once one corner has a uv, vertices without one get a default, so the array stays
            // parallel to the positions; normals likewise.
            if (anyUv) mesh.uvs.push_back(c[1] >= 0 ? uvs[static_cast<size_t>(c[1])] : Vec2{});
            if (anyNormal) mesh.normals.push_back(c[2] >= 0 ? normals[static_cast<size_t>(c[2])] : Vec3{});
        }
        mesh.indices.push_back(it->second);
    }
    return result;
}

ObjReadResult LoadObj(const AssetSource& assets, std::string_view path) {
    std::string why;
    std::optional<std::string> text = assets.Read(path, AssetSource::kMaxFileBytes, why);
    if (!text) {
        ObjReadResult r;
        r.error = assets.Describe(path) + ": cannot read the mesh file: " + why;
        return r;
    }
    return ReadObj(*text, assets.Describe(path));
}

} // namespace engine
