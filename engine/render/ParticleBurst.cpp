/*
 * Throws, moves and retires the specks of one burst in world space. Play fills particles_ from the
 * object's current placement and the world's random stream; Update ages and moves them and drops
 * the expired ones. Between calls playing_ is true exactly while particles remain, which lets
 * Update leave early.
 */
#include "engine/render/ParticleBurst.h"

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}

void ParticleBurst::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleBurst::Play() {
    Random& random = world().random();
    const Transform& t = transform();
    Vec3 origin = t.position();
    Quat rotation = t.rotation();
    int n = std::clamp(count, 0, kMaxCount);
    float cosSpread = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDegToRad);
    particles_.clear();
    particles_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Uniform over the spherical cap: cos(theta) uniform in [cos(spread), 1].
        float cosTheta = random.RangeFloat(cosSpread, 1.0f);
        float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        float phi = random.RangeFloat(0.0f, 2 * kPi);
        Vec3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
        Particle p;
        p.position = origin;
        p.velocity = rotation * local * (speed * random.RangeFloat(0.5f, 1.0f));
        p.lifetime = std::max(lifetime, 0.0f) * random.RangeFloat(0.7f, 1.0f);
        particles_.push_back(p);
    }
    playing_ = !particles_.empty();
}

void ParticleBurst::Stop() {
    particles_.clear();
    playing_ = false;
}

void ParticleBurst::Update() {
    if (!playing_) return;
    float dt = world().time().deltaTime();
    if (dt <= 0) return;
    Vec3 fall{0, -kGravity * gravity * dt, 0};
    for (Particle& p : particles_) {
        p.age += dt;
        // Velocity steps before position, so even the first step includes gravity.
        p.velocity += fall;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (particles_.empty()) {
        playing_ = false;
        // The lifetime check matters: at 0 a looping burst would expire on its next update and
        // restart without end. Play sets playing_ again itself.
        if (loop && count > 0 && lifetime > 0) Play();
    }
}

} // namespace engine
