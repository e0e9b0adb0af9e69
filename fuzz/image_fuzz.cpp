// Texture decoding on arbitrary bytes.
#include "FuzzSupport.h"

#include "engine/render/Image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    std::optional<engine::Image> image = engine::Image::Decode(zorvik::fuzz::AsText(data, size), error);
    // A failed decode is accepted, but a returned image must hold four elements per pixel: 2 by 3
    // needs 24.
    if (image && image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
        std::abort();
    return 0;
}
