// The glTF reader (text and binary) on arbitrary bytes; a side file it names reads as the input
// itself, so buffer paths are exercised too.
#include "FuzzSupport.h"

#include "engine/render/GltfReader.h"

#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = zorvik::fuzz::AsText(data, size);
    engine::ReadGltf(bytes, "fuzz.gltf", [&](std::string_view) { return std::optional<std::string>(bytes); });
    return 0;
}
