/*
 * Moves an agent along a list of corners in fixed time steps. Requests wait in pending_; Step
 * plans them, hands the result to SetPath, then moves position_ toward path_.corners[corner_] and
 * writes it to the transform. ResetPath and Arrive both empty the corners, which is what hasPath
 * tests, but Arrive leaves the status as it was. meshSeen_ is compared with the navigation world's
 * change count to notice that a path is out of date.
 */
#include "engine/nav/NavMeshAgent.h"

#include "engine/core/Transform.h"
#include "engine/nav/NavigationWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

void NavMeshAgent::Reflect(TypeBuilder<NavMeshAgent>& t) {
    t.Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("autoBraking", &NavMeshAgent::autoBraking)
        .Field("isStopped", &NavMeshAgent::isStopped)
        .Field("updatePosition", &NavMeshAgent::updatePosition)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        // Read-only state, for scripts to print and expect.
        .Property("position", &NavMeshAgent::nextPosition)
        .Property("destination", &NavMeshAgent::destination)
        .Property("velocity", &NavMeshAgent::velocity)
        .Property("remainingDistance", &NavMeshAgent::remainingDistance)
        .Property("pathStatus", &NavMeshAgent::pathStatus)
        .Property("hasPath", &NavMeshAgent::hasPath)
        .Property("pathPending", &NavMeshAgent::pathPending)
        .Property("isOnNavMesh", &NavMeshAgent::isOnNavMesh)
        .Operation("ResetPath", &NavMeshAgent::ResetPath)
        .Operation("SetDestination", &NavMeshAgent::SetDestination);
}

void NavMeshAgent::OnEnable() {
    // The subsystem must exist for the agent to be stepped.
    NavigationWorld::Of(world());
    position_ = transform().position();
    positionKnown_ = true;
}

void NavMeshAgent::OnDisable() {
    // Disabled, the agent lets go of its object: no path, no motion.
    ResetPath();
    velocity_ = {};
}

// Records the request and nothing more. An existing path stays in place until the next Step plans,
// and a second call before that replaces the first.
bool NavMeshAgent::SetDestination(Vec3 target) {
    if (!isActiveAndEnabled()) return false;
    pending_ = target;
    destination_ = target;
    return true;
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) {
    // Dropped even when the path is refused; otherwise the next Step would plan the old request
    // over it.
    pending_.reset();
    if (!isActiveAndEnabled() || path.status == NavMeshPathStatus::Invalid || path.corners.empty()) {
        ResetPath();
        // Must follow ResetPath, which sets the status to Complete.
        path_.status = NavMeshPathStatus::Invalid;
        return false;
    }
    path_ = path;
    // Corner 0 is the start point, so walking begins at corner 1 when there is one.
    corner_ = path_.corners.size() > 1 ? 1 : 0;
    destination_ = path_.corners.back();
    if (NavigationWorld* nav = world().GetSubsystem<NavigationWorld>()) meshSeen_ = nav->meshChangeCount();
    return true;
}

void NavMeshAgent::ResetPath() {
    pending_.reset();
    path_ = {NavMeshPathStatus::Complete, {}};
    corner_ = 0;
    desiredVelocity_ = {};
}

void NavMeshAgent::Arrive() {
    path_.corners.clear(); // the status of the path it walked stays readable
    corner_ = 0;
    velocity_ = {};
    desiredVelocity_ = {};
}

bool NavMeshAgent::Warp(Vec3 position) {
    if (!isActiveAndEnabled()) return false;
    // Sampled before anything changes, so a miss leaves path and position as they were.
    NavMeshHit hit = NavigationWorld::Of(world()).SamplePosition(position, 2.0f);
    if (!hit.found) return false;
    ResetPath();
    velocity_ = {};
    position_ = hit.position;
    positionKnown_ = true;
    transform().SetPosition(hit.position);
    return true;
}

bool NavMeshAgent::isOnNavMesh() {
    if (!isActiveAndEnabled()) return false;
    Vec3 p = positionKnown_ ? position_ : transform().position();
    return NavigationWorld::Of(world()).SamplePosition(p, 0.5f).found;
}

float NavMeshAgent::remainingDistance() const {
    if (!hasPath()) return 0;
    float total = 0;
    Vec3 from = position_;
    // From (0,0,0) with corners (3,0,0) and (3,0,4) ahead this gives 3 + 4 = 7.
    for (size_t i = corner_; i < path_.corners.size(); ++i) {
        total += Distance(from, path_.corners[i]);
        from = path_.corners[i];
    }
    return total;
}

void NavMeshAgent::Step(NavigationWorld& nav, float dt) {
    if (!isActiveAndEnabled() || !(dt > 0)) return;
    // Follow the transform when something else moved it and the agent owns its position.
    if (updatePosition || !positionKnown_) position_ = transform().position();
    positionKnown_ = true;
    // A path planned before the mesh changed (an obstacle cut or opened it) is planned again.
    if (!pending_ && !path_.corners.empty() && meshSeen_ != nav.meshChangeCount()) pending_ = destination_;
    if (pending_) {
        Vec3 target = *pending_;
        pending_.reset();
        NavMeshPath planned = nav.CalculateAgentPath(position_, target);
        SetPath(planned);
        // Read after planning, because the query may bake and raise the count.
        meshSeen_ = nav.meshChangeCount();
        destination_ = target; // a partial path still aims at what was asked for
    }
    if (!hasPath() || isStopped) {
        desiredVelocity_ = {};
        velocity_ = MoveTowards(velocity_, Vec3{}, acceleration * dt);
        // Without a path the velocity drops to zero at once, unless isStopped asks for slowing
        // down.
        if (!hasPath()) velocity_ = isStopped ? velocity_ : Vec3{};
    } else {
        // Skip corners already reached.
        while (corner_ + 1 < path_.corners.size() && Distance(position_, path_.corners[corner_]) < 1e-3f) ++corner_;
        float remaining = remainingDistance();
        if (remaining <= std::max(stoppingDistance, 1e-3f)) {
            Arrive();
        } else {
            Vec3 toCorner = path_.corners[corner_] - position_;
            float len = toCorner.Length();
            float wanted = std::max(speed, 0.0f);
            if (autoBraking && acceleration > 0) {
                // The speed from which `acceleration` can still stop in the distance left,
                // sqrt(2ad): with acceleration 8 and 0.25 to go, sqrt(4) + 0.05 = 2.05. The small
                // extra keeps the agent moving over the last bit.
                float brakeFrom = remaining - stoppingDistance;
                wanted = std::min(wanted, std::sqrt(2.0f * acceleration * std::max(brakeFrom, 0.0f)) + 0.05f);
            }
            desiredVelocity_ = len > 0 ? toCorner * (wanted / len) : Vec3{};
            velocity_ = MoveTowards(velocity_, desiredVelocity_, std::max(acceleration, 0.0f) * dt);
            // Moves along the corners, never past the one ahead, so it never leaves the path.
            float travel = velocity_.Length() * dt;
            // Spends the step's distance corner by corner: a travel of 0.07 with a corner 0.05
            // ahead turns there and goes 0.02 toward the next.
            while (travel > 0 && corner_ < path_.corners.size()) {
                Vec3 next = path_.corners[corner_];
                float d = Distance(position_, next);
                if (d <= travel) {
                    position_ = next;
                    travel -= d;
                    // Ends at the last corner with corner_ still a valid index.
                    if (corner_ + 1 >= path_.corners.size()) break;
                    ++corner_;
                } else {
                    position_ = MoveTowards(position_, next, travel);
                    travel = 0;
                }
            }
            // Checked again after the move, so arrival shows in the same step.
            if (remainingDistance() <= stoppingDistance + 1e-3f) Arrive();
        }
    }
    if (updatePosition) transform().SetPosition(position_);
    // The heading ignores slope, so the target rotation stays level; at 0.001 units per second or
    // less there is no usable direction.
    Vec3 flat{velocity_.x, 0, velocity_.z};
    if (updateRotation && flat.LengthSquared() > 1e-6f) {
        Quat target = Quat::LookRotation(flat.Normalized());
        transform().SetRotation(RotateTowards(transform().rotation(), target, std::max(angularSpeed, 0.0f) * dt));
    }
}

} // namespace engine
