#pragma once
// An agent that walks its object over the navigation mesh toward a destination, on the fixed
// step: accelerates to `speed`, turns at `angularSpeed`, brakes into the last corner and stops
// within `stoppingDistance`. A requested path is computed on the next navigation update.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/nav/NavMeshPath.h"

#include <optional>

namespace engine {

class NavigationWorld;

class NavMeshAgent final : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;  // degrees per second
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    bool isStopped = false;
    bool updatePosition = true;
    bool updateRotation = true;

    // Asks for a path to `target`, computed on the next navigation step (pathPending until then).
    bool SetDestination(Vec3 target);
    // Follows `path` at once; false (and no path) for an invalid one.
    bool SetPath(const NavMeshPath& path);
    void ResetPath();
    // Moves the agent to the nearest mesh point of `position`, dropping its path; false off the mesh.
    bool Warp(Vec3 position);

    bool pathPending() const { return pending_.has_value(); }
    bool hasPath() const { return !path_.corners.empty(); }
    const NavMeshPath& path() const { return path_; }
    Vec3 destination() const { return destination_; }
    // Along the remaining corners; zero without a path (also once arrived: arriving drops the path).
    float remainingDistance() const;
    Vec3 velocity() const { return velocity_; }
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    // Where the simulation has the agent (differs from the transform while updatePosition is off).
    Vec3 nextPosition() const { return position_; }
    bool isOnNavMesh();

    static void Reflect(TypeBuilder<NavMeshAgent>& t);

    // One fixed step of the navigation update.
    void Step(NavigationWorld& nav, float dt);

protected:
    void OnEnable() override;

private:
    std::optional<Vec3> pending_;
    NavMeshPath path_;
    size_t corner_ = 0;
    Vec3 destination_;
    Vec3 position_;
    bool positionKnown_ = false;
    Vec3 velocity_;
    Vec3 desiredVelocity_;
};

} // namespace engine
