#pragma once
// An interface element that shows a whole texture: a PNG from the content, or pixels handed over
// from code each frame (video frames, a camera feed). uvRect picks the part of it to show.

#include "engine/ui/Graphic.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class RawImage : public Graphic {
public:
    std::string texture; // content path of a PNG; unused once pixels are set from code
    Vec2 uvOffset{0, 0};
    Vec2 uvSize{1, 1};

    // RGBA, rows from the top; replaces what is shown from the next frame on. A size that does
    // not match the bytes is refused with a warning.
    void SetPixels(int width, int height, std::vector<uint8_t> rgba);
    bool HasPixels() const { return width_ > 0; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Bumped by every SetPixels, so the drawer uploads only what changed.
    uint64_t pixelsVersion() const { return version_; }
    // The key its texture is drawn under.
    std::string TextureKey() const;

    static void Reflect(TypeBuilder<RawImage>& t);

private:
    std::vector<uint8_t> pixels_;
    int width_ = 0;
    int height_ = 0;
    uint64_t version_ = 0;
};

} // namespace engine
