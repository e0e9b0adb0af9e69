#pragma once
// A burst of small glowing specks (blood, sparks, dust at a bullet's impact): Play throws
// `count` particles out of the object's position, within `spread` degrees of its forward
// direction, and they fly, fall and fade out over their lifetime. Simulated on scaled time with
// the world's random numbers, so a run is the same for the same seed, headless or not.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <vector>

namespace engine {

class ParticleBurst : public Component {
public:
    int count = 30;
    float speed = 3;       // metres per second, at most; each particle gets 50..100% of it
    float lifetime = 0.8f; // seconds, at most; each particle lives 70..100% of it
    Color color{1, 1, 1, 1};
    float size = 0.08f; // metres across
    // Half-angle of the cone around the forward direction, degrees; 180 throws every way.
    float spread = 180;
    // Multiple of gravity pulling the particles down; 0 lets them float.
    float gravity = 0;
    // Plays each time the component is enabled with its object active.
    bool playOnAwake = true;
    // Plays again as soon as the last particle of a burst has faded.
    bool loop = false;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
    };

    static void Reflect(TypeBuilder<ParticleBurst>& t) {
        t.Field("count", &ParticleBurst::count)
            .Field("speed", &ParticleBurst::speed)
            .Field("lifetime", &ParticleBurst::lifetime)
            .Field("color", &ParticleBurst::color)
            .Field("size", &ParticleBurst::size)
            .Field("spread", &ParticleBurst::spread)
            .Field("gravity", &ParticleBurst::gravity)
            .Field("playOnAwake", &ParticleBurst::playOnAwake)
            .Field("loop", &ParticleBurst::loop)
            .Operation("Play", &ParticleBurst::Play)
            .Operation("Stop", &ParticleBurst::Stop);
    }

    // Starts a new burst, replacing any particles still flying.
    void Play();
    // Removes every particle at once.
    void Stop();
    bool isPlaying() const { return playing_; }
    const std::vector<Particle>& particles() const { return particles_; }

    static constexpr int kMaxCount = 10000;

protected:
    void OnEnable() override;
    void Update() override;

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
};

} // namespace engine
