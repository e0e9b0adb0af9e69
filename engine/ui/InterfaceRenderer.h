#pragma once
// Draws the interface system's draw list as one 2D pass over the 3D scene: one vertex buffer,
// one draw call per run of triangles sharing a texture, alpha blended, no depth. Sprites and font
// atlases become textures on first use. Only the renderer's overlay pass calls it.

#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/ui/InterfaceSystem.h"

#include <map>
#include <string>

namespace engine {

class InterfaceRenderer {
public:
    explicit InterfaceRenderer(World& world) : world_(world) {}
    void Draw(InterfaceSystem& ui, const OverlayContext& context);
    // Draw calls in the last pass.
    int drawCalls() const { return drawCalls_; }

private:
    unsigned Texture(InterfaceSystem& ui, const GlFunctions& gl, const std::string& key);
    // Uploads a raw image's code-set pixels when they changed since the last upload.
    void UploadCodeTexture(const GlFunctions& gl, const RawImage& raw);

    World& world_;
    bool ready_ = false;
    bool broken_ = false;
    ShaderProgram shader_; // GL objects live as long as the context; nothing is deleted at shutdown
    unsigned program_ = 0, vao_ = 0, vbo_ = 0;
    int screenLocation_ = -1, textureLocation_ = -1, alphaOnlyLocation_ = -1;
    size_t capacity_ = 0;
    std::map<std::string, unsigned> textures_;
    std::map<std::string, uint64_t> codeTextureVersions_;
    UiDrawList list_;
    int drawCalls_ = 0;
};

} // namespace engine
