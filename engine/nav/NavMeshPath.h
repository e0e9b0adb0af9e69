#pragma once
// A path over the navigation mesh: how far it got (complete, partial or invalid) and its corners,
// from the start to the end point, in world space.
#include "engine/core/Math.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class NavMeshPathStatus { Complete, Partial, Invalid };
inline std::span<const std::string_view> EnumNames(NavMeshPathStatus) {
    static constexpr std::array<std::string_view, 3> names{"Complete", "Partial", "Invalid"};
    return names;
}

struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    std::vector<Vec3> corners;
};

// What SamplePosition found: the nearest point on the mesh within the asked distance.
struct NavMeshHit {
    bool found = false;
    Vec3 position;
    float distance = 0;
};

// Per-scene bake settings, read from the scene's "settings": {"navigation": {...}}.
struct NavMeshBuildSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f; // degrees
    float cellSize = 0.0f;       // zero: a third of the agent radius
};

} // namespace engine
