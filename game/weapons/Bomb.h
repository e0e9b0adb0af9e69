#pragma once
// A throwable bomb: it lies still until the player throws it, then blows after a fuse, pushing
// every body near the blast away and destroying the items and bombs there. The scanner hands it
// to the hand point and throws it along the view.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/tasks/Sequence.h"

namespace zorvik {

class Bomb : public engine::Component {
public:
    float throwForce = 20;
    // Fuse: seconds from the throw to the blast.
    float blastDelay = 2;
    // Seconds from the blast to the removal of the effect and the bomb.
    float destroyDelayAfterBlast = 2;
    float blastRadius = 0.6f;
    float blastForce = 500;
    // Optional template copied at the blast point.
    engine::Ref<engine::GameObject> blastEffect;
    // Played with the effect.
    engine::Ref<engine::AudioSource> BlastSound;

    // Takes the bomb into the player's hand at `holdPosition`.
    void PickUp(engine::Transform* holdPosition);
    // Lets the bomb fly from the hand along `direction` and lights the fuse.
    void Throw(engine::Vec3 direction);

    // Read-outs for tools and tests.
    bool IsFuseRunning() const { return fuse.IsRunning(); }
    bool HasBlown() const { return hasBlown; }
    engine::GameObject* EffectInstance() const { return effectInstance.Get(); }

    static void Reflect(engine::TypeBuilder<Bomb>& t);

protected:
    void Awake() override;

private:
    engine::Sequence BlastSequence();
    void Blast();
    // Ends this bomb's sequence for good, as another blast takes it away.
    void Defuse();

    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::GameObject> effectInstance;
    engine::SequenceHandle fuse;
    bool hasBlown = false;
};

} // namespace zorvik
