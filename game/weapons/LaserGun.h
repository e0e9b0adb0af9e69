#pragma once
// The laser gun held in view: while the fire button is held it shoots a hitscan beam through the
// centre of the view at a fixed rate, drawing the beam from the muzzle and taking health from a
// living enemy it hits.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "engine/tasks/Sequence.h"

namespace zorvik {

class LaserGun : public engine::Component {
public:
    // Where the beam starts (the muzzle).
    engine::Ref<engine::Transform> firePoint;
    // The visible beam: point 0 at the muzzle, point 1 where the shot ends.
    engine::Ref<engine::LineRenderer> laserLine;
    // Optional; restarted on every shot.
    engine::Ref<engine::AudioSource> shootSound;
    // Optional template copied where the beam hits.
    engine::Ref<engine::GameObject> impactEffect;
    float laserRange = 100;
    // Time between shots while held, and how long each beam stays visible.
    float laserDuration = 0.05f;
    int damageAmount = 10;

    // How long a spawned impact effect lives.
    static constexpr float kImpactEffectSeconds = 0.01f;

    // Bound to the fire button's press and release.
    void OnShootButtonDown();
    void OnShootButtonUp();
    // One shot.
    void FireLaser();
    // Puts the beam between two world points, shows it and hides it after `laserDuration`.
    void ShowLaser(engine::Vec3 start, engine::Vec3 end);

    bool IsFiring() const { return isFiring; }

    static void Reflect(engine::TypeBuilder<LaserGun>& t);

protected:
    void OnDisable() override;

private:
    engine::Sequence FireLoop();
    engine::Sequence HideLaserAfter(float seconds);
    void SetLaserShown(bool shown);

    bool isFiring = false;
    bool warnedNoCamera = false;
};

} // namespace zorvik
