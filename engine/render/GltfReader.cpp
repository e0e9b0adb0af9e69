/*
 * Reads a glTF 2.0 model, as JSON text or as a binary glb, into one merged triangle mesh with a
 * base colour and texture path. LoadGltf fetches the bytes and hands them to ReadGltf, which runs
 * a fresh Reader. The Reader parses the JSON, walks the scene's nodes, and appends each mesh with
 * its node transform already applied and X mirrored. Buffers are fetched on first use and kept for
 * the rest of the run. The material comes last, because its index is noted while the meshes are
 * added. The first error stops the read and discards the mesh, while warnings are returned either
 * way.
 */
#include "engine/render/GltfReader.h"

#include "engine/core/AssetSource.h"
#include "engine/core/DataValue.h"
#include "engine/core/MessageText.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshPrimitives.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>

namespace engine {

namespace {

// The component type codes that glTF stores in an accessor; they equal the GL enum values.
constexpr int kByte = 5120, kUnsignedByte = 5121, kShort = 5122, kUnsignedShort = 5123, kUnsignedInt = 5125,
              kFloat = 5126;
constexpr int kTriangles = 4;
// Bounds the recursion in PlaceNode, so a node that is its own descendant ends in an error instead
// of a stack overflow.
constexpr int kMaxNodeDepth = 64;

// Accepts the standard alphabet and the URL one, with or without padding. Four characters of 6
// bits each make three bytes. Line breaks and spaces are skipped, any other foreign character
// fails the whole text, and the first '=' ends it.
std::optional<std::string> DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        if (c == '\n' || c == '\r' || c == ' ') continue;
        int v = value(c);
        if (v < 0) return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<char>((bits >> 16) & 0xFF));
            out.push_back(static_cast<char>((bits >> 8) & 0xFF));
            out.push_back(static_cast<char>(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // A single leftover character carries 6 bits, too few for a byte, so the text must have been
    // cut short.
    if (count == 1) return std::nullopt;
    // Two leftover characters hold 12 bits, of which the low 4 are filler: "QQ==" gives 16 and 16,
    // so 1040, and 1040 >> 4 is 65, the letter A.
    if (count == 2) out.push_back(static_cast<char>((bits >> 4) & 0xFF));
    // Three leftover characters hold 18 bits, two bytes and 2 bits of filler: "QUI=" gives 66824,
    // which shifts down to 65 and 66, "AB".
    if (count == 3) {
        out.push_back(static_cast<char>((bits >> 10) & 0xFF));
        out.push_back(static_cast<char>((bits >> 2) & 0xFF));
    }
    return out;
}

// URIs in glTF are percent-encoded ("my%20mesh.bin").
std::string DecodeUri(std::string_view uri) {
    std::string out;
    for (size_t i = 0; i < uri.size(); ++i) {
        // An escape needs two more characters after the '%'. A cut-off or non-hex escape is copied
        // as it stands, so a plain '%' in a file name survives.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            auto hex = [](char c) {
                // Setting bit 32 turns an upper-case letter into lower case, so "%4A" and "%4a"
                // both give 4 * 16 + 10 = 74, the letter J.
                return c >= '0' && c <= '9' ? c - '0' : (c | 32) >= 'a' && (c | 32) <= 'f' ? (c | 32) - 'a' + 10 : -1;
            };
            int hi = hex(uri[i + 1]), lo = hex(uri[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(uri[i]);
    }
    return out;
}

std::string Quoted(std::string_view text) { return QuotedName(text); }

// Checks no bounds: the caller makes sure that at + 4 lies within bytes. The memcpy allows an
// unaligned position.
uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4); // glb is little-endian, as are the machines we build for
    return v;
}

// Holds the state of a single read. The error, the warnings and the first material are not reset,
// so each file needs its own Reader. The helpers report trouble through Fail and a false, null or
// empty return, which callers pass straight up.
class Reader {
public:
    Reader(std::string_view describe, const std::function<std::optional<std::string>(std::string_view)>& readFile)
        : describe_(describe), readFile_(readFile) {}

    // A failed read returns a new result, so a half-filled mesh never leaves with an error.
    // Warnings gathered up to that point go along in both cases.
    GltfReadResult Run(std::string_view bytes) {
        GltfReadResult result;
        if (Read(bytes, result)) {
            result.warnings = std::move(warnings_);
            return result;
        }
        GltfReadResult failed;
        failed.error = describe_ + ": " + error_;
        failed.warnings = std::move(warnings_);
        return failed;
    }

private:
    bool Fail(std::string message) {
        // Keeps the first message, which comes from the deepest and most exact check. When Integer
        // has already reported a missing POSITION, the broader message its caller then passes is
        // dropped.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    // The order matters: root_ has to be in place before Section or Item can look anything up, and
    // PlaceScene has to run before ReadMaterial, since AddMesh sets firstMaterial_.
    bool Read(std::string_view bytes, GltfReadResult& result) {
        std::string_view jsonText = bytes;
        // A glb file begins with these four bytes; anything else is parsed as JSON text directly.
        if (bytes.size() >= 4 && bytes.substr(0, 4) == "glTF") {
            if (!SplitGlb(bytes, jsonText)) return false;
        }
        DataParseResult parsed = ParseDataText(jsonText);
        if (!parsed.ok()) return Fail("not valid JSON: " + parsed.error);
        root_ = std::move(parsed.value);
        if (!root_.IsObject()) return Fail("the top level is not an object");
        const DataValue* asset = root_.Find("asset");
        const DataValue* version = asset ? asset->Find("version") : nullptr;
        if (!version || !version->IsString() || !version->AsString().starts_with("2"))
            return Fail("not a glTF 2.0 file (asset.version must be \"2.x\")");
        if (!Section("meshes") || Section("meshes")->AsArray().empty()) return Fail("the file has no meshes");

        if (!PlaceScene(result.mesh)) return false;
        if (result.mesh.empty()) return Fail("no triangles to draw (only points or lines?)");
        // Normals are kept only when all vertices have one. AddMesh clears them as soon as one
        // primitive comes without, so here the sizes differ and normals are computed for the whole
        // mesh.
        if (result.mesh.normals.size() != result.mesh.positions.size()) ComputeNormals(result.mesh);
        if (result.mesh.uvs.size() != result.mesh.positions.size())
            result.mesh.uvs.assign(result.mesh.positions.size(), Vec2{});
        ReadMaterial(result);
        return true;
    }

    // Points jsonText at the JSON chunk inside bytes without copying, so bytes must outlive its
    // use. The BIN chunk is copied into glbBinary_ for Buffer to use later.
    bool SplitGlb(std::string_view bytes, std::string_view& jsonText) {
        // A 12-byte file header plus one 8-byte chunk header is the least a glb can hold.
        if (bytes.size() < 20) return Fail("the binary file is too short");
        if (ReadU32(bytes, 4) != 2)
            return Fail("binary glTF version " + std::to_string(ReadU32(bytes, 4)) + " (2 is read)");
        // The smaller of the declared and the real size is used, so a header that claims too much
        // cannot lead the loop past the data, and bytes after the declared end are ignored.
        size_t length = std::min<size_t>(ReadU32(bytes, 8), bytes.size());
        size_t at = 12;
        bool haveJson = false;
        while (at + 8 <= length) {
            size_t chunkLength = ReadU32(bytes, at);
            uint32_t type = ReadU32(bytes, at + 4);
            // The loop condition guarantees at + 8 <= length, so this subtraction cannot wrap
            // below zero.
            if (chunkLength > length - at - 8) return Fail("a binary chunk runs past the end of the file");
            std::string_view data = bytes.substr(at + 8, chunkLength);
            // The first chunk of each kind counts; repeats and unknown chunk types are stepped
            // over.
            if (type == 0x4E4F534Au && !haveJson) { // "JSON"
                jsonText = data;
                haveJson = true;
            } else if (type == 0x004E4942u && !glbBinary_) { // "BIN\0"
                glbBinary_ = std::string(data);
            }
            // Chunks start on 4-byte boundaries, so the length is rounded up: 5 becomes 8, and 8
            // stays 8.
            at += 8 + ((chunkLength + 3) & ~size_t{3});
        }
        if (!haveJson) return Fail("the binary file has no JSON chunk");
        return true;
    }

    // Returns null both for an absent member and for one that is not an array. The pointer leads
    // into root_, which must not change while it is held.
    const DataValue* Section(std::string_view name) const {
        const DataValue* v = root_.Find(name);
        return v && v->IsArray() ? v : nullptr;
    }

    // The one bounds check for indices taken from the file. A null return always has an error
    // recorded, so callers can simply return.
    const DataValue* Item(std::string_view section, int index) {
        const DataValue* list = Section(section);
        if (!list || index < 0 || static_cast<size_t>(index) >= list->AsArray().size()) {
            Fail(std::string(section) + " " + std::to_string(index) + " does not exist");
            return nullptr;
        }
        const DataValue& item = list->AsArray()[static_cast<size_t>(index)];
        if (!item.IsObject()) {
            Fail(std::string(section) + " " + std::to_string(index) + " is not an object");
            return nullptr;
        }
        return &item;
    }

    // A non-negative integer member; `fallback` when absent, nothing (and an error) when malformed.
    std::optional<int64_t> Integer(const DataValue& object, std::string_view key, std::optional<int64_t> fallback) {
        const DataValue* v = object.Find(key);
        if (!v) {
            if (!fallback) Fail(Quoted(key) + " is missing");
            return fallback;
        }
        // The cap keeps later sums of offsets and lengths far inside 64 bits. A NaN passes the two
        // comparisons but fails the floor test, as it is unequal to itself. A value above the int
        // range turns negative when a caller casts it to int, and Item then rejects it.
        if (!v->IsNumber() || v->AsNumber() < 0 || v->AsNumber() > 4.0e9 ||
            std::floor(v->AsNumber()) != v->AsNumber()) {
            Fail(Quoted(key) + " is not a whole number >= 0");
            return std::nullopt;
        }
        return static_cast<int64_t>(v->AsNumber());
    }

    // Finds the bytes of a buffer in one of three places: the glb's own BIN chunk when there is no
    // uri, a base64 data URI, or a file through readFile_. The result is cached, so accessors that
    // share a buffer load it once.
    const std::string* Buffer(int index) {
        if (auto it = buffers_.find(index); it != buffers_.end()) return &it->second;
        const DataValue* buffer = Item("buffers", index);
        if (!buffer) return nullptr;
        auto byteLength = Integer(*buffer, "byteLength", std::nullopt);
        if (!byteLength) return nullptr;
        std::string data;
        const DataValue* uri = buffer->Find("uri");
        if (!uri) {
            if (!glbBinary_) return FailBuffer("buffer " + std::to_string(index) + " has no uri");
            // Copied, not moved, so glbBinary_ stays filled for another buffer without a uri.
            data = *glbBinary_;
        } else if (!uri->IsString()) {
            return FailBuffer("buffer " + std::to_string(index) + " uri is not a string");
        } else if (uri->AsString().starts_with("data:")) {
            const std::string& text = uri->AsString();
            size_t comma = text.find(',');
            if (comma == std::string::npos || text.substr(0, comma).find(";base64") == std::string::npos)
                return FailBuffer("buffer " + std::to_string(index) + " is a data URI without base64");
            auto decoded = DecodeBase64(std::string_view(text).substr(comma + 1));
            if (!decoded) return FailBuffer("buffer " + std::to_string(index) + " has malformed base64");
            data = std::move(*decoded);
        } else {
            std::string path = DecodeUri(uri->AsString());
            // An empty readFile_ counts as a file that cannot be read, so models that hold all
            // their data still work without one.
            auto file = readFile_ ? readFile_(path) : std::nullopt;
            if (!file) return FailBuffer("cannot read buffer file '" + path + "'");
            data = std::move(*file);
        }
        // Extra bytes are accepted, since a BIN chunk may be padded to a multiple of four; too few
        // are an error.
        if (data.size() < static_cast<size_t>(*byteLength))
            return FailBuffer("buffer " + std::to_string(index) + " holds " + std::to_string(data.size()) + " bytes, " +
                              std::to_string(*byteLength) + " expected");
        // The pointer stays valid while other buffers are added, because std::map does not move
        // its elements on insertion.
        return &buffers_.emplace(index, std::move(data)).first->second;
    }

    // Fail for functions that return a pointer, so they can report and return null in one
    // statement.
    const std::string* FailBuffer(std::string message) {
        Fail(std::move(message));
        return nullptr;
    }

    static int ComponentSize(int type) {
        switch (type) {
        case kByte:
        case kUnsignedByte: return 1;
        case kShort:
        case kUnsignedShort: return 2;
        case kUnsignedInt:
        case kFloat: return 4;
        default: return 0;
        }
    }

    // Matrix types and unknown names give 0, which matches none of the counts that AddMesh asks
    // for, so ReadAccessor refuses them.
    static int ComponentCount(std::string_view type) {
        if (type == "SCALAR") return 1;
        if (type == "VEC2") return 2;
        if (type == "VEC3") return 3;
        if (type == "VEC4") return 4;
        return 0;
    }

    // Reads an accessor as floats (or indices as whole numbers held in doubles), `components` per element.
    bool ReadAccessor(int index, int wantComponents, const std::set<int>& allowedTypes, std::vector<double>& out) {
        std::string what = "accessor " + std::to_string(index);
        const DataValue* accessor = Item("accessors", index);
        if (!accessor) return false;
        if (accessor->Find("sparse")) return Fail(what + " is sparse, which is not supported");
        auto count = Integer(*accessor, "count", std::nullopt);
        auto componentType = Integer(*accessor, "componentType", std::nullopt);
        auto offset = Integer(*accessor, "byteOffset", 0);
        if (!count || !componentType || !offset) return false;
        const DataValue* typeValue = accessor->Find("type");
        int components = typeValue && typeValue->IsString() ? ComponentCount(typeValue->AsString()) : 0;
        if (components != wantComponents)
            return Fail(what + " has type " + (typeValue ? Clipped(typeValue->ToText()) : "none") + ", " +
                        std::to_string(wantComponents) + " components expected");
        int type = static_cast<int>(*componentType);
        if (!allowedTypes.contains(type))
            return Fail(what + " has an unsupported component type " + std::to_string(type));
        const DataValue* normalizedValue = accessor->Find("normalized");
        bool normalized = normalizedValue && normalizedValue->IsBool() && normalizedValue->AsBool();
        // Checked before the allocation below, so a tiny file cannot ask for a huge array: at this
        // limit, three components already take 1.2 GB as doubles.
        if (*count > 50'000'000) return Fail(what + " has an implausible count " + std::to_string(*count));

        size_t n = static_cast<size_t>(*count) * static_cast<size_t>(components);
        out.assign(n, 0.0);
        if (!accessor->Find("bufferView")) return true; // all zeros, as the format says
        auto viewIndex = Integer(*accessor, "bufferView", std::nullopt);
        if (!viewIndex) return false;
        const DataValue* view = Item("bufferViews", static_cast<int>(*viewIndex));
        if (!view) return false;
        auto bufferIndex = Integer(*view, "buffer", std::nullopt);
        auto viewOffset = Integer(*view, "byteOffset", 0);
        auto viewLength = Integer(*view, "byteLength", std::nullopt);
        auto stride = Integer(*view, "byteStride", 0);
        if (!bufferIndex || !viewOffset || !viewLength || !stride) return false;
        const std::string* buffer = Buffer(static_cast<int>(*bufferIndex));
        if (!buffer) return false;
        // Added in 64 bits, so two values near the 4.0e9 cap cannot wrap around and slip under the
        // size.
        if (static_cast<uint64_t>(*viewOffset) + static_cast<uint64_t>(*viewLength) > buffer->size())
            return Fail("buffer view " + std::to_string(*viewIndex) + " runs past the end of its buffer");

        size_t elementSize = static_cast<size_t>(ComponentSize(type)) * static_cast<size_t>(components);
        // No stride means tightly packed elements. Interleaved data sets one: positions of 12
        // bytes in a 32-byte vertex have step 32.
        size_t step = *stride ? static_cast<size_t>(*stride) : elementSize;
        if (step < elementSize)
            return Fail("buffer view " + std::to_string(*viewIndex) + " has a stride smaller than an element");
        // The last element needs its own size and not a full step: offset 12, step 32 and 3
        // elements of 12 bytes end at 12 + 64 + 12 = 88. An empty accessor is left out because
        // count - 1 would wrap to a huge number.
        if (*count > 0) {
            uint64_t last = static_cast<uint64_t>(*offset) +
                            static_cast<uint64_t>(step) * static_cast<uint64_t>(*count - 1) + elementSize;
            if (last > static_cast<uint64_t>(*viewLength)) return Fail(what + " runs past the end of its buffer view");
        }
        const char* base = buffer->data() + *viewOffset + *offset;
        for (size_t e = 0; e < static_cast<size_t>(*count); ++e) {
            const char* element = base + e * step;
            for (int c = 0; c < components; ++c) {
                const char* at = element + c * ComponentSize(type);
                double v = 0;
                switch (type) {
                case kFloat: {
                    float f;
                    // Copied by memcpy, since nothing above ensures that the address is aligned
                    // for the type.
                    std::memcpy(&f, at, 4);
                    v = f;
                    break;
                }
                case kUnsignedInt: {
                    uint32_t u;
                    std::memcpy(&u, at, 4);
                    v = u;
                    break;
                }
                case kUnsignedShort: {
                    uint16_t u;
                    std::memcpy(&u, at, 2);
                    // Normalized integers stand for fractions, so 65535 becomes 1.0; without the
                    // flag the raw number is kept, as indices need.
                    v = normalized ? u / 65535.0 : u;
                    break;
                }
                case kUnsignedByte: {
                    uint8_t u;
                    std::memcpy(&u, at, 1);
                    v = normalized ? u / 255.0 : u;
                    break;
                }
                case kShort: {
                    int16_t s;
                    std::memcpy(&s, at, 2);
                    // The signed range has one more value below zero than above: -32768 / 32767 is
                    // just under -1, so it is raised to -1.
                    v = normalized ? std::max(s / 32767.0, -1.0) : s;
                    break;
                }
                case kByte: {
                    int8_t s;
                    std::memcpy(&s, at, 1);
                    v = normalized ? std::max(s / 127.0, -1.0) : s;
                    break;
                }
                default: break;
                }
                // One NaN or infinity in a float accessor fails the file, before it can spread
                // into positions and computed normals.
                if (!std::isfinite(v)) return Fail(what + " holds a value that is not a finite number");
                out[e * static_cast<size_t>(components) + static_cast<size_t>(c)] = v;
            }
        }
        return true;
    }

    // Appends the triangles of one mesh, with placement applied to the vertices. A mesh used by
    // several nodes is added once for each, as the output has no instances. Each primitive is
    // checked in full before any of its vertices are appended.
    bool AddMesh(int meshIndex, const Mat4& placement, MeshData& mesh) {
        const DataValue* m = Item("meshes", meshIndex);
        if (!m) return false;
        const DataValue* primitives = m->Find("primitives");
        if (!primitives || !primitives->IsArray())
            return Fail("mesh " + std::to_string(meshIndex) + " has no primitives");
        // Normals need the inverse transpose to stay perpendicular under uneven scale: with scale
        // (2, 1, 1), a normal along (1, 1, 0) turns to (0.5, 1, 0) before it is normalised.
        Mat4 normalMatrix = placement.Inverse().Transposed();
        for (size_t p = 0; p < primitives->AsArray().size(); ++p) {
            std::string what = "mesh " + std::to_string(meshIndex) + " primitive " + std::to_string(p);
            const DataValue& primitive = primitives->AsArray()[p];
            if (!primitive.IsObject()) return Fail(what + " is not an object");
            auto mode = Integer(primitive, "mode", kTriangles);
            if (!mode) return false;
            // Strips and fans (modes 5 and 6) are skipped here too, not just points and lines. A
            // skipped primitive does not fail the file unless nothing else is left to draw.
            if (*mode != kTriangles) {
                warnings_.push_back(what + " is not made of triangles (mode " + std::to_string(*mode) + "); skipped");
                continue;
            }
            const DataValue* attributes = primitive.Find("attributes");
            if (!attributes || !attributes->IsObject()) return Fail(what + " has no attributes");
            auto positionIndex = Integer(*attributes, "POSITION", std::nullopt);
            if (!positionIndex) return Fail(what + " has no POSITION");
            std::vector<double> positions, normals, uvs, indices;
            if (!ReadAccessor(static_cast<int>(*positionIndex), 3, {kFloat}, positions)) return false;
            size_t vertexCount = positions.size() / 3;
            if (attributes->Find("NORMAL")) {
                auto i = Integer(*attributes, "NORMAL", std::nullopt);
                if (!i || !ReadAccessor(static_cast<int>(*i), 3, {kFloat}, normals)) return false;
                if (normals.size() != positions.size())
                    return Fail(what + " has " + std::to_string(normals.size() / 3) + " normals for " +
                                std::to_string(vertexCount) + " positions");
            }
            if (attributes->Find("TEXCOORD_0")) {
                auto i = Integer(*attributes, "TEXCOORD_0", std::nullopt);
                if (!i || !ReadAccessor(static_cast<int>(*i), 2, {kFloat, kUnsignedByte, kUnsignedShort}, uvs))
                    return false;
                if (uvs.size() / 2 != vertexCount)
                    return Fail(what + " has " + std::to_string(uvs.size() / 2) + " texture coordinates for " +
                                std::to_string(vertexCount) + " positions");
            }
            if (primitive.Find("indices")) {
                auto i = Integer(primitive, "indices", std::nullopt);
                if (!i ||
                    !ReadAccessor(static_cast<int>(*i), 1, {kUnsignedByte, kUnsignedShort, kUnsignedInt}, indices))
                    return false;
            } else {
                // Without indices, each three vertices in a row form a triangle, so the numbers 0,
                // 1, 2 and so on are made up to share the code below.
                indices.resize(vertexCount);
                for (size_t v = 0; v < vertexCount; ++v) indices[v] = static_cast<double>(v);
            }
            if (indices.size() % 3 != 0)
                return Fail(what + " has " + std::to_string(indices.size()) +
                            " indices, not a whole number of triangles");
            // The indices come from unsigned types or from the count above, so the upper bound is
            // the only one to test.
            for (double index : indices)
                if (index >= static_cast<double>(vertexCount))
                    return Fail(what + " refers to vertex " + std::to_string(static_cast<int64_t>(index)) + " of " +
                                std::to_string(vertexCount));
            // A primitive without normals gets them computed for the whole mesh; keep arrays parallel.
            bool haveNormals = !normals.empty() &&
                               (mesh.positions.empty() || mesh.normals.size() == mesh.positions.size());
            // Once cleared, normals stay empty: a later primitive that has them finds the sizes
            // unequal and leaves its own out as well.
            if (!haveNormals) mesh.normals.clear();
            if (mesh.uvs.size() != mesh.positions.size()) mesh.uvs.resize(mesh.positions.size());

            // A primitive's indices count from its own first vertex. With 24 vertices already in
            // the mesh, its index 0 becomes 24.
            auto base = static_cast<uint32_t>(mesh.positions.size());
            for (size_t v = 0; v < vertexCount; ++v) {
                Vec3 p = placement.MultiplyPoint3x4({static_cast<float>(positions[v * 3]),
                                                     static_cast<float>(positions[v * 3 + 1]),
                                                     static_cast<float>(positions[v * 3 + 2])});
                // X is negated after placement, so node transforms work in the file's own axes and
                // the mirror is applied once, at the end.
                mesh.positions.push_back({-p.x, p.y, p.z});
                if (haveNormals) {
                    Vec3 n = normalMatrix
                                 .MultiplyVector({static_cast<float>(normals[v * 3]),
                                                  static_cast<float>(normals[v * 3 + 1]),
                                                  static_cast<float>(normals[v * 3 + 2])})
                                 .Normalized();
                    mesh.normals.push_back({-n.x, n.y, n.z});
                }
                mesh.uvs.push_back(
                    uvs.empty() ? Vec2{} : Vec2{static_cast<float>(uvs[v * 2]), static_cast<float>(uvs[v * 2 + 1])});
            }
            // Mirroring X turns every triangle inside out, and so does a mirrored node (negative
            // determinant); re-wind unless the two cancel.
            const float* a = placement.m;
            // The determinant of the upper 3x3 part, with m stored column by column: a[0], a[4]
            // and a[8] are the first row.
            float det = a[0] * (a[5] * a[10] - a[9] * a[6]) - a[4] * (a[1] * a[10] - a[9] * a[2]) +
                        a[8] * (a[1] * a[6] - a[5] * a[2]);
            for (size_t t = 0; t < indices.size(); t += 3) {
                uint32_t i0 = base + static_cast<uint32_t>(indices[t]);
                uint32_t i1 = base + static_cast<uint32_t>(indices[t + 1]);
                uint32_t i2 = base + static_cast<uint32_t>(indices[t + 2]);
                // A plain node has determinant 1, so (0, 1, 2) becomes (0, 2, 1). A node scaled by
                // (-1, 1, 1) has -1 and keeps its order.
                if (det >= 0) std::swap(i1, i2);
                mesh.indices.insert(mesh.indices.end(), {i0, i1, i2});
            }
            const DataValue* materialValue = primitive.Find("material");
            int material = materialValue && materialValue->IsNumber() ? static_cast<int>(materialValue->AsNumber())
                                                                      : -1;
            // Stays negative until a primitive names a material. After that, a primitive with
            // another one, or with none, triggers the warning, once per file.
            if (firstMaterial_ < 0) {
                firstMaterial_ = material;
            } else if (material != firstMaterial_ && !warnedMaterials_) {
                warnedMaterials_ = true;
                warnings_.push_back("primitives use several materials; all are drawn with the first");
            }
        }
        return true;
    }

    // Builds a node's transform relative to its parent. A complete "matrix" wins; otherwise
    // translation, rotation and scale are combined.
    static Mat4 NodeMatrix(const DataValue& node) {
        auto floats = [&](std::string_view key, size_t n, float* out) {
            const DataValue* v = node.Find(key);
            if (!v || !v->IsArray() || v->AsArray().size() != n) return false;
            for (size_t i = 0; i < n; ++i) {
                if (!v->AsArray()[i].IsNumber()) return false;
                out[i] = static_cast<float>(v->AsArray()[i].AsNumber());
            }
            return true;
        };
        Mat4 matrix;
        // glTF lists the 16 numbers column by column, the same layout the determinant in AddMesh
        // reads from m, so they are copied in order.
        if (floats("matrix", 16, matrix.m)) return matrix;
        // The defaults of an absent member: no move, no turn (x, y, z, w = 0, 0, 0, 1) and scale
        // 1.
        float t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        floats("translation", 3, t);
        floats("rotation", 4, r);
        floats("scale", 3, s);
        return Mat4::TRS({t[0], t[1], t[2]}, Quat{r[0], r[1], r[2], r[3]}.Normalized(), {s[0], s[1], s[2]});
    }

    // Walks the tree depth first, adding a node's mesh before its children. Roots start at depth
    // 0, so a node at depth 64 is still read and one at 65 is an error.
    bool PlaceNode(int index, const Mat4& parent, int depth, MeshData& mesh) {
        if (depth > kMaxNodeDepth)
            return Fail("the node hierarchy is deeper than " + std::to_string(kMaxNodeDepth) + " (a cycle?)");
        const DataValue* node = Item("nodes", index);
        if (!node) return false;
        // The parent stands on the left, so a point goes through the node's own transform first
        // and then through those above it.
        Mat4 placement = parent * NodeMatrix(*node);
        if (node->Find("mesh")) {
            auto meshIndex = Integer(*node, "mesh", std::nullopt);
            if (!meshIndex || !AddMesh(static_cast<int>(*meshIndex), placement, mesh)) return false;
        }
        if (const DataValue* children = node->Find("children"); children && children->IsArray())
            for (const DataValue& child : children->AsArray()) {
                if (!child.IsNumber())
                    return Fail("node " + std::to_string(index) + " has a child that is not an index");
                if (!PlaceNode(static_cast<int>(child.AsNumber()), placement, depth + 1, mesh)) return false;
            }
        return true;
    }

    // Places the scene that the file names, or scene 0 when it names none. Nodes that this scene
    // does not reach are left out.
    bool PlaceScene(MeshData& mesh) {
        const DataValue* scenes = Section("scenes");
        const DataValue* nodes = Section("nodes");
        if (!scenes || scenes->AsArray().empty() || !nodes) {
            // No scene graph: the meshes as they are.
            for (size_t m = 0; m < Section("meshes")->AsArray().size(); ++m)
                if (!AddMesh(static_cast<int>(m), Mat4::Identity(), mesh)) return false;
            return true;
        }
        auto sceneIndex = Integer(root_, "scene", 0);
        if (!sceneIndex) return false;
        const DataValue* scene = Item("scenes", static_cast<int>(*sceneIndex));
        if (!scene) return false;
        const DataValue* roots = scene->Find("nodes");
        // A scene without nodes is no error here; the mesh stays empty and Read reports that there
        // is nothing to draw.
        if (!roots || !roots->IsArray()) return true;
        for (const DataValue& root : roots->AsArray()) {
            if (!root.IsNumber())
                return Fail("scene " + std::to_string(*sceneIndex) + " lists a node that is not an index");
            if (!PlaceNode(static_cast<int>(root.AsNumber()), Mat4::Identity(), 0, mesh)) return false;
        }
        return true;
    }

    // Fills in the base colour and texture path if it can. Nothing here fails the read: a missing
    // or odd value leaves the result's default, in some cases with a warning.
    void ReadMaterial(GltfReadResult& result) {
        if (firstMaterial_ < 0) return;
        const DataValue* materials = Section("materials");
        if (!materials || static_cast<size_t>(firstMaterial_) >= materials->AsArray().size()) {
            warnings_.push_back("material " + std::to_string(firstMaterial_) + " does not exist; drawn white");
            return;
        }
        const DataValue& material = materials->AsArray()[static_cast<size_t>(firstMaterial_)];
        const DataValue* pbr = material.Find("pbrMetallicRoughness");
        if (!pbr) return;
        if (const DataValue* factor = pbr->Find("baseColorFactor");
            factor && factor->IsArray() && factor->AsArray().size() == 4) {
            float c[4];
            bool numbers = true;
            for (size_t i = 0; i < 4; ++i) {
                numbers = numbers && factor->AsArray()[i].IsNumber();
                // After the first entry that is not a number, the flag stays false and the whole
                // colour is dropped, so no mix of file values and defaults is returned.
                c[i] = numbers ? static_cast<float>(factor->AsArray()[i].AsNumber()) : 1.0f;
            }
            if (numbers) result.baseColor = {c[0], c[1], c[2], c[3]};
        }
        const DataValue* textureInfo = pbr->Find("baseColorTexture");
        const DataValue* textureIndex = textureInfo ? textureInfo->Find("index") : nullptr;
        if (!textureIndex || !textureIndex->IsNumber()) return;
        const DataValue* textures = Section("textures");
        // Raised to 0 before the cast, since converting a negative double to size_t is undefined.
        auto at = static_cast<size_t>(std::max(0.0, textureIndex->AsNumber()));
        const DataValue* texture = textures && at < textures->AsArray().size() ? &textures->AsArray()[at] : nullptr;
        const DataValue* source = texture ? texture->Find("source") : nullptr;
        const DataValue* images = Section("images");
        // SIZE_MAX marks a missing source; it fails the bounds test below, so image and uri come
        // out null.
        size_t imageAt = source && source->IsNumber() ? static_cast<size_t>(std::max(0.0, source->AsNumber()))
                                                      : SIZE_MAX;
        const DataValue* image = images && imageAt < images->AsArray().size() ? &images->AsArray()[imageAt] : nullptr;
        const DataValue* uri = image ? image->Find("uri") : nullptr;
        // Images inside a data URI or a buffer view (which have no uri) end here, and the base
        // colour read above still applies.
        if (!uri || !uri->IsString() || uri->AsString().starts_with("data:")) {
            warnings_.push_back("the base-colour image is not a file next to the model; drawn without it");
            return;
        }
        result.baseColorTexture = DecodeUri(uri->AsString());
    }

    std::string describe_;
    // A reference to the caller's function, which therefore has to outlive the Reader; ReadGltf
    // keeps to this by finishing within one statement.
    const std::function<std::optional<std::string>(std::string_view)>& readFile_;
    DataValue root_;
    std::optional<std::string> glbBinary_;
    std::map<int, std::string> buffers_;
    std::vector<std::string> warnings_;
    std::string error_;
    // The material index for the whole mesh, noted by AddMesh and used by ReadMaterial; -1 while
    // no primitive has named one.
    int firstMaterial_ = -1;
    bool warnedMaterials_ = false;
};

} // namespace

// Texture and buffer paths are relative to the model here, as the function knows no folder;
// LoadGltf adds it.
GltfReadResult ReadGltf(std::string_view bytes, std::string_view describe,
                        const std::function<std::optional<std::string>(std::string_view relativePath)>& readFile) {
    return Reader(describe, readFile).Run(bytes);
}

// Keeps the folder with its final slash, so "models/chair.gltf" and "chair.bin" join to
// "models/chair.bin". A path without a slash leaves the folder empty, and names are used as they
// are.
GltfReadResult LoadGltf(const AssetSource& assets, std::string_view path) {
    std::string folder;
    if (size_t slash = path.rfind('/'); slash != std::string_view::npos)
        folder = std::string(path.substr(0, slash + 1));
    std::string why;
    auto bytes = assets.Read(path, AssetSource::kMaxFileBytes, why);
    if (!bytes) {
        GltfReadResult failed;
        failed.error = assets.Describe(path) + ": cannot read the file: " + why;
        return failed;
    }
    GltfReadResult result = ReadGltf(*bytes, assets.Describe(path), [&](std::string_view relative) {
        return assets.ReadText(folder + std::string(relative));
    });
    // An empty path means no texture and must stay empty, or the bare folder would look like a
    // texture file.
    if (!result.baseColorTexture.empty()) result.baseColorTexture = folder + result.baseColorTexture;
    return result;
}

} // namespace engine
