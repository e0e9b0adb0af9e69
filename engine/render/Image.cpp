#include "engine/render/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <filesystem>

namespace engine {

Color Image::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear();
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Image::SavePng(const std::string& path, std::string& error) const {
    if (empty() || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "there is no picture to write";
        return false;
    }
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
        error = "the folder '" + parent.string() + "' does not exist";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

std::optional<Image> Image::Decode(std::string_view bytes, std::string& error) {
    if (bytes.empty() || bytes.size() > 0x7fffffff) {
        error = bytes.empty() ? "the file is empty" : "the file is too large";
        return std::nullopt;
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                                          &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = std::string("not a readable image (") + (reason ? reason : "unknown reason") + ")";
        return std::nullopt;
    }
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    std::memcpy(image.pixels.data(), data, image.pixels.size());
    stbi_image_free(data);
    return image;
}

} // namespace engine
