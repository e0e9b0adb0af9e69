/*
 * Turns the interface's draw list into GL calls. The first Draw builds the shader and vertex
 * layout; each later one rebuilds the list, brings the textures up to date, uploads the vertices
 * and draws batch by batch. Textures are cached by key, which is either a font name behind
 * "font:", an asset path, empty for a plain quad, or a raw image's own key. Code-set pixels enter
 * that cache first, so the general lookup finds them there instead of trying to read a file.
 */
#include "engine/ui/InterfaceRenderer.h"

#include "engine/core/AssetSource.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/Image.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Window.h"
#include "engine/ui/FontAtlas.h"
#include "engine/ui/RawImage.h"

#include <cstddef>

namespace engine {

namespace {

// Positions arrive in screen pixels with the origin at the bottom left and are mapped to the range
// -1 to 1: x 960 on a screen 1280 wide becomes 0.5.
constexpr const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Font atlases hold coverage in the red channel; sprites are full colour.
constexpr const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    fragColor = uAlphaOnly == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

unsigned Upload(const GlFunctions& gl, int w, int h, const void* rgba) {
    GLuint id = 0;
    gl.GenTextures(1, &id);
    gl.BindTexture(GL_TEXTURE_2D, id);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // No mipmaps are uploaded, and GL's default minifying filter needs them; without this line the
    // texture would be incomplete and would not sample properly.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

} // namespace

unsigned InterfaceRenderer::Texture(InterfaceSystem& ui, const GlFunctions& gl, const std::string& key) {
    auto it = textures_.find(key);
    if (it != textures_.end()) return it->second;
    unsigned id = 0;
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    if (key.rfind("font:", 0) == 0) {
        if (const FontAtlas* font = ui.Font(key.substr(5))) {
            // Coverage is copied into all four channels so fonts can use the same RGBA upload as
            // sprites; the shader reads only the red one.
            std::vector<uint8_t> rgba(font->pixels().size() * 4);
            for (size_t i = 0; i < font->pixels().size(); ++i)
                for (size_t k = 0; k < 4; ++k) rgba[i * 4 + k] = font->pixels()[i];
            id = Upload(gl, FontAtlas::kSize, FontAtlas::kSize, rgba.data());
        }
    } else if (!key.empty()) {
        std::string error;
        std::optional<Image> image;
        // The else belongs to a failed read. When the bytes arrive but do not decode, the error
        // text is the one passed to Decode.
        if (auto bytes = world_.assets().Read(key, Image::kMaxFileBytes, error)) image = Image::Decode(*bytes, error);
        else error = "cannot be read: " + error;
        if (image) id = Upload(gl, image->width, image->height, image->pixels.data());
        else world_.log().Warning("interface sprite '" + key + "': " + error + "; drawn as a plain quad");
    }
    // Reached for an empty key, a font that is not available and a sprite that failed. White
    // leaves the vertex colour unchanged, and caching the result below means a bad sprite is read
    // and warned about once, not every frame.
    if (id == 0) id = Upload(gl, 1, 1, kWhite);
    textures_[key] = id;
    return id;
}

void InterfaceRenderer::UploadCodeTexture(const GlFunctions& gl, const RawImage& raw) {
    std::string key = raw.TextureKey();
    auto it = textures_.find(key);
    // Indexing creates a zero entry for a new key. As that could equal the image's own version,
    // the test below also requires the texture to exist.
    uint64_t& version = codeTextureVersions_[key];
    if (it != textures_.end() && version == raw.pixelsVersion()) return;
    if (it == textures_.end()) {
        textures_[key] = Upload(gl, raw.pixelWidth(), raw.pixelHeight(), raw.pixels().data());
    } else {
        // Keeps the texture id and its filter settings but defines the storage anew, so the pixel
        // size may differ from the last upload.
        gl.BindTexture(GL_TEXTURE_2D, it->second);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, raw.pixelWidth(), raw.pixelHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      raw.pixels().data());
    }
    version = raw.pixelsVersion();
}

void InterfaceRenderer::Draw(InterfaceSystem& ui, const OverlayContext& context) {
    drawCalls_ = 0;
    // A failed shader build is not tried again, so its error is logged once rather than every
    // frame.
    if (broken_) return;
    const GlFunctions& gl = context.gl;
    if (!ready_) {
        std::string error;
        if (!shader_.Build(gl, "interface shader", context.window.ShaderHeader(), kVertex, kFragment, error)) {
            world_.log().Error("interface: " + error + "; the interface is not drawn");
            broken_ = true;
            return;
        }
        program_ = shader_.id();
        screenLocation_ = gl.GetUniformLocation(program_, "uScreen");
        textureLocation_ = gl.GetUniformLocation(program_, "uTexture");
        alphaOnlyLocation_ = gl.GetUniformLocation(program_, "uAlphaOnly");
        gl.GenVertexArrays(1, &vao_);
        gl.GenBuffers(1, &vbo_);
        gl.BindVertexArray(vao_);
        // The buffer must be bound before the attribute pointers are set, because the vertex array
        // records the buffer bound at that moment.
        gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
        gl.EnableVertexAttribArray(0);
        gl.EnableVertexAttribArray(1);
        gl.EnableVertexAttribArray(2);
        gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                               reinterpret_cast<void*>(offsetof(UiVertex, x)));
        gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                               reinterpret_cast<void*>(offsetof(UiVertex, u)));
        gl.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                               reinterpret_cast<void*>(offsetof(UiVertex, color)));
        ready_ = true;
    }
    ui.BuildDrawList(list_);
    if (list_.vertices.empty()) return;
    // Has to come before the loop below, which would treat a code texture's unknown key as an
    // asset path.
    for (const RawImage* raw : list_.codeTextures) UploadCodeTexture(gl, *raw);
    // Loading everything here leaves the calls in the drawing loop as plain cache lookups.
    for (const UiBatch& b : list_.batches) Texture(ui, gl, b.texture);

    gl.Viewport(0, 0, context.width, context.height);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_STENCIL_TEST);
    gl.DepthMask(GL_FALSE);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.UseProgram(program_);
    gl.Uniform2f(screenLocation_, static_cast<float>(context.width), static_cast<float>(context.height));
    gl.Uniform1i(textureLocation_, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindVertexArray(vao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = list_.vertices.size() * sizeof(UiVertex);
    // Capacity starts at 0, so the first pass with vertices allocates. Doubling spares later
    // reallocations: a need of 30000 bytes reserves 60000, and growth to 50000 then fits.
    if (bytes > capacity_) {
        capacity_ = bytes * 2;
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list_.vertices.data());
    for (const UiBatch& b : list_.batches) {
        if (b.count == 0) continue;
        gl.BindTexture(GL_TEXTURE_2D, Texture(ui, gl, b.texture));
        // Set for each batch, since font and sprite batches can alternate within one list.
        gl.Uniform1i(alphaOnlyLocation_, b.texture.rfind("font:", 0) == 0 ? 1 : 0);
        gl.DrawArrays(GL_TRIANGLES, b.first, b.count);
        ++drawCalls_;
    }
    // Puts back fixed values, not the state found on entry: blending off, depth writes, depth test
    // and culling on. The stencil test stays disabled, and the viewport, program and bindings stay
    // as this pass left them.
    gl.Disable(GL_BLEND);
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_DEPTH_TEST);
    gl.Enable(GL_CULL_FACE);
}

} // namespace engine
