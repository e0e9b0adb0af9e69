// Frame cost of the renderer on the house (GamePlayTQ) at 1280x720 offscreen (Mesa llvmpipe
// here), against a plain GL loop doing the same GPU work in the same run, with none of the
// renderer's per-frame CPU work: the renderer's own view, lights and shaders, and per object the
// same choice (the camera's light table, each mesh's own point and spot lights from
// LightSelection, the smallest lit variant that serves it), the same passes (the torch's shadow
// pass over the casters inside its cone, the depth pre-pass of what the camera sees, the shaded
// opaque surfaces, then the transparent ones blended), but every triangle moved into world space
// and merged once per (material, lights) so a frame is a few calls with no scene walk, culling,
// sorting or instance uploads. The renderer also draws outlines, lines, particles and the
// interface, which the plain loop leaves out. Both are measured two ways: to the end of the GPU's
// work every frame (glFinish), and as a window runs (present and go on, frames in flight bounded
// by the window's fences), as frames per second. Rounds alternate so both see the same machine;
// medians are reported.
//
//   build/bench/render_bench [frames-per-round] [rounds]
#include "engine/core/AssetSource.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfReader.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/app/EngineTypes.h"
#include "engine/render/LightSelection.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace engine;

// Build and DrawFrame work at this one size: it sets the window, the viewport of the colour passes
// and the size printed at the end.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The batch initialiser, the merge key and vertex attribute 11 write out slots 0 to 3 by hand, so
// a change of this limit has to be carried to those places too.
constexpr int kLightSlots = LightSelection::kMaxPerObject;

// Seconds on a clock that does not jump when the system time is set. The starting point is
// arbitrary, so use differences of two readings.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Takes its own copy, so sorting leaves the caller's samples in the order they were measured. With
// an even count it returns the upper of the two middle values (of four samples, the third
// smallest), and 0 for an empty list.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Sphere against view volume. Each clip plane is the last row of the matrix plus or minus row i,
// since a point is inside while -w <= x, y, z <= w; three rows and two signs give the six planes.
// The test errs towards yes: a sphere outside near a corner, yet behind no single plane by its
// full radius, still counts as seen.
bool Sees(const Mat4& viewProjection, Vec3 c, float r) {
    for (int i = 0; i < 3; ++i)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n{viewProjection.At(3, 0) + sign * viewProjection.At(i, 0),
                   viewProjection.At(3, 1) + sign * viewProjection.At(i, 1),
                   viewProjection.At(3, 2) + sign * viewProjection.At(i, 2)};
            float d = viewProjection.At(3, 3) + sign * viewProjection.At(i, 3);
            float len = n.Length();
            // The plane's normal is not of unit length, hence the division to get a true distance.
            // With r = 2, a centre 1.5 behind the plane still reaches in and is kept; one 2.5
            // behind is rejected.
            if ((Dot(n, c) + d) / len < -r) return false;
        }
    return true;
}

// One static vertex buffer of world-space triangles and what it takes to draw it.
struct PlainBatch {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indices = 0;
    Material material;
    Color baseColor{1, 1, 1, 1};
    GLuint texture = 0;
    float slots[kLightSlots] = {-1, -1, -1, -1}; // light table indices, as the renderer's instances carry them
    int variant = 0;                             // lit variant: light slots * 2 + shadowed
    float eyeGap = 0;                            // nearest member to the eye, for the order
};

// Construct it with the GL context current, call Build once the scene stands still, then DrawFrame
// as often as wanted. Build adds to the light table, batches and totals without clearing them, so
// it is meant for a single call. The GL function table is held by reference and has to outlive
// this object.
class PlainLoop {
public:
    explicit PlainLoop(const Window& window) : gl_(window.gl()) {
        std::string error, header = window.ShaderHeader();
        std::string inputs = shaders::kInstancedInputs;
        // The index packs two choices: v / 2 is the number of light slots and v % 2 the shadow
        // switch, so v = 7 compiles three lights with shadows. Build forms batch.variant by the
        // same rule, and the two must change together.
        for (int v = 0; v < static_cast<int>(lit_.size()); ++v) {
            std::string defines = header + "#define LOCAL_LIGHTS " + std::to_string(v / 2) + "\n#define SHADOWED " +
                                  std::to_string(v % 2) + "\n";
            // A variant that fails to build ends the process here, so Shade can pick a program by
            // index without checking it.
            if (!lit_[static_cast<size_t>(v)].Build(gl_, "lit", defines, inputs + shaders::kLitVertex,
                                                    shaders::kLitFragment, error)) {
                std::fprintf(stderr, "plain loop: %s\n", error.c_str());
                std::exit(1);
            }
        }
        // One depth program serves both the torch's shadow pass and the camera's pre-pass; they
        // differ in the uViewProjection uploaded before drawing.
        if (!depth_.Build(gl_, "depth", header, inputs + shaders::kDepthVertex, shaders::kDepthFragment, error)) {
            std::fprintf(stderr, "plain loop: %s\n", error.c_str());
            std::exit(1);
        }
    }

    // Chooses what the renderer chooses for this view, once, and merges the triangles.
    void Build(World& world, const Camera& camera, int lightsPerObject) {
        const Mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        const Vec3 eye = camera.transform().position();
        // Has to come before the mesh loop: the caster test needs torch_ and torchMatrix_, and the
        // slots need localLights_, directionalCount_ and shadowIndex_.
        ChooseLights(world, viewProjection, eye);
        struct Merged {
            std::vector<float> vertices;
            std::vector<uint32_t> indices;
            PlainBatch batch;
            std::string texture;
        };
        std::map<std::string, Merged> merged; // keyed by material, mesh look and lights
        Merged casters;                       // everything inside the torch's cone, in one buffer
        // Both caches are keyed by the mesh name, so a mesh used by many objects is made or read
        // once. The mesh pointer taken below points into them.
        std::map<std::string, MeshData> meshes;
        std::map<std::string, GltfReadResult> models;
        const Mat4 torchViewProjection = torchMatrix_;
        for (MeshRenderer* r : world.EnabledComponents<MeshRenderer>()) {
            MeshData* mesh = nullptr;
            Color base{1, 1, 1, 1};
            std::string baseTexture;
            // substr(8) drops the eight characters of "builtin:". A name that yields no mesh is
            // cached as an empty one and skipped at the empty() test.
            if (r->mesh.starts_with("builtin:")) {
                if (!meshes.contains(r->mesh))
                    meshes[r->mesh] = MakeBuiltinMesh(r->mesh.substr(8)).value_or(MeshData{});
                mesh = &meshes[r->mesh];
            } else {
                if (!models.contains(r->mesh)) models[r->mesh] = LoadGltf(world.assets(), r->mesh);
                mesh = &models[r->mesh].mesh;
                base = models[r->mesh].baseColor;
                baseTexture = models[r->mesh].baseColorTexture;
            }
            if (mesh->empty()) continue;
            const Transform& t = r->transform();
            Mat4 model = Mat4::TRS(t.position(), t.rotation(), t.lossyScale());
            Vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax(), centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
            float radius = 0;
            // Measured to the farthest vertex rather than the corner of the box, which is often
            // tighter: for a ball of radius 1 this gives 1, where the half diagonal of its box
            // would give about 1.73.
            for (Vec3 p : mesh->positions) radius = std::max(radius, Distance(p, centre));
            const float* m = model.m;
            // The first three columns of the model matrix are the object's axes in world space,
            // with their scale in their lengths.
            Vec3 ca{m[0], m[1], m[2]}, cb{m[4], m[5], m[6]}, cc{m[8], m[9], m[10]};
            Vec3 worldCentre = model.MultiplyPoint3x4(centre);
            // The longest axis bounds the stretch in any direction, so the sphere still encloses a
            // mesh scaled unevenly: radius 0.5 under scale (1, 3, 2) becomes 1.5.
            float worldRadius = radius *
                                std::sqrt(std::max({ca.LengthSquared(), cb.LengthSquared(), cc.LengthSquared()}));
            // Half size of the world-space box around the turned mesh: each world axis adds up
            // what the three local axes contribute, signs dropped. Half sizes (2, 1, 1) turned 90
            // degrees about y become (1, 1, 2). Light selection gets this box, while the
            // visibility tests use the sphere.
            Vec3 extent{std::fabs(ca.x) * half.x + std::fabs(cb.x) * half.y + std::fabs(cc.x) * half.z,
                        std::fabs(ca.y) * half.x + std::fabs(cb.y) * half.y + std::fabs(cc.y) * half.z,
                        std::fabs(ca.z) * half.x + std::fabs(cb.z) * half.y + std::fabs(cc.z) * half.z};
            const Material& mat = r->material;
            // Tested against the torch's cone and not the camera's view, since an object off
            // screen can still throw its shadow into the picture. Without a torch nothing is a
            // caster.
            const bool caster = torch_ && r->castShadows && !mat.transparent &&
                                Sees(torchViewProjection, worldCentre, worldRadius);
            const bool visible = Sees(viewProjection, worldCentre, worldRadius);
            // Objects that neither pass needs stop here, before the cost of moving their vertices.
            if (!caster && !visible) continue;
            // The inverse transpose keeps normals at right angles to their surface under uneven
            // scale, where the model matrix itself would tilt them.
            Mat4 normalMatrix = model.Inverse().Transposed();
            // Adds the current mesh to a buffer in world space. A vertex is 8 floats, so a buffer
            // of 192 floats holds 24 vertices and index 3 of the new mesh becomes 27. Missing
            // normals point up and missing texture coordinates are zero, which keeps the layout
            // the same for each mesh.
            auto append = [&](Merged& out) {
                auto first = static_cast<uint32_t>(out.vertices.size() / 8);
                for (size_t i = 0; i < mesh->positions.size(); ++i) {
                    Vec3 p = model.MultiplyPoint3x4(mesh->positions[i]);
                    Vec3 n = i < mesh->normals.size() ? normalMatrix.MultiplyVector(mesh->normals[i]).Normalized()
                                                      : Vec3::Up();
                    Vec2 uv = i < mesh->uvs.size() ? mesh->uvs[i] : Vec2{};
                    out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
                }
                for (uint32_t index : mesh->indices) out.indices.push_back(first + index);
            };
            // A mesh can go into the caster buffer and into its visible batch as well; its
            // triangles are then counted for both passes.
            if (caster) {
                append(casters);
                shadowTriangles_ += static_cast<int64_t>(mesh->indices.size() / 3);
            }
            if (!visible) continue;
            // The renderer's choice for this mesh: its own lights, and the variant that serves them.
            int chosen[kLightSlots];
            // The span caps the answer at lightsPerObject, which must not exceed kLightSlots, the
            // size of the array behind it. The result is how many entries of chosen were filled;
            // unlit materials take none.
            int n = mat.unlit ? 0
                              : LightSelection::Select(localLights_, worldCentre - extent, worldCentre + extent,
                                                       std::span<int>(chosen, static_cast<size_t>(lightsPerObject)));
            PlainBatch batch;
            bool shadowed = false;
            for (int i = 0; i < kLightSlots; ++i) {
                // Select's numbers index localLights_, and the table holds the directional lights
                // ahead of those, so they are shifted. With one directional light, choices 2 and 0
                // become slots 3, 1, -1, -1.
                int index = i < n ? directionalCount_ + chosen[i] : -1;
                batch.slots[i] = static_cast<float>(index);
                // The index >= 0 test matters when shadowIndex_ is -1, because an unused slot is
                // -1 too and would otherwise match it.
                shadowed = shadowed || (index >= 0 && index == shadowIndex_);
            }
            // Two lights with the torch among them give 2 * 2 + 1 = variant 5; an unlit mesh gets
            // variant 0.
            batch.variant = n * 2 + (shadowed ? 1 : 0);
            batch.material = mat;
            batch.baseColor = base;
            std::string texture = !mat.texture.empty() ? mat.texture : baseTexture;
            char key[320];
            // Meshes merge when their texture, colours, flags and slots print alike. Slot order
            // counts, so lights 1, 2 and 2, 1 make two batches. The variant needs no place in the
            // key, as it follows from the slots.
            std::snprintf(key, sizeof key, "%s|%g %g %g %g|%g %g %g|%g %g|%d%d|%g %g %g|%g %g %g %g", texture.c_str(),
                          mat.color.r, mat.color.g, mat.color.b, mat.color.a, mat.emission.r, mat.emission.g,
                          mat.emission.b, mat.textureScale.x, mat.textureScale.y, mat.transparent, mat.unlit, base.r,
                          base.g, base.b, batch.slots[0], batch.slots[1], batch.slots[2], batch.slots[3]);
            Merged& out = merged[key];
            // Distance from the eye to the near side of the bounding sphere: 5 away with radius 2
            // gives 3. An eye inside the sphere gives 0.
            float gap = std::max(0.0f, Distance(worldCentre, eye) - worldRadius);
            // The batch is overwritten by each member just below, so the smallest gap so far has
            // to be carried over first. Empty indices mark a new batch, which is why append comes
            // after this test.
            if (out.indices.empty() || gap < out.batch.eyeGap) batch.eyeGap = gap;
            else batch.eyeGap = out.batch.eyeGap;
            out.batch = batch;
            out.texture = texture;
            append(out);
            (mat.transparent ? transparentTriangles_
                             : opaqueTriangles_) += static_cast<int64_t>(mesh->indices.size() / 3);
            objectLights_ += n;
        }
        for (auto& [key, m] : merged) {
            PlainBatch b = m.batch;
            b.texture = Texture(world, m.texture);
            Upload(b, m.vertices, m.indices);
            (b.material.transparent ? transparent_ : opaque_).push_back(b);
        }
        // Nearest first, as the renderer orders its opaque groups; the far ones first for blending.
        std::sort(opaque_.begin(), opaque_.end(),
                  [](const PlainBatch& x, const PlainBatch& y) { return x.eyeGap < y.eyeGap; });
        std::sort(transparent_.begin(), transparent_.end(),
                  [](const PlainBatch& x, const PlainBatch& y) { return x.eyeGap > y.eyeGap; });
        // With no casters the batch keeps indices at 0, which DrawFrame and drawCalls read as
        // having no shadow pass.
        if (!casters.indices.empty()) Upload(casterBatch_, casters.vertices, casters.indices);
        // The shadow map, as the renderer makes it.
        gl_.GenTextures(1, &shadowTexture_);
        // The map is made even without a torch, because DrawFrame binds it to unit 1 regardless.
        gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Renderer::kShadowMapSize, Renderer::kShadowMapSize, 0,
                       GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A shadow sampler reading this texture gets the outcome of a comparison, 1 where the
        // reference depth is at most the stored one, instead of the depth itself.
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl_.GenFramebuffers(1, &shadowFbo_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        const GLenum none = GL_NONE;
        // The framebuffer has depth and no colour attachment, so drawing to and reading from
        // colour are both turned off for it.
        gl_.DrawBuffers(1, &none);
        gl_.ReadBuffer(GL_NONE);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        viewProjection_ = viewProjection;
        eye_ = eye;
    }

    // Draws the frozen view: matrices, lights and batches come from Build, and the camera supplies
    // just the background colour, so moving it afterwards would not move the picture. The renderer
    // draws in the same context between rounds, hence the state set afresh here.
    void DrawFrame(const Camera& camera, const RenderSettings& settings) {
        if (torch_ && casterBatch_.indices > 0) {
            gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            gl_.Viewport(0, 0, Renderer::kShadowMapSize, Renderer::kShadowMapSize);
            // glClear obeys the depth mask, so the mask has to be on before the clear or the old
            // shadow depths would stay.
            gl_.DepthMask(GL_TRUE);
            gl_.Clear(GL_DEPTH_BUFFER_BIT);
            gl_.UseProgram(depth_.id());
            gl_.UniformMatrix4fv(depth_.Uniform(gl_, "uViewProjection"), 1, GL_FALSE, torchMatrix_.m);
            gl_.Enable(GL_POLYGON_OFFSET_FILL);
            // Pushes the stored depths away from the light, more on steep surfaces, so that a lit
            // surface does not shadow itself through rounding.
            gl_.PolygonOffset(1.5f, 3.0f);
            // Both sides of a triangle cast, so thin or open meshes block the light whichever way
            // they face.
            gl_.Disable(GL_CULL_FACE);
            gl_.BindVertexArray(casterBatch_.vao);
            gl_.DrawElements(GL_TRIANGLES, casterBatch_.indices, GL_UNSIGNED_INT, nullptr);
            gl_.Disable(GL_POLYGON_OFFSET_FILL);
            gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        gl_.Viewport(0, 0, kWidth, kHeight);
        gl_.Enable(GL_DEPTH_TEST);
        // The shading pass draws the same surfaces at the depth already stored. GL_LESS would
        // reject them and leave the background.
        gl_.DepthFunc(GL_LEQUAL);
        gl_.Enable(GL_CULL_FACE);
        gl_.CullFace(GL_BACK);
        // Front faces are wound clockwise here, the reverse of GL's default; with the default,
        // culling would drop the sides facing the eye.
        gl_.FrontFace(GL_CW);
        gl_.Disable(GL_BLEND);
        gl_.DepthMask(GL_TRUE);
        Color bg = camera.backgroundColor;
        gl_.ClearColor(bg.r, bg.g, bg.b, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // Depth first, as the renderer does, then shading where the depth is equal.
        gl_.UseProgram(depth_.id());
        gl_.UniformMatrix4fv(depth_.Uniform(gl_, "uViewProjection"), 1, GL_FALSE, viewProjection_.m);
        // The pre-pass writes depth alone, so the costly lit shader later runs for the surfaces
        // that end up visible.
        gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        for (const PlainBatch& b : opaque_) {
            gl_.BindVertexArray(b.vao);
            gl_.DrawElements(GL_TRIANGLES, b.indices, GL_UNSIGNED_INT, nullptr);
        }
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Depth is settled from here on. The transparent batches are still tested against it but
        // do not write, so one does not hide another drawn after it.
        gl_.DepthMask(GL_FALSE);
        gl_.ActiveTexture(GL_TEXTURE1);
        // Unit 1 matches the uShadowMap value set in Shade. Unit 0 is made active again because
        // Shade binds each batch's texture to whichever unit is active.
        gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
        gl_.ActiveTexture(GL_TEXTURE0);
        // Makes the first batch of each variant upload the camera and light values again, so that
        // cost is part of each frame.
        for (bool& set : cameraSet_) set = false;
        for (const PlainBatch& b : opaque_) Shade(b, settings);
        gl_.Enable(GL_BLEND);
        gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const PlainBatch& b : transparent_) Shade(b, settings);
        gl_.Disable(GL_BLEND);
        // Left on, because a later depth clear would otherwise have no effect.
        gl_.DepthMask(GL_TRUE);
        gl_.BindVertexArray(0);
    }

    // Opaque batches count twice, for the pre-pass and the shading. Ten opaque, two transparent
    // and a caster buffer make 10 * 2 + 2 + 1 = 23.
    int drawCalls() const {
        return static_cast<int>(opaque_.size()) * 2 + static_cast<int>(transparent_.size()) +
               (casterBatch_.indices > 0 ? 1 : 0);
    }
    int64_t triangles() const { return opaqueTriangles_ * 2 + transparentTriangles_ + shadowTriangles_; }
    int batches() const { return static_cast<int>(opaque_.size() + transparent_.size()); }
    int objectLights() const { return objectLights_; }
    int lights() const { return static_cast<int>(table_.size()); }

private:
    // The camera's light table as the renderer builds it: directional lights first, then the point
    // and spot lights whose reach the view sees, the nearest reach first, at most kMaxLights.
    void ChooseLights(World& world, const Mat4& viewProjection, Vec3 eye) {
        std::vector<Light*> lights = world.EnabledComponents<Light>();
        // The first enabled spot light that casts shadows becomes the torch, whether or not the
        // camera sees its reach. There is one shadow map, so the search stops there.
        for (Light* l : lights)
            if (l->type == LightType::Spot && l->shadows && l->shadowStrength > 0) {
                torch_ = l;
                break;
            }
        std::vector<std::pair<float, Light*>> chosen;
        for (Light* l : lights) {
            Vec3 p = l->transform().position();
            // The huge negative key sorts directional lights ahead of any real gap. A local
            // light's gap is negative while the eye is within its range: distance 2 and range 10
            // give -8.
            if (l->type == LightType::Directional) chosen.push_back({-1e30f, l});
            else if (l->range > 0 && Sees(viewProjection, p, l->range))
                chosen.push_back({Distance(p, eye) - l->range, l});
        }
        // Stable, so lights with equal keys, the directional ones among them, keep the order in
        // which the world lists them.
        std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Cuts from the far end. If the torch is cut or out of view, shadowIndex_ stays -1 and no
        // batch takes a shadowed variant.
        if (chosen.size() > static_cast<size_t>(Renderer::kMaxLights))
            chosen.resize(static_cast<size_t>(Renderer::kMaxLights));
        for (auto& [gap, l] : chosen) {
            Vec3 p = l->transform().position(), f = l->transform().forward();
            if (l == torch_) shadowIndex_ = static_cast<int>(table_.size());
            // table_ and localLights_ grow in step: localLights_[i] is table_[directionalCount_ +
            // i], which Build relies on when it turns a choice into a slot.
            table_.push_back(l);
            if (l->type == LightType::Directional) ++directionalCount_;
            else localLights_.push_back({l->type, p, f, std::max(l->range, 0.0f), l->spotAngle});
        }
        if (torch_) {
            const Transform& t = torch_->transform();
            float range = std::max(torch_->range, 0.1f);
            // One hundredth of the range, but at least 0.1 and at most half the range, so the near
            // plane stays in front of the far one. Range 20 gives 0.2, range 5 gives 0.1 and range
            // 0.1 gives 0.05.
            float nearPlane = std::min(std::max(0.1f, range * 0.01f), range * 0.5f);
            // The cone's full angle is the field of view, held below 180 degrees, where a
            // perspective matrix breaks down. The aspect is 1 because the map is square.
            torchMatrix_ = Mat4::Perspective(std::clamp(torch_->spotAngle, 1.0f, 170.0f), 1.0f, nearPlane, range) *
                           Mat4::View(t.position(), t.rotation());
        }
    }

    // The lit variant of a batch, its camera uniforms set once per frame, then its draw.
    void Shade(const PlainBatch& b, const RenderSettings& settings) {
        const ShaderProgram& program = lit_[static_cast<size_t>(b.variant)];
        GLuint p = program.id();
        // Looked up by name at each use. A uniform the variant does not have gives -1, and GL
        // ignores writes to that location.
        auto U = [&](const char* name) { return gl_.GetUniformLocation(p, name); };
        gl_.UseProgram(p);
        // Uniform values belong to a program, so each variant needs its own upload and its own
        // flag.
        if (!cameraSet_[static_cast<size_t>(b.variant)]) {
            cameraSet_[static_cast<size_t>(b.variant)] = true;
            gl_.UniformMatrix4fv(U("uViewProjection"), 1, GL_FALSE, viewProjection_.m);
            gl_.Uniform3f(U("uCameraPos"), eye_.x, eye_.y, eye_.z);
            gl_.Uniform3f(U("uAmbient"), settings.ambientColor.r, settings.ambientColor.g, settings.ambientColor.b);
            gl_.Uniform4f(U("uFog"), settings.fogStart, settings.fogEnd, settings.fog ? 1.0f : 0.0f, 0);
            gl_.Uniform3f(U("uFogColor"), settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
            std::vector<float> position, direction, color, cone;
            for (Light* l : table_) {
                Vec3 lp = l->transform().position(), f = l->transform().forward();
                float kind = l->type == LightType::Directional ? 0.0f : l->type == LightType::Point ? 1.0f : 2.0f;
                float halfAngle = std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad;
                float intensity = std::max(l->intensity, 0.0f);
                // The fourth component carries the kind of light: 0 directional, 1 point, 2 spot.
                // In the direction array it carries the range, kept above zero.
                position.insert(position.end(), {lp.x, lp.y, lp.z, kind});
                direction.insert(direction.end(), {f.x, f.y, f.z, std::max(l->range, 1e-3f)});
                color.insert(color.end(), {l->color.r * intensity, l->color.g * intensity, l->color.b * intensity, 0});
                const bool spot = l->type == LightType::Spot;
                // Cosines of the outer edge and of an inner edge at three quarters of the half
                // angle: a 60 degree spot gives about 0.866 and 0.924. Other lights get -2 and -1,
                // which no cosine falls below, so the cone does not limit them.
                cone.insert(cone.end(),
                            {spot ? std::cos(halfAngle) : -2.0f, spot ? std::cos(halfAngle * 0.75f) : -1.0f});
            }
            auto n = static_cast<GLsizei>(table_.size());
            gl_.Uniform1i(U("uDirectionalCount"), directionalCount_);
            if (n > 0) {
                gl_.Uniform4fv(U("uLightPosition"), n, position.data());
                gl_.Uniform4fv(U("uLightDirection"), n, direction.data());
                gl_.Uniform4fv(U("uLightColor"), n, color.data());
                gl_.Uniform2fv(U("uLightCone"), n, cone.data());
            }
            gl_.Uniform1i(U("uShadowLight"), shadowIndex_);
            gl_.Uniform1f(U("uShadowStrength"), torch_ ? torch_->shadowStrength : 0.0f);
            gl_.UniformMatrix4fv(U("uShadowMatrix"), 1, GL_FALSE, torchMatrix_.m);
            gl_.Uniform1i(U("uTexture"), 0);
            gl_.Uniform1i(U("uShadowMap"), 1);
        }
        const Material& m = b.material;
        gl_.Uniform4f(U("uColor"), m.color.r * b.baseColor.r, m.color.g * b.baseColor.g, m.color.b * b.baseColor.b,
                      m.color.a * b.baseColor.a);
        gl_.Uniform3f(U("uEmission"), m.emission.r, m.emission.g, m.emission.b);
        gl_.Uniform1i(U("uUnlit"), m.unlit ? 1 : 0);
        gl_.Uniform2f(U("uUvScale"), m.textureScale.x, m.textureScale.y);
        gl_.BindTexture(GL_TEXTURE_2D, b.texture);
        gl_.BindVertexArray(b.vao);
        // No array feeds attribute 11, so this constant reaches each vertex of the draw. It is
        // context state and not part of the vertex array, so it has to be set again for each
        // batch.
        gl_.VertexAttrib4f(11, b.slots[0], b.slots[1], b.slots[2], b.slots[3]);
        gl_.DrawElements(GL_TRIANGLES, b.indices, GL_UNSIGNED_INT, nullptr);
    }

    void Upload(PlainBatch& b, const std::vector<float>& vertices, const std::vector<uint32_t>& indices) {
        gl_.GenVertexArrays(1, &b.vao);
        gl_.GenBuffers(1, &b.vbo);
        gl_.GenBuffers(1, &b.ibo);
        gl_.BindVertexArray(b.vao);
        gl_.BindBuffer(GL_ARRAY_BUFFER, b.vbo);
        gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(), GL_STATIC_DRAW);
        for (GLuint a = 0; a < 3; ++a) gl_.EnableVertexAttribArray(a);
        // The vertices are interleaved as Build wrote them: 3 floats of position, 3 of normal and
        // 2 of texture coordinates, 32 bytes in all, starting at bytes 0, 12 and 24.
        gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
        gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
        gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
        // Already in world space: the per-instance matrices are constant identities.
        const float identity[7][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1},
                                      {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
        // Attributes 4 to 7 take the four vectors of the model matrix and 8 to 10 the three of the
        // normal matrix, ending just below the light slots at 11.
        for (GLuint a = 0; a < 7; ++a)
            gl_.VertexAttrib4f(4 + a, identity[a][0], identity[a][1], identity[a][2], identity[a][3]);
        // The vertex array remembers its index buffer, so this is bound while b.vao is, and the
        // nullptr in DrawElements then means the start of that buffer.
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                       GL_STATIC_DRAW);
        gl_.BindVertexArray(0);
        b.indices = static_cast<GLsizei>(indices.size());
    }

    // Returns one GL texture per path, made on first use. An empty path, or a file that cannot be
    // read or decoded, gives a single white pixel, so each batch has a texture to bind.
    GLuint Texture(World& world, const std::string& path) {
        if (auto it = textures_.find(path); it != textures_.end()) return it->second;
        Image image;
        image.width = image.height = 1;
        image.pixels = {255, 255, 255, 255};
        if (!path.empty()) {
            std::string error;
            if (auto bytes = world.assets().ReadText(path))
                if (auto decoded = Image::Decode(*bytes, error)) image = std::move(*decoded);
        }
        GLuint id = 0;
        gl_.GenTextures(1, &id);
        gl_.BindTexture(GL_TEXTURE_2D, id);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int level = 0;
        // The mipmap filter set below needs the chain complete down to 1x1. A 256x64 image takes
        // nine levels, its short side staying at 1 once it gets there; the loop relies on HalfSize
        // for that.
        for (Image mip = std::move(image);; mip = mip.HalfSize(), ++level) {
            gl_.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, mip.width, mip.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           mip.pixels.data());
            if (mip.width == 1 && mip.height == 1) break;
        }
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        textures_[path] = id;
        return id;
    }

    const GlFunctions& gl_;
    std::array<ShaderProgram, (kLightSlots + 1) * 2> lit_;
    std::array<bool, (kLightSlots + 1) * 2> cameraSet_{};
    ShaderProgram depth_;
    std::vector<PlainBatch> opaque_, transparent_;
    PlainBatch casterBatch_;
    std::map<std::string, GLuint> textures_;
    // Borrowed from the world and read again in each frame, as is torch_, so the scene has to stay
    // loaded from Build to the last DrawFrame.
    std::vector<Light*> table_;
    std::vector<LightReach> localLights_;
    // shadowIndex_ is the torch's place in table_, or -1 when it has none.
    int directionalCount_ = 0, shadowIndex_ = -1;
    Light* torch_ = nullptr;
    Mat4 torchMatrix_, viewProjection_;
    Vec3 eye_;
    GLuint shadowTexture_ = 0, shadowFbo_ = 0;
    int64_t opaqueTriangles_ = 0, transparentTriangles_ = 0, shadowTriangles_ = 0;
    int objectLights_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, and max raises that to 1, so there is always a
    // sample to divide by.
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Set before the window is opened, since SDL picks its video driver when it starts up; the
    // last argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions windowOptions;
    windowOptions.width = kWidth;
    windowOptions.height = kHeight;
    windowOptions.offscreen = true;
    windowOptions.vsync = false;
    std::string error;
    std::unique_ptr<Window> window = Window::Open(windowOptions, error);
    if (!window) {
        std::fprintf(stderr, "render_bench: no offscreen GL context: %s\n", error.c_str());
        return 1;
    }
    RegisterEngineTypes();
    zorvik::RegisterGameTypes();
    WorldOptions worldOptions;
    worldOptions.contentDirectory = ZORVIK_CONTENT_DIR;
    auto world = std::make_unique<World>(worldOptions);
    world->log().AddSink([](const LogRecord& r) {
        if (r.level != LogLevel::Info) std::fprintf(stderr, "%s\n", r.message.c_str());
    });
    Renderer& renderer = world->AddSubsystem(std::make_unique<Renderer>(*world, *window));
    renderer.SetQuality(RenderQuality{}); // the full look: scale 1, shadows, every light slot, fog
    if (!world->scenes().LoadBuildList() || !world->scenes().LoadSceneImmediate("GamePlayTQ")) return 1;
    for (int i = 0; i < 30; ++i) world->Step(1.0 / 60); // meshes, textures and shaders are ready
    // Time stands still from here: the view, the lights and what moves stay as they are, so the
    // plain loop's one-time choice stays the renderer's every frame.
    world->time().SetTimeScale(0);
    // A few steps with time stopped, so the figures copied next describe the still view that is
    // measured below.
    for (int i = 0; i < 5; ++i) world->Step(1.0 / 60);
    RenderStats stats = renderer.stats();
    Camera* camera = Camera::main(*world);
    if (!camera) {
        std::fprintf(stderr, "render_bench: the house has no camera\n");
        return 1;
    }

    PlainLoop plain(*window);
    // Passes the renderer's own limit of lights per object, so both sides choose under the same
    // rule.
    plain.Build(*world, *camera, renderer.quality().lightsPerObject);
    // Untimed frames let the driver finish its first-use work for these programs and buffers, and
    // the Finish after them keeps any leftover out of the first timed frame.
    for (int i = 0; i < 10; ++i) plain.DrawFrame(*camera, renderer.settings());
    const GlFunctions& gl = window->gl();
    gl.Finish();

    // Whole frames (to the end of the GPU's work), the CPU's part before it waits for the GPU,
    // and frames as a window runs them: present and go on, the window's fences bounding the frames
    // in flight, one glFinish at the end of the round.
    std::vector<double> ours, theirs, oursCpu, theirsCpu, oursFlowing, theirsFlowing;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < frames; ++i) {
            double start = Now();
            world->Step(1.0 / 60);
            // Both samples of a frame share one start: this one stops when the calls return, the
            // next after the GPU is done, so the second includes the first.
            oursCpu.push_back(Now() - start);
            gl.Finish();
            ours.push_back(Now() - start);
        }
        for (int i = 0; i < frames; ++i) {
            double start = Now();
            plain.DrawFrame(*camera, renderer.settings());
            // The plain loop is not part of the world, so presenting is done by hand, inside the
            // timed span.
            window->Swap();
            theirsCpu.push_back(Now() - start);
            gl.Finish();
            theirs.push_back(Now() - start);
        }
        double start = Now();
        for (int i = 0; i < frames; ++i) world->Step(1.0 / 60);
        // Inside the timed span, so work still queued at the end of the round is counted too.
        gl.Finish();
        // One averaged sample per round, where the finished frames give one each: with the
        // defaults, Median gets 5 values here and 600 there.
        oursFlowing.push_back((Now() - start) / frames);
        start = Now();
        for (int i = 0; i < frames; ++i) {
            plain.DrawFrame(*camera, renderer.settings());
            window->Swap();
        }
        gl.Finish();
        theirsFlowing.push_back((Now() - start) / frames);
    }
    benchmark::DoNotOptimize(stats);
    double oursMs = Median(ours) * 1000, theirsMs = Median(theirs) * 1000;
    double oursFlowMs = Median(oursFlowing) * 1000, theirsFlowMs = Median(theirsFlowing) * 1000;
    std::printf("render_bench: the house (GamePlayTQ) at %dx%d, %s\n", kWidth, kHeight, window->description().c_str());
    std::printf("  %d rounds of %d frames each, medians\n", rounds, frames);
    std::printf("  renderer : %7.2f ms/frame  %6.1f fps  %3d draw calls  %7lld triangles/frame (%d batches, %d drawn, "
                "%d culled, "
                "%d lights, %d object lights, shadow %s)\n",
                oursMs, 1000 / oursMs, stats.drawCalls, static_cast<long long>(stats.triangles), stats.batches,
                stats.meshesDrawn, stats.meshesCulled, stats.lights, stats.objectLights,
                stats.shadowMap ? "on" : "off");
    std::printf("  plain GL : %7.2f ms/frame  %6.1f fps  %3d draw calls  %7lld triangles/frame (%d batches merged per "
                "material and "
                "lights, %d lights, %d object lights; shadow, depth pre-pass, opaque, transparent)\n",
                theirsMs, 1000 / theirsMs, plain.drawCalls(), static_cast<long long>(plain.triangles()),
                plain.batches(), plain.lights(), plain.objectLights());
    // A ratio of times, so above 1 the renderer is the slower: 12 ms against 10 ms prints 1.20.
    std::printf("  ratio renderer / plain GL, finished frames: %.2f\n", oursMs / theirsMs);
    std::printf("  as a window runs (no glFinish per frame): renderer %.1f fps (%.2f ms), plain GL %.1f fps (%.2f ms), "
                "ratio %.2f\n",
                1000 / oursFlowMs, oursFlowMs, 1000 / theirsFlowMs, theirsFlowMs, oursFlowMs / theirsFlowMs);
    std::printf("  CPU part of a frame (submit, before waiting for the GPU): renderer %.2f ms (whole World::Step), "
                "plain GL %.2f ms\n",
                Median(oursCpu) * 1000, Median(theirsCpu) * 1000);
    // The renderer was built on the window, so the world holding it goes first, while the window
    // and its context still exist. The window, declared before the other two, is destroyed last.
    world.reset();
    return 0;
}
