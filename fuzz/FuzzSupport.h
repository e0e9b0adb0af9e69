#pragma once
// What the fuzz targets share: the engine's and the game's component types registered once (so
// scene files read as the game reads them), and the input as text.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorvik::fuzz {

void RegisterAllTypes();

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

} // namespace zorvik::fuzz
