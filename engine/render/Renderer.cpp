/*
 * Draws a world's cameras into a window with OpenGL. Render calls DrawFrame, which gathers the
 * enabled components into draw items once, may fill a shadow map, and then for each camera clears,
 * picks lights, lays opaque depth, shades, outlines, and blends transparent surfaces and effects.
 * GL objects, caches and frame scratch live in Impl. Later steps read what earlier ones left
 * there, such as the sorted items from BeginFrame and the light table from SetLights, so the order
 * of calls matters. Overlay passes, captures and the buffer swap follow the scene.
 */
#include "engine/render/Renderer.h"

#include "engine/core/AssetSource.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfReader.h"
#include "engine/render/Light.h"
#include "engine/render/LightSelection.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// One instance is laid out as floats 0 to 15 for the model matrix, 16 to 24 for the normal matrix
// and 25 to 28 for light indices. AddItem writes this layout and Upload describes it to GL, so a
// change here must reach both.
constexpr int kInstanceFloats = 29; // model matrix (16), normal matrix (9), the object's lights (4)
constexpr int kInstanceLights = 25; // where the light indices start
constexpr int kVertexFloats = 8;    // position, normal, texture coordinate
// Must equal what PushEffectVertex appends (3 + 2 + 4) and the attribute offsets set in Build;
// DrawEffects divides by it to count vertices.
constexpr int kEffectFloats = 9;    // position, texture coordinate, colour
constexpr std::string_view kBuiltinPrefix = "builtin:";

// A mesh's GL objects plus the bounds that culling and light selection need. A name that failed to
// load keeps an entry with valid false, so failures are cached too. Nothing here frees the GL
// names; Impl::Release does.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Vec3 center;
    Vec3 halfSize; // of the local box
    // Largest distance from center to a vertex, in mesh units; AddItem scales it into the world.
    float radius = 0;
    // What a glTF file brought along: BindMaterial multiplies the colour into the material's and
    // uses the texture when the material names none.
    Color baseColor{1, 1, 1, 1};
    std::string baseTexture;
    bool valid = false;
};

// One mesh renderer as this frame sees it.
struct DrawItem {
    // Points into Impl::meshes, whose entries sit behind unique_ptr, so the address survives the
    // map growing.
    const GpuMesh* mesh = nullptr;
    // Index into Impl::materials, good for this frame alone because BeginFrame empties that list.
    int material = 0;
    // The model matrix has a negative determinant, which reverses the triangles' winding on
    // screen; draws that cull faces switch the front face to match.
    bool mirrored = false;
    bool castShadows = true;
    bool transparent = false;
    int layer = 0;
    Mat4 model;
    Vec3 worldCenter;
    float worldRadius = 0;
    Vec3 boundsMin, boundsMax; // world-space box
    // Copied as it stands into the instance buffer. The matrices are set once a frame, while
    // AssignLights rewrites the last four floats for each camera that shades the item.
    float instance[kInstanceFloats];
};

// Points with Dot(n, p) + d >= 0 lie on the inner side. FrustumOf gives n unit length, so the sum
// is a distance in world units and can be compared with a radius.
struct Plane {
    Vec3 n;
    float d = 0;
};

struct Frustum {
    std::array<Plane, 6> planes;
    // A sphere is rejected when it lies wholly beyond some plane. With radius 1, a centre 0.5
    // outside gives -0.5, which is not below -1, so it still counts as seen. A sphere near a
    // corner can pass without touching the view, which costs a draw but loses nothing visible.
    bool Sees(Vec3 c, float r) const {
        for (const Plane& p : planes)
            if (Dot(p.n, c) + p.d < -r) return false;
        return true;
    }
};

// Clip space keeps x, y and z between -w and w. Written with matrix rows, x + w >= 0 becomes
// Dot(r3 + r0, p) >= 0, so row 3 plus or minus another row is a plane facing inwards: left, right,
// bottom, top, near, far. For the identity matrix the first plane is (1, 0, 0, 1), that is x >=
// -1.
Frustum FrustumOf(const Mat4& viewProjection) {
    Frustum f;
    auto row = [&](int i) {
        return Vec4{viewProjection.At(i, 0), viewProjection.At(i, 1), viewProjection.At(i, 2), viewProjection.At(i, 3)};
    };
    Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const Vec4 raw[6] = {
        {r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w}, {r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w},
        {r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w}, {r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w},
        {r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w}, {r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w}};
    for (int i = 0; i < 6; ++i) {
        Vec3 n{raw[i].x, raw[i].y, raw[i].z};
        float len = n.Length();
        // A plane with no direction would divide by zero; a length of 1 keeps its numbers finite.
        if (len < 1e-12f) len = 1;
        f.planes[static_cast<size_t>(i)] = {n / len, raw[i].w / len};
    }
    return f;
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The hash merely narrows the search, since InternMaterial confirms a candidate with ==. Materials
// that differ in nothing but emission.a therefore share a hash and are still told apart.
size_t HashMaterial(const Material& m) {
    size_t h = std::hash<std::string>{}(m.texture);
    auto mix = [&h](float v) {
        uint32_t bits;
        // Takes the bit pattern instead of converting, or 0.25 and 0.5 would both become 0.
        std::memcpy(&bits, &v, 4);
        h ^= bits + 0x9e3779b9u + (h << 6) + (h >> 2);
    };
    for (float v : {m.color.r, m.color.g, m.color.b, m.color.a, m.emission.r, m.emission.g, m.emission.b,
                    m.textureScale.x, m.textureScale.y})
        mix(v);
    return h ^ (m.transparent ? 0x51u : 0u) ^ (m.unlit ? 0xa3u : 0u);
}

} // namespace

// The GL side of one renderer: programs, buffers, caches and the scratch lists of the current
// frame. Renderer must call Release itself while the window's function table, held here by
// reference, still exists.
struct Renderer::Impl {
    const GlFunctions& gl;
    ShaderProgram effect, outline, depth;
    // BuildVariant fills this by position, so a new field needs its uniform name at the same place
    // in that list.
    struct LitUniforms {
        GLint viewProjection, uvScale, color, emission, unlit, texture, ambient, cameraPos, fog, fogColor,
            directionalCount, lightPosition, lightDirection, lightColor, lightCone, shadowLight, shadowStrength,
            shadowMatrix, shadowMap;
    };
    // The lit program in one build per number of local-light slots and shadow lookup or not.
    struct LitVariant {
        ShaderProgram program;
        LitUniforms u{};
        // GL keeps uniform values with the program, so one upload per camera is enough. DrawCamera
        // clears the flag in each variant and UseVariant sets it.
        bool cameraSet = false; // this camera's uniforms are in
        bool failed = false;    // did not build; the fullest variant stands in
    };
    static constexpr int kLitVariants = (LightSelection::kMaxPerObject + 1) * 2;
    // The last index has every light slot and the shadow lookup. A group that needs less can use
    // it because its unused slots hold -1.
    static constexpr int kFullestVariant = kLitVariants - 1;
    std::string litHeader;
    std::string variantError; // a lazily built variant that failed, for the renderer to log
    std::array<LitVariant, kLitVariants> litVariants;
    // The variant whose program UseVariant takes to be bound. Code that binds another program must
    // set this to null before the next UseVariant, or that call would skip the bind and uniforms
    // would go to the wrong program.
    LitVariant* current = nullptr;
    LitUniforms u{}; // the current variant's

    // This camera's lit uniforms, set into each variant the first time it is used.
    struct CameraUniforms {
        // DrawCamera fills this before the first UseVariant of the camera; a later change would
        // miss the variants already set.
        Mat4 viewProjection;
        Vec3 eye;
        RenderSettings settings;
        int lightCount = 0;
        // Packed for uniform arrays. Position carries the light's kind in w, direction its range
        // in w, and colour leaves w unused; cone holds two cosines a light, the outer rim first.
        float position[kMaxLights * 4] = {}, direction[kMaxLights * 4] = {}, color[kMaxLights * 4] = {},
                                    cone[kMaxLights * 2] = {};
        // The shadow caster's place in this table, or -1 when it was culled, cut or absent. The
        // strength and matrix below mean something just when this is not -1.
        int shadowIndex = -1;
        float shadowStrength = 0;
        Mat4 shadowMatrix;
    } cam;
    // GL uses -1 for a uniform that a program lacks, and ignores values set there.
    GLint effectViewProjection = -1, effectRound = -1, effectCameraPos = -1, effectFog = -1, effectFogColor = -1;
    GLint outlineViewProjection = -1, outlineCenter = -1, outlineWidth = -1, outlineColor = -1;
    GLint depthViewProjection = -1;

    // One buffer shared by all meshes and refilled for each instanced draw. Upload records it in
    // each mesh's vertex array, so Build must create it before the first mesh is loaded.
    GLuint instanceVbo = 0;
    GLuint effectVao = 0, effectVbo = 0;
    // A single white pixel, bound when a surface has no texture or its file could not be read, so
    // lit draws have a texture on unit 0 either way.
    GLuint whiteTexture = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    // False when the driver refuses a framebuffer with depth alone; ShadowPass then returns
    // without drawing.
    bool shadowReady = false;
    // Where the 3D scene is drawn when it is drawn below the window's size, then scaled up.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneFboWidth = 0, sceneFboHeight = 0;
    // Set at the first refusal and kept, so the driver is not asked again each frame.
    bool sceneFboBroken = false;
    GLuint sceneTarget = 0; // the framebuffer this frame's scene goes to (0: the window)
    // Copied from the quality settings each frame. It is the length of a span over an array of
    // kMaxPerObject entries in AssignLights, so it must not exceed that.
    int lightsPerObject = LightSelection::kMaxPerObject;

    // Keyed by the mesh name a renderer gives, failed names included, and kept until Release.
    std::unordered_map<std::string, std::unique_ptr<GpuMesh>> meshes;
    std::unordered_map<std::string, GLuint> textures; // 0: could not be read, drawn white

    // Scratch kept between frames so a steady scene allocates nothing.
    std::vector<DrawItem> items;
    std::vector<uint32_t> opaqueOrder, transparentOrder;
    std::vector<Material> materials;
    // Material hash to index in materials; a multimap, since unlike materials can hash alike.
    std::unordered_multimap<size_t, int> materialIndex;
    // Keyed by address and valid for one frame: a transform that moves, or a new one at an old
    // address, must not find last frame's matrix.
    std::unordered_map<const Transform*, Mat4> worldMatrices;
    // Leads from a renderer to its item, which DrawOutlines needs; a renderer that is disabled or
    // has no usable mesh is not in it.
    std::unordered_map<const MeshRenderer*, uint32_t> itemOf;
    std::vector<Light*> lights;
    std::vector<std::pair<float, Light*>> chosenLights;
    std::vector<LightReach> localLights; // the camera's point and spot lights, in table order
    // Directional lights fill the front of the table, so local light k sits at directionalCount +
    // k.
    int directionalCount = 0;
    std::vector<std::pair<float, uint32_t>> runItems; // visible opaque items: gap to the eye, item
    std::vector<std::pair<float, uint32_t>> runOrder; // per run: nearest gap, first in runItems
    // runEnds[r] is one past run r's last entry in runItems. Runs with 3 and 2 visible items start
    // at 0 and 3 and end at 3 and 5. runSequence holds run numbers in drawing order.
    std::vector<size_t> runEnds, runSequence;
    // Used by the shadow pass and then by each camera's depth pass, so its contents last for one
    // pass.
    std::vector<uint32_t> depthItems;
    std::vector<LineRenderer*> lines;
    std::vector<ParticleBurst*> particles;
    std::vector<Outline*> outlines;
    std::vector<float> instanceData;
    std::vector<float> effectData;

    explicit Impl(const GlFunctions& functions) : gl(functions) {}

    // Skips names that are still 0, so it can follow a Build that stopped early. A failed Build
    // makes it run twice, from the constructor and from the destructor; the buffers and textures
    // are still 0 then, because Build creates them after its last shader.
    void Release() {
        for (auto& [name, mesh] : meshes) {
            if (mesh->vao) gl.DeleteVertexArrays(1, &mesh->vao);
            if (mesh->vbo) gl.DeleteBuffers(1, &mesh->vbo);
            if (mesh->ibo) gl.DeleteBuffers(1, &mesh->ibo);
        }
        meshes.clear();
        for (auto& [name, id] : textures)
            if (id) gl.DeleteTextures(1, &id);
        textures.clear();
        if (whiteTexture) gl.DeleteTextures(1, &whiteTexture);
        if (shadowTexture) gl.DeleteTextures(1, &shadowTexture);
        if (shadowFbo) gl.DeleteFramebuffers(1, &shadowFbo);
        ReleaseSceneTarget();
        if (instanceVbo) gl.DeleteBuffers(1, &instanceVbo);
        if (effectVbo) gl.DeleteBuffers(1, &effectVbo);
        if (effectVao) gl.DeleteVertexArrays(1, &effectVao);
        for (LitVariant& v : litVariants) v.program.Release(gl);
        effect.Release(gl);
        outline.Release(gl);
        depth.Release(gl);
    }

    // One lit variant, built the first time a group needs it: each costs a software driver a
    // link and about 2 MB, and a scene seldom needs all ten at once.
    bool BuildVariant(int index, std::string& error) {
        LitVariant& v = litVariants[static_cast<size_t>(index)];
        if (v.program.id()) return true;
        // Returns without touching error, which is how UseVariant tells an old failure from a new
        // one worth logging.
        if (v.failed) return false;
        const int lights = index / 2;
        const bool shadowed = index % 2 != 0;
        // Index 7 gives LOCAL_LIGHTS 3 and SHADOWED 1, undoing VariantIndex.
        std::string defines = litHeader + "#define LOCAL_LIGHTS " + std::to_string(lights) + "\n#define SHADOWED " +
                              std::to_string(shadowed ? 1 : 0) + "\n";
        if (!v.program.Build(gl, "lit shader", defines, std::string(shaders::kInstancedInputs) + shaders::kLitVertex,
                             shaders::kLitFragment, error)) {
            v.failed = true;
            return false;
        }
        GLuint p = v.program.id();
        auto U = [&](const char* name) { return gl.GetUniformLocation(p, name); };
        // The names must follow the order of LitUniforms. One that the linked program does not use
        // comes back as -1.
        v.u = {U("uViewProjection"),   U("uUvScale"),        U("uColor"),          U("uEmission"),   U("uUnlit"),
               U("uTexture"),          U("uAmbient"),        U("uCameraPos"),      U("uFog"),        U("uFogColor"),
               U("uDirectionalCount"), U("uLightPosition"),  U("uLightDirection"), U("uLightColor"), U("uLightCone"),
               U("uShadowLight"),      U("uShadowStrength"), U("uShadowMatrix"),   U("uShadowMap")};
        // Uniform1i writes to the bound program, so this one is bound for the two sampler
        // settings.
        gl.UseProgram(p);
        // Two sampler kinds may not share a texture unit, even when one goes unread.
        gl.Uniform1i(v.u.texture, 0);
        gl.Uniform1i(v.u.shadowMap, 1);
        // A variant can be built in the middle of a pass; binding the previous program again keeps
        // current truthful for the caller.
        if (current) gl.UseProgram(current->program.id());
        return true;
    }

    // Compiles the programs, then makes the shared buffers, the white texture and the shadow map.
    // When it returns false the reason is in error and none of those buffers or textures exist
    // yet.
    bool Build(const std::string& header, std::string& error) {
        std::string inputs = shaders::kInstancedInputs;
        litHeader = header;
        // The fullest variant is built now: it proves the lit shader compiles here, and serves any
        // group whose own variant would not build.
        if (!BuildVariant(kFullestVariant, error)) return false;
        if (!effect.Build(gl, "effect shader", header, shaders::kEffectVertex, shaders::kEffectFragment, error))
            return false;
        if (!outline.Build(gl, "outline shader", header, inputs + shaders::kOutlineVertex, shaders::kSolidFragment,
                           error))
            return false;
        if (!depth.Build(gl, "shadow depth shader", header, inputs + shaders::kDepthVertex, shaders::kDepthFragment,
                         error))
            return false;

        effectViewProjection = effect.Uniform(gl, "uViewProjection");
        effectRound = effect.Uniform(gl, "uRound");
        effectCameraPos = effect.Uniform(gl, "uCameraPos");
        effectFog = effect.Uniform(gl, "uFog");
        effectFogColor = effect.Uniform(gl, "uFogColor");
        outlineViewProjection = outline.Uniform(gl, "uViewProjection");
        outlineCenter = outline.Uniform(gl, "uCenter");
        outlineWidth = outline.Uniform(gl, "uWidth");
        outlineColor = outline.Uniform(gl, "uColor");
        depthViewProjection = depth.Uniform(gl, "uViewProjection");

        gl.GenBuffers(1, &instanceVbo);
        gl.GenVertexArrays(1, &effectVao);
        gl.GenBuffers(1, &effectVbo);
        // A vertex array remembers the buffer that is bound when each pointer is set, so effectVbo
        // has to be bound before the VertexAttribPointer calls.
        gl.BindVertexArray(effectVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, effectVbo);
        const auto stride = static_cast<GLsizei>(kEffectFloats * sizeof(float));
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        // Location 1, the normal in mesh vertices, stays unused here, which leaves texture
        // coordinates at location 2 in both layouts.
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        gl.EnableVertexAttribArray(3);
        gl.VertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(5 * sizeof(float)));
        gl.BindVertexArray(0);

        const uint8_t white[4] = {255, 255, 255, 255};
        gl.GenTextures(1, &whiteTexture);
        gl.BindTexture(GL_TEXTURE_2D, whiteTexture);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        // GL's default minifying filter expects mipmaps; without this setting the one-level
        // texture would be incomplete.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        // The shadow map exists from the start so its sampler always has a depth texture behind it.
        gl.GenTextures(1, &shadowTexture);
        gl.BindTexture(GL_TEXTURE_2D, shadowTexture);
        // Reserves storage without contents; ShadowPass clears and fills it.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                      GL_UNSIGNED_INT, nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Keeps a lookup just past one edge from reading the opposite side of the map.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A lookup now returns the result of comparing a reference depth with the stored one: 1
        // where the reference is nearer or equal, 0 where something lies in front. With the linear
        // filter above, neighbouring results can blend into a softer edge.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl.GenFramebuffers(1, &shadowFbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        const GLenum none = GL_NONE;
        // With no colour attachment, the draw and read buffers must be set to none, or desktop GL
        // may report the framebuffer as incomplete.
        gl.DrawBuffers(1, &none);
        gl.ReadBuffer(GL_NONE);
        shadowReady = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        return true;
    }

    // Resets names and sizes to 0, so it can run on a target that was never made or is half made,
    // and SceneTarget builds afresh afterwards.
    void ReleaseSceneTarget() {
        if (sceneFbo) gl.DeleteFramebuffers(1, &sceneFbo);
        if (sceneColor) gl.DeleteTextures(1, &sceneColor);
        if (sceneDepth) gl.DeleteRenderbuffers(1, &sceneDepth);
        sceneFbo = sceneColor = sceneDepth = 0;
        sceneFboWidth = sceneFboHeight = 0;
    }

    // The reduced-size target, made or resized on demand; 0 when the driver refuses one (then
    // the scene is drawn at full size, said once by the caller).
    GLuint SceneTarget(int width, int height) {
        if (sceneFboBroken) return 0;
        // The objects are kept while the size holds; a resized window or another render scale
        // remakes all three.
        if (sceneFbo && sceneFboWidth == width && sceneFboHeight == height) return sceneFbo;
        ReleaseSceneTarget();
        gl.GenTextures(1, &sceneColor);
        gl.BindTexture(GL_TEXTURE_2D, sceneColor);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has one level, so the minifying filter must not ask for mipmaps.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        gl.GenRenderbuffers(1, &sceneDepth);
        gl.BindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        // Stencil comes with the depth because DrawOutlines marks silhouettes in it.
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.GenFramebuffers(1, &sceneFbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor, 0);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            // Frees the partly made objects before giving up; DrawFrame reads the 0 as an order to
            // draw straight to the window.
            ReleaseSceneTarget();
            sceneFboBroken = true;
            return 0;
        }
        sceneFboWidth = width;
        sceneFboHeight = height;
        return sceneFbo;
    }

    // ---- meshes and textures ----

    void Upload(GpuMesh& gpu, const MeshData& data) {
        // Interleaves position, normal and texture coordinate, so vertex i starts at float i * 8
        // and attributes 0, 1 and 2 start at floats 0, 3 and 6 within it.
        std::vector<float> vertices(data.positions.size() * kVertexFloats);
        Vec3 lo = data.BoundsMin(), hi = data.BoundsMax();
        // The middle of the box serves as centre for the box and the sphere alike, which lets
        // AddItem transform one point for both. For the 1 m cube the half size is 0.5 and the
        // radius below comes to about 0.866, the distance to a corner.
        gpu.center = (lo + hi) * 0.5f;
        gpu.halfSize = (hi - lo) * 0.5f;
        gpu.radius = 0;
        for (size_t i = 0; i < data.positions.size(); ++i) {
            Vec3 p = data.positions[i];
            // Meshes may have fewer normals or texture coordinates than positions; the rest get an
            // upward normal and (0, 0) instead of reads past the end.
            Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3::Up();
            Vec2 t = i < data.uvs.size() ? data.uvs[i] : Vec2{};
            float* v = &vertices[i * kVertexFloats];
            v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = n.x, v[4] = n.y, v[5] = n.z, v[6] = t.x, v[7] = t.y;
            gpu.radius = std::max(gpu.radius, Distance(p, gpu.center));
        }
        gl.GenVertexArrays(1, &gpu.vao);
        gl.GenBuffers(1, &gpu.vbo);
        gl.GenBuffers(1, &gpu.ibo);
        // The attribute pointers and the index buffer binding that follow are recorded in this
        // vertex array, so it must stay bound until the buffers are filled.
        gl.BindVertexArray(gpu.vao);
        gl.BindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                      GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(kVertexFloats * sizeof(float));
        gl.EnableVertexAttribArray(0);
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        gl.EnableVertexAttribArray(1);
        gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
        // Every mesh reads its per-instance matrices from the one shared instance buffer.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        const auto instanceStride = static_cast<GLsizei>(kInstanceFloats * sizeof(float));
        // An attribute location holds at most four floats, so the model matrix takes locations 4
        // to 7, a column each. Column 2 is at location 6 and starts at float 8, byte 32.
        for (int c = 0; c < 4; ++c) {
            GLuint location = static_cast<GLuint>(4 + c);
            gl.EnableVertexAttribArray(location);
            gl.VertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, instanceStride,
                                   reinterpret_cast<const void*>(c * 4 * sizeof(float)));
            // A divisor of 1 moves to the next matrix once per instance instead of once per
            // vertex.
            gl.VertexAttribDivisor(location, 1);
        }
        // The normal matrix takes locations 8 to 10 with three floats a column; column 1 starts at
        // float 19, byte 76.
        for (int c = 0; c < 3; ++c) {
            GLuint location = static_cast<GLuint>(8 + c);
            gl.EnableVertexAttribArray(location);
            gl.VertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, instanceStride,
                                   reinterpret_cast<const void*>((16 + c * 3) * sizeof(float)));
            gl.VertexAttribDivisor(location, 1);
        }
        gl.EnableVertexAttribArray(11);
        // The light indices travel as floats like the rest of the instance, with -1 for an empty
        // slot.
        gl.VertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, instanceStride,
                               reinterpret_cast<const void*>(kInstanceLights * sizeof(float)));
        gl.VertexAttribDivisor(11, 1);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                      data.indices.data(), GL_STATIC_DRAW);
        // The index buffer binding belongs to the bound vertex array. Unbinding it here stops a
        // later index buffer from replacing this mesh's.
        gl.BindVertexArray(0);
        gpu.indexCount = static_cast<GLsizei>(data.indices.size());
        gpu.valid = gpu.indexCount > 0;
    }

    // The mesh for a renderer's mesh name, read once; problems are logged once and draw nothing.
    const GpuMesh* Mesh(World& world, const std::string& name, const GameObject& owner) {
        // The messages below name the first object that asked. Other renderers with the same bad
        // name end here, with null and no message.
        if (auto it = meshes.find(name); it != meshes.end()) return it->second->valid ? it->second.get() : nullptr;
        auto gpu = std::make_unique<GpuMesh>();
        std::optional<MeshData> data;
        if (name.empty()) {
            world.log().Warning("MeshRenderer on '" + owner.name() + "' has no mesh; it draws nothing");
        } else if (std::string_view(name).starts_with(kBuiltinPrefix)) {
            data = MakeBuiltinMesh(std::string_view(name).substr(kBuiltinPrefix.size()));
            if (!data)
                world.log().Warning("MeshRenderer on '" + owner.name() + "': unknown built-in mesh '" + name +
                                    "' (cube, plane, quad, sphere, capsule, cylinder)");
        } else if (name.ends_with(".gltf") || name.ends_with(".glb")) {
            GltfReadResult read = LoadGltf(world.assets(), name);
            for (const std::string& w : read.warnings) world.log().Warning(world.assets().Describe(name) + ": " + w);
            if (read.ok()) {
                data = std::move(read.mesh);
                gpu->baseColor = read.baseColor;
                gpu->baseTexture = read.baseColorTexture;
            } else {
                world.log().Error("MeshRenderer on '" + owner.name() + "': " + read.error);
            }
        } else {
            world.log().Warning("MeshRenderer on '" + owner.name() + "': mesh '" + name +
                                "' is neither a built-in shape (builtin:cube, ...) nor a .gltf or .glb file");
        }
        // Missing or empty data skips the upload and leaves valid false, which is the cached form
        // of a failure.
        if (data && !data->empty()) Upload(*gpu, *data);
        // Taken before gpu is moved into the map; the mesh itself stays where it is.
        const GpuMesh* result = gpu->valid ? gpu.get() : nullptr;
        meshes.emplace(name, std::move(gpu));
        return result;
    }

    // Returns a usable texture whatever happens, with the white one for an empty path or a failed
    // file. A new texture is bound to the active unit while it is filled, so callers must have
    // chosen unit 0 first.
    GLuint Texture(World& world, const std::string& path) {
        if (path.empty()) return whiteTexture;
        if (auto it = textures.find(path); it != textures.end()) return it->second ? it->second : whiteTexture;
        GLuint id = 0;
        std::string error;
        auto bytes = world.assets().Read(path, Image::kMaxFileBytes, error);
        std::optional<Image> image = bytes ? Image::Decode(*bytes, error) : std::nullopt;
        // Tells a file that could not be read from one that was read but could not be decoded,
        // whose reason is left as Decode gave it.
        if (!bytes) error = "cannot read the file: " + error;
        if (image) {
            gl.GenTextures(1, &id);
            gl.BindTexture(GL_TEXTURE_2D, id);
            // Says that pixel rows follow each other without padding.
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // The mipmaps are made here rather than by glGenerateMipmap: a software driver
            // (llvmpipe) builds and compiles blit shaders for that, tens of milliseconds at start.
            int level = 0;
            // The loop has to reach 1x1: the minifying filter chosen below needs the whole chain,
            // and the texture would be incomplete without it. A 4x4 image fills levels 0, 1 and 2.
            for (Image mip = std::move(*image);; mip = mip.HalfSize(), ++level) {
                gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, mip.width, mip.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              mip.pixels.data());
                if (mip.width == 1 && mip.height == 1) break;
            }
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        } else {
            world.log().Warning("texture " + world.assets().Describe(path) + ": " + error + "; drawn without it");
        }
        // Stores 0 for a failure too, so the file is tried and its warning logged once.
        textures.emplace(path, id);
        return id ? id : whiteTexture;
    }

    // ---- this frame's world ----

    const Mat4& WorldMatrix(const Transform& t) {
        // Objects under a common parent reuse its matrix, so each transform is worked out once a
        // frame however many children it has.
        if (auto it = worldMatrices.find(&t); it != worldMatrices.end()) return it->second;
        Mat4 local = Mat4::TRS(t.localPosition(), t.localRotation(), t.localScale());
        // The local matrix applies first and the parent's after it. Under a parent at x = 10 with
        // scale 2, a child at local x = 3 lands at 10 + 2 * 3 = 16.
        Mat4 world = t.parent() ? WorldMatrix(*t.parent()) * local : local;
        // References to the values of an unordered_map survive later insertions, so the caller may
        // keep this one through the frame.
        return worldMatrices.emplace(&t, world).first->second;
    }

    // Gives equal materials one small number per frame, so that sorting and batching compare
    // integers instead of whole materials. The first renderer to use a material sets its place in
    // the drawing sort.
    int InternMaterial(const Material& m) {
        size_t h = HashMaterial(m);
        auto [first, last] = materialIndex.equal_range(h);
        for (auto it = first; it != last; ++it)
            if (materials[static_cast<size_t>(it->second)] == m) return it->second;
        materials.push_back(m);
        int index = static_cast<int>(materials.size()) - 1;
        materialIndex.emplace(h, index);
        return index;
    }

    // Turns one enabled renderer into a draw item with everything that does not depend on a
    // camera. Without a usable mesh it adds neither an item nor an itemOf entry.
    void AddItem(World& world, MeshRenderer& renderer) {
        const GpuMesh* mesh = Mesh(world, renderer.mesh, renderer.gameObject());
        if (!mesh) return;
        DrawItem item;
        item.mesh = mesh;
        item.material = InternMaterial(renderer.material);
        item.transparent = renderer.material.transparent;
        // Transparent surfaces cast no shadow whatever the component says.
        item.castShadows = renderer.castShadows && !renderer.material.transparent;
        item.layer = renderer.gameObject().layer();
        item.model = WorldMatrix(renderer.transform());
        const float* m = item.model.m;
        // The first three columns show where the local axes land, with scale included.
        Vec3 a{m[0], m[1], m[2]}, b{m[4], m[5], m[6]}, c{m[8], m[9], m[10]};
        // The triple product is a signed volume. Scale (-1, 1, 1) gives -1 and reverses the
        // winding; (-1, -1, 1) gives 1 and leaves it as it was.
        float det = Dot(a, Cross(b, c));
        item.mirrored = det < 0;
        item.worldCenter = item.model.MultiplyPoint3x4(mesh->center);
        // The sphere grows by the longest column: a cube's 0.866 under scale (1, 3, 1) becomes
        // about 2.6.
        item.worldRadius = mesh->radius *
                           std::sqrt(std::max({a.LengthSquared(), b.LengthSquared(), c.LengthSquared()}));
        // The local box turned into the world: each world axis spans the absolute columns' reach.
        const Vec3 h = mesh->halfSize;
        // A 1 m cube turned 45 degrees about Y reaches 0.707 * 0.5 + 0.707 * 0.5 = 0.707 along X.
        // AssignLights tests lights against this box.
        const Vec3 extent{std::fabs(a.x) * h.x + std::fabs(b.x) * h.y + std::fabs(c.x) * h.z,
                          std::fabs(a.y) * h.x + std::fabs(b.y) * h.y + std::fabs(c.y) * h.z,
                          std::fabs(a.z) * h.x + std::fabs(b.z) * h.y + std::fabs(c.z) * h.z};
        item.boundsMin = item.worldCenter - extent;
        item.boundsMax = item.worldCenter + extent;
        std::memcpy(item.instance, m, 16 * sizeof(float));
        // The normal matrix is the inverse transpose: columns b x c, c x a, a x b over the determinant.
        Vec3 n0 = Cross(b, c), n1 = Cross(c, a), n2 = Cross(a, b);
        // An object flattened by a zero scale has no inverse; using the cross products undivided
        // keeps its normals finite.
        float inv = std::fabs(det) > 1e-20f ? 1.0f / det : 1.0f;
        const Vec3 normalColumns[3] = {n0 * inv, n1 * inv, n2 * inv};
        for (int i = 0; i < 3; ++i) {
            item.instance[16 + i * 3] = normalColumns[i].x;
            item.instance[17 + i * 3] = normalColumns[i].y;
            item.instance[18 + i * 3] = normalColumns[i].z;
        }
        // Items start with no lights. The shadow and depth passes draw them like this, before any
        // camera has assigned some.
        for (int i = 0; i < LightSelection::kMaxPerObject; ++i) item.instance[kInstanceLights + i] = -1;
        // Has to come before push_back, because the current size is the index the item is about to
        // get.
        itemOf.emplace(&renderer, static_cast<uint32_t>(items.size()));
        items.push_back(item);
    }

    // Collects the frame's view of the world once for all cameras. Clearing keeps the vectors'
    // storage for reuse. The lists hold plain pointers to components, so they are good just for
    // the drawing of this frame.
    void BeginFrame(World& world) {
        items.clear();
        materials.clear();
        materialIndex.clear();
        worldMatrices.clear();
        itemOf.clear();
        lights.clear();
        lines.clear();
        particles.clear();
        outlines.clear();
        // The world keeps these lists as components come and go: no walk of the object tree.
        world.ForEachEnabled<MeshRenderer>([&](MeshRenderer& m) { AddItem(world, m); });
        world.ForEachEnabled<Light>([&](Light& l) { lights.push_back(&l); });
        world.ForEachEnabled<LineRenderer>([&](LineRenderer& l) { lines.push_back(&l); });
        world.ForEachEnabled<ParticleBurst>([&](ParticleBurst& p) { particles.push_back(&p); });
        world.ForEachEnabled<Outline>([&](Outline& o) { outlines.push_back(&o); });
        opaqueOrder.clear();
        transparentOrder.clear();
        // Indices are sorted while the items stay put, which keeps the indices in itemOf right.
        for (uint32_t i = 0; i < items.size(); ++i)
            (items[i].transparent ? transparentOrder : opaqueOrder).push_back(i);
        // Runs of equal (material, mesh, winding) become one instanced call each.
        std::sort(opaqueOrder.begin(), opaqueOrder.end(), [&](uint32_t x, uint32_t y) {
            const DrawItem& a = items[x];
            const DrawItem& b = items[y];
            if (a.material != b.material) return a.material < b.material;
            // Comparing addresses has no meaning beyond putting equal meshes side by side.
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
            // Equal items keep their gathering order, which makes the sort's outcome definite.
            return x < y;
        });
    }

    // ---- drawing ----

    void DrawInstances(const GpuMesh& mesh, const float* data, int count, RenderStats& stats) {
        // Refills the shared instance buffer with count blocks of kInstanceFloats and draws them
        // all in one call. The mesh's vertex array already points at that buffer, so new contents
        // are enough. The caller must have bound the program and set the winding.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        gl.BufferData(GL_ARRAY_BUFFER,
                      static_cast<GLsizeiptr>(static_cast<size_t>(count) * kInstanceFloats * sizeof(float)), data,
                      GL_STREAM_DRAW);
        gl.BindVertexArray(mesh.vao);
        gl.DrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, count);
        ++stats.drawCalls;
        // A mesh of 36 indices drawn 10 times counts as 120 triangles.
        stats.triangles += static_cast<int64_t>(mesh.indexCount / 3) * count;
    }

    // Sets the material's uniforms through u, so UseVariant must have run first. The mesh matters
    // too, because a glTF file's own colour and texture join in; equal materials on different
    // meshes need separate calls.
    void BindMaterial(World& world, const Material& m, const GpuMesh& mesh) {
        Color c = Multiply(m.color, mesh.baseColor);
        gl.Uniform4f(u.color, c.r, c.g, c.b, c.a);
        gl.Uniform3f(u.emission, m.emission.r, m.emission.g, m.emission.b);
        gl.Uniform1i(u.unlit, m.unlit ? 1 : 0);
        gl.Uniform2f(u.uvScale, m.textureScale.x, m.textureScale.y);
        // Unit 0 is made active before Texture runs, since a first use binds its new texture
        // there; unit 1 holds the shadow map.
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, Texture(world, !m.texture.empty() ? m.texture : mesh.baseTexture));
    }

    // The camera's light table: directional lights first, then the nearest point and spot lights
    // whose reach touches the view. Each object later picks its own few from the local part.
    int SetLights(const Camera& camera, const Frustum& frustum, Light* shadowLight, RenderStats& stats) {
        // Builds the table in cam and also refills localLights and directionalCount, from which
        // AssignLights works out table indices. Returns the shadow caster's index, or -1.
        Vec3 eye = camera.transform().position();
        std::vector<std::pair<float, Light*>>& chosen = chosenLights;
        chosen.clear();
        for (Light* light : lights) {
            Vec3 p = light->transform().position();
            if (light->type == LightType::Directional) {
                // Sorts directional lights ahead of local ones, so the cut to kMaxLights drops the
                // local ones first.
                chosen.push_back({-1e30f, light});
            } else if (light->range > 0 && frustum.Sees(p, light->range)) {
                // Ranks by the gap to the edge of the light's reach, negative when the eye is
                // inside it. A light 5 m away with range 8 scores -3 and comes before one 2 m away
                // with range 1, which scores 1.
                chosen.push_back({Distance(p, eye) - light->range, light});
            }
        }
        // Equal scores, such as those of all directional lights, keep their gathering order, so
        // the table does not shuffle between frames.
        std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (chosen.size() > static_cast<size_t>(kMaxLights)) chosen.resize(static_cast<size_t>(kMaxLights));
        float* position = cam.position;
        float* direction = cam.direction;
        float* color = cam.color;
        float* cone = cam.cone;
        int shadowIndex = -1;
        directionalCount = 0;
        localLights.clear();
        for (size_t i = 0; i < chosen.size(); ++i) {
            const Light& l = *chosen[i].second;
            Vec3 p = l.transform().position(), f = l.transform().forward();
            float kind = l.type == LightType::Directional ? 0.0f : l.type == LightType::Point ? 1.0f : 2.0f;
            // Half the full angle in radians. The clamp keeps it between 0.5 and 89.5 degrees,
            // where the cosine is above 0 and below 1.
            float half = std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad;
            position[i * 4] = p.x, position[i * 4 + 1] = p.y, position[i * 4 + 2] = p.z, position[i * 4 + 3] = kind;
            // Directional lights get in without a range check, so the value sent is held to at
            // least a millimetre.
            direction[i * 4] = f.x, direction[i * 4 + 1] = f.y, direction[i * 4 + 2] = f.z,
                          direction[i * 4 + 3] = std::max(l.range, 1e-3f);
            // A negative intensity would take light away instead of adding it.
            float intensity = std::max(l.intensity, 0.0f);
            color[i * 4] = l.color.r * intensity, color[i * 4 + 1] = l.color.g * intensity,
                      color[i * 4 + 2] = l.color.b * intensity;
            // The cone's rim softens over its outer quarter; other lights have no cone.
            const bool spot = l.type == LightType::Spot;
            // A 60 degree spot has half 30, giving cosines of 0.866 at the rim and 0.924 at 22.5
            // degrees, where the softening begins. The -2 and -1 of other lights are no greater
            // than any cosine, so no direction falls below them.
            cone[i * 2] = spot ? std::cos(half) : -2.0f, cone[i * 2 + 1] = spot ? std::cos(half * 0.75f) : -1.0f;
            if (chosen[i].second == shadowLight) shadowIndex = static_cast<int>(i);
            // Local lights are appended in table order, which is what makes directionalCount + k
            // the right table index.
            if (l.type == LightType::Directional) ++directionalCount;
            else localLights.push_back({l.type, p, f, std::max(l.range, 0.0f), l.spotAngle});
        }
        cam.lightCount = static_cast<int>(chosen.size());
        // With several cameras this reports the largest table, not their sum.
        stats.lights = std::max(stats.lights, cam.lightCount);
        return shadowIndex;
    }

    // Even indices have no shadow lookup and odd ones do: 3 lights with a shadow give 7, and 7 / 2
    // and 7 % 2 give the parts back.
    static int VariantIndex(int lights, bool shadowed) { return lights * 2 + (shadowed ? 1 : 0); }

    // Makes a lit variant current, giving it this camera's uniforms the first time.
    void UseVariant(int index) {
        // The error text is empty when the variant had failed before, so the message is stored
        // once. DrawFrame logs it after the cameras are done.
        if (std::string error; !BuildVariant(index, error)) {
            if (!error.empty()) variantError = error;
            // Build does not succeed without this variant, so the fallback is there.
            index = kFullestVariant;
        }
        LitVariant& v = litVariants[static_cast<size_t>(index)];
        if (current == &v) return;
        current = &v;
        u = v.u;
        gl.UseProgram(v.program.id());
        if (v.cameraSet) return;
        v.cameraSet = true;
        const RenderSettings& settings = cam.settings;
        gl.UniformMatrix4fv(u.viewProjection, 1, GL_FALSE, cam.viewProjection.m);
        gl.Uniform3f(u.ambient, settings.ambientColor.r, settings.ambientColor.g, settings.ambientColor.b);
        gl.Uniform3f(u.cameraPos, cam.eye.x, cam.eye.y, cam.eye.z);
        // The third component switches fog on with 1 and off with 0.
        gl.Uniform4f(u.fog, settings.fogStart, settings.fogEnd, settings.fog ? 1.0f : 0.0f, 0);
        gl.Uniform3f(u.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
        gl.Uniform1i(u.directionalCount, directionalCount);
        // Entries past lightCount may be left from another camera, so just the filled part is
        // sent.
        if (cam.lightCount > 0) {
            gl.Uniform4fv(u.lightPosition, cam.lightCount, cam.position);
            gl.Uniform4fv(u.lightDirection, cam.lightCount, cam.direction);
            gl.Uniform4fv(u.lightColor, cam.lightCount, cam.color);
            gl.Uniform2fv(u.lightCone, cam.lightCount, cam.cone);
        }
        // Sent even as -1, because the program may still hold an index from an earlier camera.
        gl.Uniform1i(u.shadowLight, cam.shadowIndex);
        if (cam.shadowIndex >= 0) {
            gl.Uniform1f(u.shadowStrength, cam.shadowStrength);
            gl.UniformMatrix4fv(u.shadowMatrix, 1, GL_FALSE, cam.shadowMatrix.m);
        }
    }

    // Writes the table indices of the few local lights that reach the item into its instance data;
    // returns the lit variant it needs. Unlit surfaces need none.
    int AssignLights(DrawItem& item, RenderStats& stats) {
        // Picks lights by the item's world box and this camera's table, so SetLights must have run
        // for the camera. A second camera overwrites the slots.
        int chosen[LightSelection::kMaxPerObject];
        int n = materials[static_cast<size_t>(item.material)].unlit
                    ? 0
                    : LightSelection::Select(localLights, item.boundsMin, item.boundsMax,
                                             std::span<int>(chosen, static_cast<size_t>(lightsPerObject)));
        bool shadowed = false;
        for (int i = 0; i < LightSelection::kMaxPerObject; ++i) {
            // Selected indices count local lights alone. With 2 directional lights in front, local
            // light 3 becomes table index 5; slots without a light get -1.
            int index = i < n ? directionalCount + chosen[i] : -1;
            item.instance[kInstanceLights + i] = static_cast<float>(index);
            // True when the shadow caster is among this item's own lights. Other items can take a
            // variant without the shadow lookup.
            shadowed = shadowed || (index >= 0 && index == cam.shadowIndex);
        }
        stats.objectLights += n;
        return VariantIndex(n, shadowed);
    }

    // The torch's depth map, when a shadow-casting spot light is on. Returns that light or null.
    Light* ShadowPass(Mat4& lightViewProjection, int viewportWidth, int viewportHeight, RenderStats& stats) {
        // One light casts shadows per frame: the first match in gathering order, not the nearest
        // or brightest.
        Light* caster = nullptr;
        for (Light* l : lights)
            if (l->type == LightType::Spot && l->shadows && l->shadowStrength > 0) {
                caster = l;
                break;
            }
        if (!caster || !shadowReady) return nullptr;
        const Transform& t = caster->transform();
        // With the range held to 0.1 or more, the near plane below stays in front of the far one:
        // a range of 0.1 gives 0.05, a range of 15 gives 0.15.
        float range = std::max(caster->range, 0.1f);
        // A near plane too close would spend the depth precision on the torch's own lens.
        float nearPlane = std::min(std::max(0.1f, range * 0.01f), range * 0.5f);
        // Aspect 1 fits the square map. The angle stops at 170 because a perspective view
        // stretches without limit towards 180 degrees.
        lightViewProjection = Mat4::Perspective(std::clamp(caster->spotAngle, 1.0f, 170.0f), 1.0f, nearPlane, range) *
                              Mat4::View(t.position(), t.rotation());
        Frustum frustum = FrustumOf(lightViewProjection);
        gl.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        gl.Viewport(0, 0, kShadowMapSize, kShadowMapSize);
        // Clears obey the depth mask, so writes must be on or the old map would survive.
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_DEPTH_BUFFER_BIT);
        gl.UseProgram(depth.id());
        gl.UniformMatrix4fv(depthViewProjection, 1, GL_FALSE, lightViewProjection.m);
        // Moves the stored depths slightly away from the light, so that a lit surface does not
        // shadow itself through rounding. The first factor grows with the surface's slope and the
        // second is constant.
        gl.Enable(GL_POLYGON_OFFSET_FILL);
        gl.PolygonOffset(1.5f, 3.0f);
        // Both faces cast: thin walls and planes have no back to speak of.
        gl.Disable(GL_CULL_FACE);
        depthItems.clear();
        for (uint32_t index : opaqueOrder) {
            const DrawItem& item = items[index];
            if (item.castShadows && frustum.Sees(item.worldCenter, item.worldRadius)) depthItems.push_back(index);
        }
        // Winding can be ignored because culling is off, so mirrored and plain copies share a
        // call.
        DrawDepthByMesh(depthItems, false, stats);
        gl.Enable(GL_CULL_FACE);
        gl.Disable(GL_POLYGON_OFFSET_FILL);
        // Returns to the scene's framebuffer and size, which DrawFrame had set before this pass.
        gl.BindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
        gl.Viewport(0, 0, viewportWidth, viewportHeight);
        stats.shadowMap = true;
        return caster;
    }

    // Depth only needs the shape: one call per mesh (and winding, when faces are culled),
    // whatever the materials. Reorders `order`.
    void DrawDepthByMesh(std::vector<uint32_t>& order, bool byWinding, RenderStats& stats) {
        // Sorting first puts equal meshes next to each other, and the loop below sends each
        // stretch as one call. Both must use the same keys, or a mesh would split into more calls
        // than needed.
        std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            const DrawItem& a = items[x];
            const DrawItem& b = items[y];
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (byWinding && a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
            return x < y;
        });
        size_t begin = 0;
        while (begin < order.size()) {
            const DrawItem& first = items[order[begin]];
            size_t end = begin + 1;
            while (end < order.size() && items[order[end]].mesh == first.mesh &&
                   (!byWinding || items[order[end]].mirrored == first.mirrored))
                ++end;
            instanceData.clear();
            for (size_t k = begin; k < end; ++k) {
                const DrawItem& item = items[order[k]];
                instanceData.insert(instanceData.end(), item.instance, item.instance + kInstanceFloats);
            }
            // Mirrored copies show their outer faces counter-clockwise; without the switch,
            // culling would remove the outside and keep the inside.
            if (byWinding) gl.FrontFace(first.mirrored ? GL_CCW : GL_CW);
            DrawInstances(*first.mesh, instanceData.data(), static_cast<int>(end - begin), stats);
            begin = end;
        }
        // The other passes take clockwise as the resting state.
        if (byWinding) gl.FrontFace(GL_CW);
    }

    // Calls `run(begin, end)` for each run of equal batch keys in `order`.
    template <class F>
    void ForEachRun(const std::vector<uint32_t>& order, F run) {
        // Compares each item with the first of its run, so equal keys must already be adjacent, as
        // BeginFrame's sort leaves them. Keys A, A, B give run(0, 2) and run(2, 3); an empty list
        // gives no call.
        size_t begin = 0;
        while (begin < order.size()) {
            const DrawItem& first = items[order[begin]];
            size_t end = begin + 1;
            while (end < order.size()) {
                const DrawItem& next = items[order[end]];
                if (next.material != first.material || next.mesh != first.mesh || next.mirrored != first.mirrored)
                    break;
                ++end;
            }
            run(begin, end);
            begin = end;
        }
    }

    // One camera: clear, the opaque surfaces, outlines, the transparent surfaces, then effects.
    void DrawCamera(World& world, Camera& camera, const RenderSettings& settings, Light* shadowLight,
                    const Mat4& shadowMatrix, RenderStats& stats) {
        ClearFor(camera);
        ++stats.cameras;
        // The world-to-camera matrix applies first, then the projection.
        const Mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        const Frustum frustum = FrustumOf(viewProjection);
        const Vec3 eye = camera.transform().position();
        const auto mask = static_cast<uint32_t>(camera.cullingMask);
        auto visible = [&](const DrawItem& item) {
            // The layer picks one bit of the culling mask: layer 5 tests bit 5. Masking with 31
            // keeps the shift within the 32 bits.
            return ((mask >> (item.layer & 31)) & 1u) && frustum.Sees(item.worldCenter, item.worldRadius);
        };

        cam.viewProjection = viewProjection;
        cam.eye = eye;
        cam.settings = settings;
        // Comes before the passes because it also prepares the lists that AssignLights reads in
        // both the opaque and the transparent one.
        cam.shadowIndex = SetLights(camera, frustum, shadowLight, stats);
        if (cam.shadowIndex >= 0) {
            cam.shadowStrength = std::clamp(shadowLight->shadowStrength, 0.0f, 1.0f);
            cam.shadowMatrix = shadowMatrix;
        }
        // The variants still hold the last camera's matrices and lights.
        for (LitVariant& v : litVariants) v.cameraSet = false;
        current = nullptr;
        // The shadow map stays on unit 1 for the whole camera, even when no shadow pass ran;
        // material textures go to unit 0.
        gl.ActiveTexture(GL_TEXTURE1);
        gl.BindTexture(GL_TEXTURE_2D, shadowTexture);

        DrawOpaque(world, viewProjection, eye, visible, stats);
        // Runs once the opaque depth is complete, so nearer walls can hide a rim, and before
        // transparent surfaces, which then blend over it.
        DrawOutlines(viewProjection, visible, stats);
        current = nullptr; // the outline program is bound now
        DrawTransparent(world, eye, visible, stats);

        DrawEffects(camera, viewProjection, settings, stats);
        // The transparent and effect passes leave depth writes off and blending on; both are put
        // back here.
        gl.DepthMask(GL_TRUE);
        gl.Disable(GL_BLEND);
    }

    // Colour, depth and stencil; depth and stencil only; or nothing, as the camera asks.
    void ClearFor(const Camera& camera) {
        switch (camera.clearFlags) {
        case CameraClearFlags::SolidColor: {
            Color c = camera.backgroundColor;
            gl.ClearColor(c.r, c.g, c.b, 1);
            // The mask governs clears as well as draws, so depth writes must be on for the clear
            // to take effect.
            gl.DepthMask(GL_TRUE);
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        }
        // Keeps the colours already drawn, so this camera's picture goes on top of an earlier
        // one's whatever the distances.
        case CameraClearFlags::Depth:
            gl.DepthMask(GL_TRUE);
            gl.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            break;
        case CameraClearFlags::Nothing: break;
        }
    }

    // Opaque surfaces, one instanced call per run of equal mesh and material, nearest runs
    // first and each run's copies nearest first: what is hidden then fails the depth test
    // before its fragments are shaded, which is most of the house behind the nearest walls.
    template <class Visible>
    void DrawOpaque(World& world, const Mat4& viewProjection, Vec3 eye, const Visible& visible, RenderStats& stats) {
        gl.Disable(GL_BLEND);
        gl.DepthMask(GL_TRUE);
        GatherOpaqueRuns(eye, visible, stats);
        runSequence.resize(runOrder.size());
        // Run numbers are sorted rather than the runs, since runOrder and runEnds belong together
        // by index.
        for (size_t r = 0; r < runSequence.size(); ++r) runSequence[r] = r;
        std::stable_sort(runSequence.begin(), runSequence.end(),
                         [&](size_t a, size_t b) { return runOrder[a].first < runOrder[b].first; });
        // Depth first, then shade only what the depth test lets through: on a software renderer
        // the shading is the cost, and the house's floors and walls hide each other a lot.
        depthItems.clear();
        for (const auto& [gap, index] : runItems) depthItems.push_back(index);
        gl.UseProgram(depth.id());
        gl.UniformMatrix4fv(depthViewProjection, 1, GL_FALSE, viewProjection.m);
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        // Winding counts here because back faces are culled, and the depth laid down must come
        // from the same faces that are shaded next.
        DrawDepthByMesh(depthItems, true, stats);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The depth is final by now, so shading just tests against it. The same surfaces arrive
        // again at equal depth and pass because DrawFrame sets GL_LEQUAL.
        gl.DepthMask(GL_FALSE);
        ShadeOpaqueRuns(world, stats);
    }

    // The visible opaque items by run (runItems, runEnds), each run's nearest gap in runOrder.
    template <class Visible>
    void GatherOpaqueRuns(Vec3 eye, const Visible& visible, RenderStats& stats) {
        // Walks the opaque items in batch order and keeps the visible ones, so a run's entries
        // stay together in runItems even when some of its copies are culled.
        runItems.clear();
        runOrder.clear();
        runEnds.clear();
        ForEachRun(opaqueOrder, [&](size_t begin, size_t end) {
            const size_t first = runItems.size();
            float nearest = 1e30f;
            for (size_t k = begin; k < end; ++k) {
                const DrawItem& item = items[opaqueOrder[k]];
                if (!visible(item)) {
                    ++stats.meshesCulled;
                    continue;
                }
                // Distance to the near side of the bounding sphere, or 0 with the eye inside: a
                // centre 6 m away with radius 2 gives 4.
                float gap = std::max(Distance(item.worldCenter, eye) - item.worldRadius, 0.0f);
                runItems.push_back({gap, opaqueOrder[k]});
                nearest = std::min(nearest, gap);
            }
            // A run with nothing visible leaves no entry, so ShadeOpaqueRuns can read the first
            // item of each run without a check.
            if (runItems.size() == first) return;
            // Sorts this run's part alone; earlier runs must stay where runOrder and runEnds say
            // they are.
            std::sort(runItems.begin() + static_cast<std::ptrdiff_t>(first), runItems.end());
            runOrder.push_back({nearest, static_cast<uint32_t>(first)});
            runEnds.push_back(runItems.size());
        });
    }

    // The colour pass over the runs in runSequence, nearest first, against the depth already laid.
    void ShadeOpaqueRuns(World& world, RenderStats& stats) {
        // The depth program is bound at this point, so the first UseVariant must not skip its
        // bind.
        current = nullptr;
        // What the bound program was last given. No item has material -1, so the first run sets
        // its uniforms.
        int boundMaterial = -1;
        const GpuMesh* boundMesh = nullptr;
        for (size_t r : runSequence) {
            const size_t begin = runOrder[r].second, end = runEnds[r];
            instanceData.clear();
            int lightSlots = 0;
            bool shadowed = false;
            for (size_t k = begin; k < end; ++k) {
                DrawItem& item = items[runItems[k].second];
                int variant = AssignLights(item, stats);
                // One call has one program, so the run takes the most slots and the shadow lookup
                // that any of its copies needs. Copies with 1 and 3 lights, one of them shadowed,
                // use variant 3 * 2 + 1 = 7.
                lightSlots = std::max(lightSlots, variant / 2);
                shadowed = shadowed || (variant & 1);
                // Copied after AssignLights, which has just written the item's light slots.
                instanceData.insert(instanceData.end(), item.instance, item.instance + kInstanceFloats);
            }
            const int n = static_cast<int>(end - begin);
            const DrawItem& first = items[runItems[begin].second];
            const LitVariant* before = current;
            UseVariant(VariantIndex(lightSlots, shadowed));
            if (current != before) boundMaterial = -1; // material uniforms belong to the program
            // Runs that follow each other with the same material and mesh, such as a plain and a
            // mirrored one, skip the repeated uniforms.
            if (first.material != boundMaterial || first.mesh != boundMesh) {
                BindMaterial(world, materials[static_cast<size_t>(first.material)], *first.mesh);
                boundMaterial = first.material;
                boundMesh = first.mesh;
            }
            gl.FrontFace(first.mirrored ? GL_CCW : GL_CW);
            DrawInstances(*first.mesh, instanceData.data(), n, stats);
            ++stats.batches;
            stats.meshesDrawn += n;
        }
        gl.FrontFace(GL_CW);
    }

    // Transparent surfaces, farthest first, each on its own.
    template <class Visible>
    void DrawTransparent(World& world, Vec3 eye, const Visible& visible, RenderStats& stats) {
        std::vector<std::pair<float, uint32_t>> sorted;
        for (uint32_t index : transparentOrder) {
            const DrawItem& item = items[index];
            if (!visible(item)) {
                ++stats.meshesCulled;
                continue;
            }
            // Squared distances sort in the same order as distances and need no root.
            sorted.push_back({(item.worldCenter - eye).LengthSquared(), index});
        }
        // Blending mixes a surface with what is already drawn, so the far ones have to be there
        // first.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (!sorted.empty()) {
            gl.Enable(GL_BLEND);
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // Transparent surfaces are still hidden by opaque depth but leave none of their own,
            // so one does not cut out another.
            gl.DepthMask(GL_FALSE);
            for (const auto& [distance, index] : sorted) {
                DrawItem& item = items[index];
                // Distance order scatters equal materials, so each item chooses its variant and
                // sets its material anew. The variant comes first, since BindMaterial writes
                // through its uniform locations.
                UseVariant(AssignLights(item, stats));
                BindMaterial(world, materials[static_cast<size_t>(item.material)], *item.mesh);
                gl.FrontFace(item.mirrored ? GL_CCW : GL_CW);
                DrawInstances(*item.mesh, item.instance, 1, stats);
                ++stats.batches;
                ++stats.meshesDrawn;
            }
            gl.FrontFace(GL_CW);
        }
    }

    // Marks the outlined meshes in the stencil buffer, then draws their pushed-out hulls where
    // the mark is not: what shows is a rim around the silhouette.
    template <class Visible>
    void DrawOutlines(const Mat4& viewProjection, const Visible& visible, RenderStats& stats) {
        if (outlines.empty()) return;
        struct Target {
            const GpuMesh* mesh;
            const float* instance;
            bool mirrored;
            const Outline* outline;
        };
        // The entries point into items and their instance blocks, which holds because items does
        // not grow while cameras are drawn.
        std::vector<Target> targets;
        for (const Outline* o : outlines)
            for (MeshRenderer* r : o->gameObject().GetComponentsInChildren<MeshRenderer>()) {
                auto it = itemOf.find(r);
                if (it == itemOf.end()) continue; // disabled, or no mesh to draw
                const DrawItem& item = items[it->second];
                if (visible(item)) targets.push_back({item.mesh, item.instance, item.mirrored, o});
            }
        if (targets.empty()) return;
        // Equal meshes with equal looks share a call, in both passes.
        auto look = [](const Target& t) {
            return std::make_tuple(t.outline->color.r, t.outline->color.g, t.outline->color.b, t.outline->color.a,
                                   t.outline->width);
        };
        // Mesh and winding come before the look, so equal meshes stay adjacent for the marking
        // pass, which ignores looks, as well as for the colour pass.
        std::sort(targets.begin(), targets.end(), [&](const Target& a, const Target& b) {
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.mirrored != b.mirrored) return a.mirrored < b.mirrored;
            return look(a) < look(b);
        });
        auto drawRuns = [&](bool byLook) {
            size_t begin = 0;
            while (begin < targets.size()) {
                const Target& first = targets[begin];
                size_t end = begin + 1;
                // For one mesh with two red outlines and a blue one, byLook false makes one call
                // and byLook true makes two.
                while (end < targets.size() && targets[end].mesh == first.mesh &&
                       targets[end].mirrored == first.mirrored && (!byLook || look(targets[end]) == look(first)))
                    ++end;
                instanceData.clear();
                for (size_t k = begin; k < end; ++k)
                    instanceData.insert(instanceData.end(), targets[k].instance, targets[k].instance + kInstanceFloats);
                gl.Uniform3f(outlineCenter, first.mesh->center.x, first.mesh->center.y, first.mesh->center.z);
                if (byLook) {
                    gl.Uniform1f(outlineWidth, std::max(first.outline->width, 0.0f));
                    const Color& c = first.outline->color;
                    gl.Uniform4f(outlineColor, c.r, c.g, c.b, c.a);
                }
                gl.FrontFace(first.mirrored ? GL_CCW : GL_CW);
                DrawInstances(*first.mesh, instanceData.data(), static_cast<int>(end - begin), stats);
                begin = end;
            }
        };
        gl.UseProgram(outline.id());
        gl.UniformMatrix4fv(outlineViewProjection, 1, GL_FALSE, viewProjection.m);
        gl.Enable(GL_STENCIL_TEST);
        // The stencil mask also limits the clear below, so it has to be open first.
        gl.StencilMask(0xFF);
        gl.ClearStencil(0);
        // Removes the marks of an earlier camera, which a camera that clears nothing would
        // otherwise inherit.
        gl.Clear(GL_STENCIL_BUFFER_BIT);
        // Mark the whole silhouette, hidden parts too, so the rim never crosses the object.
        gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        gl.DepthMask(GL_FALSE);
        gl.Disable(GL_DEPTH_TEST);
        gl.StencilFunc(GL_ALWAYS, 1, 0xFF);
        // Writes the reference value 1 wherever a fragment lands.
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // Width 0 marks the mesh at its own size; byLook is false in this pass, so nothing changes
        // it.
        gl.Uniform1f(outlineWidth, 0);
        drawRuns(false);
        // Unlike the marking, the rim is tested against depth, so nearer opaque surfaces cover it.
        // Depth writes are still off.
        gl.Enable(GL_DEPTH_TEST);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Keeps what lies outside the marks. All outlined meshes are marked before the first rim
        // is drawn, so a rim does not cross another outlined object either.
        gl.StencilFunc(GL_NOTEQUAL, 1, 0xFF);
        gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        drawRuns(true);
        gl.FrontFace(GL_CW);
        gl.Disable(GL_STENCIL_TEST);
        gl.DepthMask(GL_TRUE);
    }

    // The order of the nine floats must match the attribute offsets in Build.
    void PushEffectVertex(Vec3 p, float u0, float v0, Color c) {
        effectData.insert(effectData.end(), {p.x, p.y, p.z, u0, v0, c.r, c.g, c.b, c.a});
    }

    // Writes six vertices, as the effect draws use no index buffer. Corners a and b take the first
    // colour, c and d the second.
    void PushEffectQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color ca, Color cb) {
        // a-b-c-d around the quad; the two triangles share a and c.
        PushEffectVertex(a, 0, 0, ca);
        PushEffectVertex(b, 0, 1, ca);
        PushEffectVertex(c, 1, 1, cb);
        PushEffectVertex(a, 0, 0, ca);
        PushEffectVertex(c, 1, 1, cb);
        PushEffectVertex(d, 1, 0, cb);
    }

    void DrawEffects(const Camera& camera, const Mat4& viewProjection, const RenderSettings& settings,
                     RenderStats& stats) {
        const Vec3 eye = camera.transform().position();
        const Vec3 right = camera.transform().right(), up = camera.transform().up();
        const auto mask = static_cast<uint32_t>(camera.cullingMask);
        auto seen = [&](const Component& c) { return (mask >> (c.gameObject().layer() & 31)) & 1u; };

        // Lines go in first and particles after them, so one upload serves two draws that differ
        // in effectRound.
        effectData.clear();
        for (const LineRenderer* line : lines) {
            if (!seen(*line) || line->positions.size() < 2) continue;
            std::vector<Vec3> points = line->WorldPositions();
            float half = std::max(line->width, 0.0f) * 0.5f;
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                Vec3 p0 = points[i], p1 = points[i + 1];
                Vec3 along = p1 - p0;
                // A segment without length has no direction to build a strip along.
                if (along.LengthSquared() < 1e-12f) continue;
                // Broadside to the eye: the strip turns about its own axis to face the camera.
                Vec3 side = Cross(along, eye - (p0 + p1) * 0.5f);
                // The cross product vanishes when the eye is in line with the segment; the
                // camera's right then gives the strip a width instead of a division by zero.
                side = side.LengthSquared() > 1e-12f ? side.Normalized() * half : right * half;
                PushEffectQuad(p0 - side, p0 + side, p1 + side, p1 - side, line->color, line->color);
            }
            ++stats.lines;
        }
        // Marks where the lines end: 2 segments of 6 vertices give 12, and particles begin at
        // vertex 12.
        const size_t lineVertices = effectData.size() / kEffectFloats;
        for (const ParticleBurst* burst : particles) {
            if (!seen(*burst)) continue;
            float half = std::max(burst->size, 0.0f) * 0.5f;
            Vec3 r = right * half, v = up * half;
            for (const ParticleBurst::Particle& p : burst->particles()) {
                Color c = burst->color;
                // Opacity falls in a straight line over the particle's life: at age 0.2 of 0.8 it
                // keeps 0.75. The floor on the lifetime prevents a division by zero.
                c.a *= std::clamp(1.0f - p.age / std::max(p.lifetime, 1e-4f), 0.0f, 1.0f);
                // Built from the camera's right and up, so each speck faces the screen however the
                // camera turns.
                PushEffectQuad(p.position - r - v, p.position - r + v, p.position + r + v, p.position + r - v, c, c);
                ++stats.particles;
            }
        }
        const size_t allVertices = effectData.size() / kEffectFloats;
        // Leaves before any GL state is touched when there is nothing to draw.
        if (allVertices == 0) return;

        gl.UseProgram(effect.id());
        gl.UniformMatrix4fv(effectViewProjection, 1, GL_FALSE, viewProjection.m);
        gl.Uniform3f(effectCameraPos, eye.x, eye.y, eye.z);
        gl.Uniform4f(effectFog, settings.fogStart, settings.fogEnd, settings.fog ? 1.0f : 0.0f, 0);
        gl.Uniform3f(effectFogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
        gl.BindVertexArray(effectVao);
        gl.BindBuffer(GL_ARRAY_BUFFER, effectVbo);
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectData.size() * sizeof(float)), effectData.data(),
                      GL_STREAM_DRAW);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.DepthMask(GL_FALSE);
        // A strip or speck has no outside, and a strip's winding depends on where the eye is, so
        // culling must be off here. It goes back on below for the next camera.
        gl.Disable(GL_CULL_FACE);
        if (lineVertices > 0) {
            gl.Uniform1i(effectRound, 0);
            gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices));
            ++stats.drawCalls;
            stats.triangles += static_cast<int64_t>(lineVertices / 3);
        }
        if (allVertices > lineVertices) {
            gl.Uniform1i(effectRound, 1);
            gl.DrawArrays(GL_TRIANGLES, static_cast<GLint>(lineVertices),
                          static_cast<GLsizei>(allVertices - lineVertices));
            ++stats.drawCalls;
            stats.triangles += static_cast<int64_t>((allVertices - lineVertices) / 3);
        }
        gl.Enable(GL_CULL_FACE);
        gl.BindVertexArray(0);
    }
};

// A failed Build is logged and leaves the reason in error_. The rest of the setup still runs, so
// sizes, quality and listeners work, while DrawFrame just clears the window to black.
Renderer::Renderer(World& world, Window& window)
    : world_(world), window_(window), impl_(std::make_unique<Impl>(window.gl())) {
    if (!impl_->Build(window.ShaderHeader(), error_)) {
        world.log().Error("renderer: " + error_ + " (the window stays black)");
        impl_->Release();
    }
    SetViewportSize(window.drawableWidth(), window.drawableHeight());
    quality_ = RenderQuality::ForLevel(world.application().QualityLevel());
    // The callback holds this, so the id is kept for the destructor to remove it.
    qualityListener_ = world.application().AddQualityChangedListener(
        [this](int level) { SetQuality(RenderQuality::ForLevel(level)); });
    // The scene manager goes before the subsystems when the world closes, so this listener can
    // never outlive its renderer in use; there is nothing to remove.
    world.scenes().AddSceneLoadedListener([this](const ActiveScene&) { ReadSceneSettings(); });
    // A scene that loaded before this renderer existed will not announce itself again, so its
    // settings are read now.
    if (world.scenes().GetActiveScene().IsValid()) ReadSceneSettings();
}

// The listener goes first, since it would call into a destroyed object. Release then uses the
// window's GL functions, so the window must outlive the renderer.
Renderer::~Renderer() {
    world_.application().RemoveQualityChangedListener(qualityListener_);
    impl_->Release();
}

// Brings a caller's own settings into range: a scale of 2 becomes 1 and 0 lights become 1. The
// upper light limit protects the fixed array in AssignLights.
void Renderer::SetQuality(const RenderQuality& quality) {
    quality_ = quality;
    quality_.renderScale = std::clamp(quality.renderScale, 0.25f, 1.0f);
    quality_.lightsPerObject = std::clamp(quality.lightsPerObject, 1, LightSelection::kMaxPerObject);
}

// Rounds to whole pixels: 1366 at scale 0.7 gives 956. The lower bound keeps a tiny window from
// rounding down to an empty target.
int Renderer::sceneWidth() const {
    return std::clamp(static_cast<int>(std::lround(viewportWidth_ * quality_.renderScale)), 1, viewportWidth_);
}

int Renderer::sceneHeight() const {
    return std::clamp(static_cast<int>(std::lround(viewportHeight_ * quality_.renderScale)), 1, viewportHeight_);
}

// Replaces the settings as a whole, so a scene without a render section gets the defaults and
// nothing from the scene before it.
void Renderer::ReadSceneSettings() {
    std::vector<std::string> errors;
    settings_ = RenderSettings::FromSceneSettings(world_.scenes().GetActiveSceneSettings(), errors);
    for (const std::string& e : errors)
        world_.log().Warning("scene '" + world_.scenes().GetActiveScene().name + "': " + e +
                             " (render settings left at their defaults)");
}

// A size of at least 1 keeps the bounds in sceneWidth and sceneHeight in order, as std::clamp
// requires.
void Renderer::SetViewportSize(int width, int height) {
    viewportWidth_ = std::max(width, 1);
    viewportHeight_ = std::max(height, 1);
}

// Waits for the end of the next Render that draws. An empty function is dropped, since calling it
// there would throw.
void Renderer::RequestCapture(std::function<void(const Image&)> onCaptured) {
    if (onCaptured) captures_.push_back(std::move(onCaptured));
}

// Saves through the capture queue, so the file is written during a later Render. The outcome is
// logged and then passed to done with the same text, if done was given.
void Renderer::RequestScreenshot(std::string path, std::function<void(bool ok, const std::string& message)> done) {
    RequestCapture([this, path = std::move(path), done = std::move(done)](const Image& image) {
        std::string error;
        bool ok = image.SavePng(path, error);
        std::string message = ok ? "screenshot " + path + " written (" + std::to_string(image.width) + "x" +
                                       std::to_string(image.height) + ")"
                                 : "screenshot " + path + " not written: " + error;
        if (ok) world_.log().Info(message);
        else world_.log().Error(message);
        if (done) done(ok, message);
    });
}

void Renderer::PollInput(World& world) {
    int w = window_.drawableWidth(), h = window_.drawableHeight();
    // A window reporting no size keeps the last known one.
    if (w > 0 && h > 0) SetViewportSize(w, h);
    // Rays cast by game code this frame must match what is on screen.
    world.ForEachEnabled<Camera>([this](Camera& camera) { camera.SetPixelSize(viewportWidth_, viewportHeight_); });
}

// Draws one frame without showing it; Render adds captures and the swap. The order is fixed:
// gather, choose a target, shadow map, clear, cameras, scale up, overlays.
void Renderer::DrawFrame(World& world) {
    stats_ = {};
    const GlFunctions& gl = window_.gl();
    if (!ok()) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        return;
    }
    Impl& r = *impl_;
    r.BeginFrame(world);

    // The scene at the quality's fraction of the window, scaled up before the interface is drawn.
    int width = sceneWidth(), height = sceneHeight();
    r.sceneTarget = 0;
    // At full scale the target stays 0 and the scene goes straight to the window, with no copy
    // afterwards.
    if (width < viewportWidth_ || height < viewportHeight_) {
        r.sceneTarget = r.SceneTarget(width, height);
        if (!r.sceneTarget) {
            if (!sceneTargetWarned_)
                world.log().Warning("renderer: no reduced-size target to draw into; drawing at full size");
            sceneTargetWarned_ = true;
            width = viewportWidth_;
            height = viewportHeight_;
        }
    }
    r.lightsPerObject = quality_.lightsPerObject;
    // Works on a copy, so a quality level without fog does not erase the scene's own setting and
    // fog returns with a higher level.
    RenderSettings settings = settings_;
    settings.fog = settings.fog && quality_.fog;
    stats_.sceneWidth = width;
    stats_.sceneHeight = height;

    // Sets all the state the passes start from, since overlay passes of the last frame may have
    // changed it.
    gl.BindFramebuffer(GL_FRAMEBUFFER, r.sceneTarget);
    gl.Viewport(0, 0, width, height);
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CW);
    gl.Disable(GL_BLEND);
    gl.Disable(GL_STENCIL_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);

    Mat4 shadowMatrix;
    // Runs once for all cameras, as the map depends on the light alone. Null means that nothing
    // casts, and the matrix then goes unused.
    Light* shadowLight = quality_.shadows ? r.ShadowPass(shadowMatrix, width, height, stats_) : nullptr;

    // Whatever no camera covers is black, never last frame's leftovers.
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (Camera* camera : Camera::allCameras(world)) {
        // Cameras get the window's size, not the reduced one, as in PollInput, so rays through
        // screen pixels keep matching the picture.
        camera->SetPixelSize(viewportWidth_, viewportHeight_);
        r.DrawCamera(world, *camera, settings, shadowLight, shadowMatrix, stats_);
    }
    if (!r.variantError.empty()) {
        world.log().Error(r.variantError + "; drawing with the fullest lit shader instead");
        r.variantError.clear();
    }
    gl.BindVertexArray(0);
    if (r.sceneTarget) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, r.sceneTarget);
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Only colour is copied, stretched with smoothing to the window's size; depth and stencil
        // stay in the reduced target.
        gl.BlitFramebuffer(0, 0, width, height, 0, 0, viewportWidth_, viewportHeight_, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        // Overlays draw at full resolution, directly into the window.
        gl.Viewport(0, 0, viewportWidth_, viewportHeight_);
    }
    if (!overlays_.empty()) {
        OverlayContext context{gl, window_, viewportWidth_, viewportHeight_};
        auto passes = overlays_; // a pass may add or remove passes
        for (auto& [id, pass] : passes) pass(context);
        gl.BindVertexArray(0);
    }
}

int Renderer::AddOverlayPass(std::function<void(const OverlayContext&)> pass) {
    // Passes run in the order they were added. Ids count upwards and are not given out again after
    // a removal.
    overlays_.push_back({nextOverlayId_, std::move(pass)});
    return nextOverlayId_++;
}

// An unknown id removes nothing. A pass removed while the passes are running still gets its turn
// in that frame, because DrawFrame walks a copy.
void Renderer::RemoveOverlayPass(int id) {
    std::erase_if(overlays_, [id](const auto& p) { return p.first == id; });
}

void Renderer::Render(World& world) {
    // While drawing is off, waiting captures stay queued.
    if (!drawing_) return;
    DrawFrame(world);
    if (!captures_.empty()) {
        // Read before the swap, after which the back buffer's contents are undefined. One image
        // serves all waiting callbacks.
        Image image = window_.ReadPixels();
        // Callbacks may ask for the next frame; those wait for it.
        std::vector<std::function<void(const Image&)>> due;
        // Emptying the queue first also means a callback that adds a capture does not change the
        // list being walked.
        due.swap(captures_);
        for (auto& capture : due) capture(image);
    }
    if (present_) window_.Swap();
}

} // namespace engine
