#pragma once
// Reads of the settings store that notice a key holding the wrong kind of value (a damaged or
// hand-edited save) and say so, instead of quietly reading the default.
#include "engine/core/Log.h"
#include "engine/services/SettingsStore.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace zorvik {

// The stored integer, or `fallback` when absent; a non-integer value logs a warning.
inline int ReadStoredInt(const engine::SettingsStore& store, engine::Log& log, std::string_view key, int fallback = 0) {
    if (!store.HasKey(key)) return fallback;
    int a = store.GetInt(key, 0);
    // Two different defaults coming back means the key holds another type.
    if (a != store.GetInt(key, 1)) {
        log.Warning("Stored value '" + std::string(key) + "' is not an integer; using " + std::to_string(fallback) +
                    ".");
        return fallback;
    }
    return a;
}

// The stored string, or empty when absent; a non-string value logs a warning.
inline std::string ReadStoredString(const engine::SettingsStore& store, engine::Log& log, std::string_view key) {
    if (!store.HasKey(key)) return {};
    std::string a = store.GetString(key, "a");
    if (a != store.GetString(key, "b")) {
        log.Warning("Stored value '" + std::string(key) + "' is not a string; treating it as empty.");
        return {};
    }
    return a;
}

// a + b, stopping at the ends of the stored 32-bit range rather than wrapping around.
inline int AddClamped(int a, int b) {
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

} // namespace zorvik
