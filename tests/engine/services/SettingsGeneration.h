#pragma once
// One "generation" of settings for the crash test: every value is derived from the generation
// number, so a reader can tell one complete state from a mix of two. Shared by the test and
// the child program it kills.

#include <string>

#include "engine/services/SettingsStore.h"

namespace engine::testing {

inline constexpr int kGenerationKeys = 120;

inline std::string GenerationString(int generation, int i) {
    // The length varies with the generation so files differ in size from one flush to the next.
    return "gen " + std::to_string(generation) + " key " + std::to_string(i) +
           std::string(static_cast<size_t>(generation % 13), '#') + " \"q\" ünï";
}

inline void WriteGeneration(SettingsStore& store, int generation) {
    store.SetInt("generation", generation);
    for (int i = 0; i < kGenerationKeys; ++i) {
        std::string n = std::to_string(i);
        store.SetInt("int " + n, generation * 1000 + i);
        store.SetFloat("float " + n, static_cast<float>(generation) + 0.25f * static_cast<float>(i));
        store.SetString("string " + n, GenerationString(generation, i));
    }
    // A key that exists only in odd generations: deletions must land atomically too.
    if (generation % 2 == 1) {
        store.SetInt("odd", generation);
    } else {
        store.DeleteKey("odd");
    }
}

// Empty when the store holds exactly generation `generation`, else what differs.
inline std::string CheckGeneration(const SettingsStore& store, int generation) {
    size_t expectedKeys = 1 + 3 * kGenerationKeys + (generation % 2 == 1 ? 1 : 0);
    if (store.Keys().size() != expectedKeys) {
        return "has " + std::to_string(store.Keys().size()) + " keys, expected " + std::to_string(expectedKeys);
    }
    if (store.GetInt("generation", -1) != generation) return "generation key differs";
    for (int i = 0; i < kGenerationKeys; ++i) {
        std::string n = std::to_string(i);
        if (store.GetInt("int " + n, -1) != generation * 1000 + i) return "int " + n + " is from another generation";
        if (store.GetFloat("float " + n, -1.0f) != static_cast<float>(generation) + 0.25f * static_cast<float>(i)) {
            return "float " + n + " is from another generation";
        }
        if (store.GetString("string " + n) != GenerationString(generation, i)) {
            return "string " + n + " is from another generation";
        }
    }
    if (generation % 2 == 1 && store.GetInt("odd", -1) != generation) return "odd key differs";
    return {};
}

} // namespace engine::testing
