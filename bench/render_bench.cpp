// Frame cost of the renderer on the sample room scaled to 300 mesh renderers, 1280x720,
// offscreen (Mesa llvmpipe here), against a plain GL loop drawing the same triangles in the same
// run: the same lit shader, lights, fog and torch shadow, but every visible triangle pre-moved
// into world space and merged per material once, so each frame is one draw call per material
// (and one per material for the shadow), with no scene walk, culling or instance uploads.
// Rounds of the two alternate, so both see the same machine; medians are reported.
//
//   build/bench/render_bench [frames-per-round] [rounds]
#include "engine/core/AssetSource.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/FreeLookCamera.h"
#include "engine/render/GltfReader.h"
#include "engine/render/Image.h"
#include "engine/render/Light.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/app/EngineTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShaderSources.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTargetRenderers = 300;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Adds copies of the room's furniture on a grid until the scene holds kTargetRenderers.
int ScaleScene(World& world) {
    const char* templates[] = {"Furniture/Crate", "Furniture/Red Box", "Furniture/Barrel", "Furniture/Ball",
                               "Furniture/Mannequin", "Furniture/Table", "Furniture/Small Crate"};
    int count = static_cast<int>(world.FindObjectsOfType<MeshRenderer>().size());
    int placed = 0;
    for (int level = 0; level < 3 && count < kTargetRenderers; ++level)
        for (float z = -2.0f; z <= 4.6f && count < kTargetRenderers; z += 0.55f)
            for (float x = -3.6f; x <= 3.6f && count < kTargetRenderers; x += 0.6f) {
                GameObject* original = world.FindByPath(templates[placed % 7]);
                GameObject* copy = world.Instantiate(*original, {x, 0.15f + level * 0.9f, z}, Quat::Euler(0, placed * 37.0f, 0));
                copy->transform().SetLocalScale(original->transform().localScale() * 0.3f);
                count += static_cast<int>(copy->GetComponentsInChildren<MeshRenderer>().size());
                ++placed;
            }
    return count;
}

bool Sees(const Mat4& viewProjection, Vec3 c, float r) {
    for (int i = 0; i < 3; ++i)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n{viewProjection.At(3, 0) + sign * viewProjection.At(i, 0), viewProjection.At(3, 1) + sign * viewProjection.At(i, 1),
                   viewProjection.At(3, 2) + sign * viewProjection.At(i, 2)};
            float d = viewProjection.At(3, 3) + sign * viewProjection.At(i, 3);
            float len = n.Length();
            if ((Dot(n, c) + d) / len < -r) return false;
        }
    return true;
}

// The plain loop's scene: one static vertex buffer per material, and what it takes to draw it.
struct PlainBatch {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indices = 0;
    Material material;
    Color baseColor{1, 1, 1, 1};
    GLuint texture = 0;
};

class PlainLoop {
public:
    explicit PlainLoop(const Window& window) : gl_(window.gl()) {
        std::string error, header = window.ShaderHeader();
        std::string inputs = shaders::kInstancedInputs;
        // The renderer's fullest variant: four light slots and the shadow lookup.
        const std::string litHeader = header + "#define LOCAL_LIGHTS 4\n#define SHADOWED 1\n";
        if (!lit_.Build(gl_, "lit", litHeader, inputs + shaders::kLitVertex, shaders::kLitFragment, error) ||
            !depth_.Build(gl_, "depth", header, inputs + shaders::kDepthVertex, shaders::kDepthFragment, error)) {
            std::fprintf(stderr, "plain loop: %s\n", error.c_str());
            std::exit(1);
        }
    }

    // Takes the triangles the renderer draws (its culling test, on the same bounds) into world space.
    void Build(World& world, const Camera& camera) {
        const Mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        struct Merged {
            std::vector<float> vertices;
            std::vector<uint32_t> indices;
            Material material;
            Color baseColor{1, 1, 1, 1};
            std::string texture;
        };
        std::map<std::string, Merged> merged;  // keyed by material and mesh look
        std::map<std::string, MeshData> meshes;
        std::map<std::string, GltfReadResult> models;
        for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
            if (!r->isActiveAndEnabled()) continue;
            MeshData* mesh = nullptr;
            Color base{1, 1, 1, 1};
            std::string baseTexture;
            if (r->mesh.starts_with("builtin:")) {
                if (!meshes.contains(r->mesh)) meshes[r->mesh] = *MakeBuiltinMesh(r->mesh.substr(8));
                mesh = &meshes[r->mesh];
            } else {
                if (!models.contains(r->mesh)) models[r->mesh] = LoadGltf(world.assets(), r->mesh);
                mesh = &models[r->mesh].mesh;
                base = models[r->mesh].baseColor;
                baseTexture = models[r->mesh].baseColorTexture;
            }
            const Transform& t = r->transform();
            Mat4 model = Mat4::TRS(t.position(), t.rotation(), t.lossyScale());
            Vec3 lo = mesh->BoundsMin(), hi = mesh->BoundsMax(), centre = (lo + hi) * 0.5f;
            float radius = 0;
            for (Vec3 p : mesh->positions) radius = std::max(radius, Distance(p, centre));
            Vec3 s = t.lossyScale();
            if (!Sees(viewProjection, model.MultiplyPoint3x4(centre), radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)})))
                continue;
            Mat4 normalMatrix = model.Inverse().Transposed();
            const Material& m = r->material;
            std::string texture = !m.texture.empty() ? m.texture : baseTexture;
            char key[256];
            std::snprintf(key, sizeof key, "%s|%g %g %g %g|%g %g %g|%g %g|%d%d|%g %g %g", texture.c_str(), m.color.r, m.color.g, m.color.b,
                          m.color.a, m.emission.r, m.emission.g, m.emission.b, m.textureScale.x, m.textureScale.y, m.transparent, m.unlit,
                          base.r, base.g, base.b);
            Merged& out = merged[key];
            out.material = m;
            out.baseColor = base;
            out.texture = texture;
            auto first = static_cast<uint32_t>(out.vertices.size() / 8);
            for (size_t i = 0; i < mesh->positions.size(); ++i) {
                Vec3 p = model.MultiplyPoint3x4(mesh->positions[i]);
                Vec3 n = normalMatrix.MultiplyVector(mesh->normals[i]).Normalized();
                Vec2 uv = mesh->uvs[i];
                out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
            }
            for (uint32_t index : mesh->indices) out.indices.push_back(first + index);
            triangles_ += static_cast<int64_t>(mesh->indices.size() / 3);
        }
        for (auto& [key, m] : merged) {
            PlainBatch b;
            b.material = m.material;
            b.baseColor = m.baseColor;
            b.texture = Texture(world, m.texture);
            gl_.GenVertexArrays(1, &b.vao);
            gl_.GenBuffers(1, &b.vbo);
            gl_.GenBuffers(1, &b.ibo);
            gl_.BindVertexArray(b.vao);
            gl_.BindBuffer(GL_ARRAY_BUFFER, b.vbo);
            gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices.size() * 4), m.vertices.data(), GL_STATIC_DRAW);
            for (GLuint a = 0; a < 3; ++a) gl_.EnableVertexAttribArray(a);
            gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
            gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
            gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
            // Already in world space: the per-instance matrices are constant identities.
            const float identity[7][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
            for (GLuint a = 0; a < 7; ++a) gl_.VertexAttrib4f(4 + a, identity[a][0], identity[a][1], identity[a][2], identity[a][3]);
            gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
            gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices.size() * 4), m.indices.data(), GL_STATIC_DRAW);
            gl_.BindVertexArray(0);
            b.indices = static_cast<GLsizei>(m.indices.size());
            batches_.push_back(b);
        }
        // The shadow map, as the renderer makes it.
        gl_.GenTextures(1, &shadowTexture_);
        gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Renderer::kShadowMapSize, Renderer::kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                       GL_UNSIGNED_INT, nullptr);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        gl_.GenFramebuffers(1, &shadowFbo_);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        const GLenum none = GL_NONE;
        gl_.DrawBuffers(1, &none);
        gl_.ReadBuffer(GL_NONE);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void DrawFrame(World& world, const Camera& camera, const RenderSettings& settings) {
        // Lights as the renderer sets them: the torch (with its shadow) and the lamp.
        std::vector<Light*> lights;
        for (Light* l : world.FindObjectsOfType<Light>()) lights.push_back(l);
        Light* torch = nullptr;
        for (Light* l : lights)
            if (l->type == LightType::Spot && l->shadows) torch = l;
        Mat4 shadowMatrix;
        if (torch) {
            const Transform& t = torch->transform();
            float range = std::max(torch->range, 0.1f);
            shadowMatrix = Mat4::Perspective(torch->spotAngle, 1, std::min(std::max(0.1f, range * 0.01f), range * 0.5f), range) *
                           Mat4::View(t.position(), t.rotation());
            gl_.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            gl_.Viewport(0, 0, Renderer::kShadowMapSize, Renderer::kShadowMapSize);
            gl_.DepthMask(GL_TRUE);
            gl_.Clear(GL_DEPTH_BUFFER_BIT);
            gl_.UseProgram(depth_.id());
            gl_.UniformMatrix4fv(depth_.Uniform(gl_, "uViewProjection"), 1, GL_FALSE, shadowMatrix.m);
            gl_.Enable(GL_POLYGON_OFFSET_FILL);
            gl_.PolygonOffset(1.5f, 3.0f);
            gl_.Disable(GL_CULL_FACE);
            for (const PlainBatch& b : batches_) {
                if (b.material.transparent) continue;
                gl_.BindVertexArray(b.vao);
                gl_.DrawElements(GL_TRIANGLES, b.indices, GL_UNSIGNED_INT, nullptr);
            }
            gl_.Disable(GL_POLYGON_OFFSET_FILL);
            gl_.Enable(GL_CULL_FACE);
            gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        gl_.Viewport(0, 0, kWidth, kHeight);
        gl_.Enable(GL_DEPTH_TEST);
        gl_.DepthFunc(GL_LEQUAL);
        gl_.Enable(GL_CULL_FACE);
        gl_.FrontFace(GL_CW);
        Color bg = camera.backgroundColor;
        gl_.ClearColor(bg.r, bg.g, bg.b, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        const Mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        GLuint p = lit_.id();
        auto U = [&](const char* name) { return gl_.GetUniformLocation(p, name); };
        gl_.UseProgram(p);
        gl_.UniformMatrix4fv(U("uViewProjection"), 1, GL_FALSE, viewProjection.m);
        Vec3 eye = camera.transform().position();
        gl_.Uniform3f(U("uCameraPos"), eye.x, eye.y, eye.z);
        gl_.Uniform3f(U("uAmbient"), settings.ambientColor.r, settings.ambientColor.g, settings.ambientColor.b);
        gl_.Uniform4f(U("uFog"), settings.fogStart, settings.fogEnd, settings.fog ? 1.0f : 0.0f, 0);
        gl_.Uniform3f(U("uFogColor"), settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
        std::vector<float> position, direction, color, cone;
        int shadowIndex = -1, directionalCount = 0;
        std::vector<Light*> ordered;
        for (Light* l : lights)
            if (l->type == LightType::Directional) ordered.push_back(l);
        directionalCount = static_cast<int>(ordered.size());
        for (Light* l : lights)
            if (l->type != LightType::Directional) ordered.push_back(l);
        for (Light* l : ordered) {
            Vec3 lp = l->transform().position(), f = l->transform().forward();
            float kind = l->type == LightType::Directional ? 0.0f : l->type == LightType::Point ? 1.0f : 2.0f;
            float half = l->spotAngle * 0.5f * kDegToRad;
            if (l == torch) shadowIndex = static_cast<int>(position.size() / 4);
            position.insert(position.end(), {lp.x, lp.y, lp.z, kind});
            direction.insert(direction.end(), {f.x, f.y, f.z, l->range});
            color.insert(color.end(), {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 0});
            const bool spot = l->type == LightType::Spot;
            cone.insert(cone.end(), {spot ? std::cos(half) : -2.0f, spot ? std::cos(half * 0.75f) : -1.0f});
        }
        auto n = static_cast<GLsizei>(ordered.size());
        gl_.Uniform1i(U("uDirectionalCount"), directionalCount);
        gl_.Uniform4fv(U("uLightPosition"), n, position.data());
        gl_.Uniform4fv(U("uLightDirection"), n, direction.data());
        gl_.Uniform4fv(U("uLightColor"), n, color.data());
        gl_.Uniform2fv(U("uLightCone"), n, cone.data());
        // Every triangle gets the first four point and spot lights, without the renderer's choosing.
        float slots[4];
        for (int i = 0; i < 4; ++i) slots[i] = directionalCount + i < n ? static_cast<float>(directionalCount + i) : -1.0f;
        gl_.Uniform1i(U("uShadowLight"), shadowIndex);
        gl_.Uniform1f(U("uShadowStrength"), torch ? torch->shadowStrength : 0.0f);
        gl_.UniformMatrix4fv(U("uShadowMatrix"), 1, GL_FALSE, shadowMatrix.m);
        gl_.Uniform1i(U("uTexture"), 0);
        gl_.Uniform1i(U("uShadowMap"), 1);
        gl_.ActiveTexture(GL_TEXTURE1);
        gl_.BindTexture(GL_TEXTURE_2D, shadowTexture_);
        gl_.ActiveTexture(GL_TEXTURE0);
        // Depth first, as the renderer does, then shading where the depth is equal.
        gl_.UseProgram(depth_.id());
        gl_.UniformMatrix4fv(depth_.Uniform(gl_, "uViewProjection"), 1, GL_FALSE, viewProjection.m);
        gl_.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        for (const PlainBatch& b : batches_) {
            if (b.material.transparent) continue;
            gl_.BindVertexArray(b.vao);
            gl_.DrawElements(GL_TRIANGLES, b.indices, GL_UNSIGNED_INT, nullptr);
        }
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.DepthMask(GL_FALSE);
        gl_.UseProgram(p);
        for (const PlainBatch& b : batches_) {
            const Material& m = b.material;
            gl_.Uniform4f(U("uColor"), m.color.r * b.baseColor.r, m.color.g * b.baseColor.g, m.color.b * b.baseColor.b, m.color.a * b.baseColor.a);
            gl_.Uniform3f(U("uEmission"), m.emission.r, m.emission.g, m.emission.b);
            gl_.Uniform1i(U("uUnlit"), m.unlit ? 1 : 0);
            gl_.Uniform2f(U("uUvScale"), m.textureScale.x, m.textureScale.y);
            gl_.BindTexture(GL_TEXTURE_2D, b.texture);
            gl_.BindVertexArray(b.vao);
            gl_.VertexAttrib4f(11, slots[0], slots[1], slots[2], slots[3]);
            gl_.DrawElements(GL_TRIANGLES, b.indices, GL_UNSIGNED_INT, nullptr);
        }
        gl_.DepthMask(GL_TRUE);
        gl_.BindVertexArray(0);
    }

    // Shading and depth pre-pass, and the shadow pass when there is one.
    int drawCalls(bool shadow) const { return static_cast<int>(batches_.size()) * (shadow ? 3 : 2); }
    int64_t triangles() const { return triangles_; }

private:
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
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        gl_.GenerateMipmap(GL_TEXTURE_2D);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        textures_[path] = id;
        return id;
    }

    const GlFunctions& gl_;
    ShaderProgram lit_, depth_;
    std::vector<PlainBatch> batches_;
    std::map<std::string, GLuint> textures_;
    GLuint shadowTexture_ = 0, shadowFbo_ = 0;
    int64_t triangles_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 120;
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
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
    RegisterEngineTypes();  // the sample room holds physics, audio and interface parts too
    WorldOptions worldOptions;
    worldOptions.contentDirectory = ZORVIK_CONTENT_DIR;
    auto world = std::make_unique<World>(worldOptions);
    world->log().AddSink([](const LogRecord& r) {
        if (r.level != LogLevel::Info) std::fprintf(stderr, "%s\n", r.message.c_str());
    });
    Renderer& renderer = world->AddSubsystem(std::make_unique<Renderer>(*world, *window));
    if (!world->scenes().LoadBuildList() || !world->scenes().LoadSceneImmediate("SampleRoom")) return 1;
    int renderers = ScaleScene(*world);
    // Stand in the front corner so the room and its furniture fill the view.
    Camera* camera = Camera::main(*world);
    camera->transform().SetPosition({-3.4f, 2.2f, -4.5f});
    camera->transform().SetEulerAngles({18, 32, 0});
    // No walking here: the view stays where it is put.
    camera->gameObject().GetComponent<FreeLookCamera>()->SetEnabled(false);
    for (int i = 0; i < 30; ++i) world->Step(1.0 / 60);  // meshes, textures and shaders are ready
    RenderStats stats = renderer.stats();

    PlainLoop plain(*window);
    plain.Build(*world, *camera);
    for (int i = 0; i < 10; ++i) plain.DrawFrame(*world, *camera, renderer.settings());
    window->gl().Finish();

    const GlFunctions& gl = window->gl();
    // Whole frames (to the end of the GPU's work), and the CPU's part before it waits for the GPU.
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < frames; ++i) {
            double start = Now();
            world->Step(1.0 / 60);
            oursCpu.push_back(Now() - start);
            gl.Finish();
            ours.push_back(Now() - start);
        }
        for (int i = 0; i < frames; ++i) {
            double start = Now();
            plain.DrawFrame(*world, *camera, renderer.settings());
            window->Swap();
            theirsCpu.push_back(Now() - start);
            gl.Finish();
            theirs.push_back(Now() - start);
        }
    }
    benchmark::DoNotOptimize(stats);
    double oursMs = Median(ours) * 1000, theirsMs = Median(theirs) * 1000;
    // The renderer's count also holds the outline, the line and the particles, which the plain loop leaves out.
    int64_t meshTriangles = plain.triangles();
    std::printf("render_bench: sample room scaled to %d mesh renderers, %dx%d, %s\n", renderers, kWidth, kHeight,
                window->description().c_str());
    std::printf("  %d rounds of %d frames each, medians\n", rounds, frames);
    std::printf("  renderer : %7.2f ms/frame  %6.1f fps  %3d draw calls  %7lld triangles/frame (%d batches, %d drawn, %d culled, shadow %s)\n",
                oursMs, 1000 / oursMs, stats.drawCalls, static_cast<long long>(stats.triangles), stats.batches, stats.meshesDrawn,
                stats.meshesCulled, stats.shadowMap ? "on" : "off");
    std::printf("  plain GL : %7.2f ms/frame  %6.1f fps  %3d draw calls  %7lld triangles/frame (merged per material, depth pre-pass and shadow included)\n",
                theirsMs, 1000 / theirsMs, plain.drawCalls(stats.shadowMap), static_cast<long long>(meshTriangles * (stats.shadowMap ? 3 : 2)));
    std::printf("  ratio renderer / plain GL: %.2f (goal <= 1.5)\n", oursMs / theirsMs);
    std::printf("  CPU part of a frame (submit, before waiting for the GPU): renderer %.2f ms (whole World::Step), plain GL %.2f ms\n",
                Median(oursCpu) * 1000, Median(theirsCpu) * 1000);
    world.reset();
    return 0;
}
