#pragma once
// An agent that walks its object over the navigation mesh toward a destination, on the fixed
// step: accelerates to `speed`, turns at `angularSpeed`, brakes into the last corner and stops
// within `stoppingDistance`. A requested path is computed on the next navigation update.
// It is a single-agent path follower rather than a DetourCrowd agent: the game has one enemy, so
// crowd avoidance buys nothing, while the follower gives exact, testable pathPending and arrival
// semantics and lets a path built outside (SetPath) be followed as given. When the mesh changes
// under it (an obstacle cuts it) it re-plans to its destination, getting a partial path if cut off.
// A disabled agent keeps its object where it is and answers as having no path and no mesh.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/nav/NavMeshPath.h"

#include <cstdint>
#include <optional>

namespace engine {

class NavigationWorld;

class NavMeshAgent final : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f; // degrees per second
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    bool isStopped = false;
    bool updatePosition = true;
    bool updateRotation = true;

    // Asks for a path to `target`, computed on the next navigation step (pathPending until then).
    // A target off the mesh or out of reach gives a partial path toward it. False (and nothing
    // else) while the agent is disabled.
    bool SetDestination(Vec3 target);
    // Follows `path` at once; false (and no path) for an invalid one or while disabled.
    bool SetPath(const NavMeshPath& path);
    void ResetPath();
    // Moves the agent to the nearest mesh point of `position`, dropping its path; false off the mesh.
    bool Warp(Vec3 position);

    bool pathPending() const { return pending_.has_value(); }
    bool hasPath() const { return isActiveAndEnabled() && !path_.corners.empty(); }
    const NavMeshPath& path() const { return path_; }
    // The status of the path last planned or given: kept on arrival (with the corners gone),
    // Complete after ResetPath and before any request, Invalid when a request found no path.
    NavMeshPathStatus pathStatus() const { return path_.status; }
    Vec3 destination() const { return destination_; }
    // Along the remaining corners; zero without a path (also once arrived: arriving drops the path).
    float remainingDistance() const;
    Vec3 velocity() const { return velocity_; }
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    // Where the simulation has the agent (differs from the transform while updatePosition is off).
    Vec3 nextPosition() const { return position_; }
    // A mesh point within 0.5 of the agent; false while disabled.
    bool isOnNavMesh();

    static void Reflect(TypeBuilder<NavMeshAgent>& t);

    // One fixed step of the navigation update.
    void Step(NavigationWorld& nav, float dt);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Arrive();

    std::optional<Vec3> pending_;
    NavMeshPath path_{NavMeshPathStatus::Complete, {}};
    uint64_t meshSeen_ = 0; // the navigation world's change count the path was planned on
    size_t corner_ = 0;
    Vec3 destination_;
    Vec3 position_;
    bool positionKnown_ = false;
    Vec3 velocity_;
    Vec3 desiredVelocity_;
};

} // namespace engine
