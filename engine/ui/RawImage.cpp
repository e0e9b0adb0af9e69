/*
 * Holds pixels supplied by code, with a version number, and chooses between them and the content
 * texture.
 */
#include "engine/ui/RawImage.h"

#include "engine/core/World.h"

namespace engine {

void RawImage::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    // Widening before multiplying avoids int overflow on large sizes. A 2x2 picture needs exactly
    // 16 bytes; a refused call leaves the pixels, size and version unchanged.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        world().log().Warning("RawImage on '" + name() + "': " + std::to_string(rgba.size()) + " bytes are not " +
                              std::to_string(width) + "x" + std::to_string(height) +
                              " RGBA pixels; kept the old picture");
        return;
    }
    pixels_ = std::move(rgba);
    width_ = width;
    height_ = height;
    ++version_;
}

std::string RawImage::TextureKey() const { return HasPixels() ? "raw:" + std::to_string(InstanceId()) : texture; }

void RawImage::Reflect(TypeBuilder<RawImage>& t) {
    t.Inherit<Graphic>()
        .Field("texture", &RawImage::texture)
        .Field("uvOffset", &RawImage::uvOffset)
        .Field("uvSize", &RawImage::uvSize);
}

} // namespace engine
