#include "game/weapons/LaserGun.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/enemy/Hexmora.h"

#include <algorithm>
#include <string>

namespace zorvik {

namespace {
constexpr const char* kEnemyTag = "Enemy";
}

void LaserGun::Reflect(engine::TypeBuilder<LaserGun>& t) {
    t.Field("firePoint", &LaserGun::firePoint)
        .Field("laserLine", &LaserGun::laserLine)
        .Field("shootSound", &LaserGun::shootSound)
        .Field("impactEffect", &LaserGun::impactEffect)
        .Field("laserRange", &LaserGun::laserRange)
        .Field("laserDuration", &LaserGun::laserDuration)
        .Field("damageAmount", &LaserGun::damageAmount)
        .Property("isFiring", &LaserGun::IsFiring)
        .Operation("OnShootButtonDown", &LaserGun::OnShootButtonDown)
        .Operation("OnShootButtonUp", &LaserGun::OnShootButtonUp)
        .Operation("FireLaser", &LaserGun::FireLaser);
}

void LaserGun::OnShootButtonDown() {
    isFiring = true;
    // A press while an earlier loop still waits starts a second one; both end at the release.
    StartSequence(FireLoop());
}

void LaserGun::OnShootButtonUp() { isFiring = false; }

void LaserGun::OnDisable() {
    // The loop and the hide timers end with the object; a beam left on would show stale on the
    // next activation, and nobody can release a button that is hidden with the gun.
    isFiring = false;
    SetLaserShown(false);
}

engine::Sequence LaserGun::FireLoop() {
    while (isFiring) {
        FireLaser();
        co_await engine::WaitSeconds(laserDuration);
    }
}

void LaserGun::FireLaser() {
    engine::Camera* camera = engine::Camera::main(world());
    if (!camera) {
        if (!warnedNoCamera)
            world().log().Warning("LaserGun '" + name() + "' finds no main camera to aim with; not firing.");
        warnedNoCamera = true;
        return;
    }
    const float range = std::max(0.0f, laserRange);
    const engine::Ray ray = camera->ViewportPointToRay({0.5f, 0.5f, 0});

    engine::Vec3 end;
    if (auto hit = engine::PhysicsWorld::Of(world()).Raycast(ray.origin, ray.direction, range)) {
        end = hit->point;
        engine::Collider* collider = hit->collider;
        if (collider && collider->CompareTag(kEnemyTag)) {
            Hexmora* enemy = collider->GetComponent<Hexmora>();
            if (enemy && enemy->isAlive) enemy->TakeDamage(damageAmount);
        }
        if (engine::GameObject* effect = impactEffect.Get()) {
            engine::Quat facing = engine::Quat::LookRotation(hit->normal);
            if (engine::GameObject* copy = world().Instantiate(*effect, hit->point, facing)) {
                // Templates kept in the scene are usually switched off; the copy must show.
                copy->SetActive(true);
                world().Destroy(copy, kImpactEffectSeconds);
            }
        }
    } else {
        end = ray.origin + ray.direction * range;
    }

    if (engine::AudioSource* sound = shootSound.Get()) sound->Play();
    engine::Vec3 start = firePoint ? firePoint->position() : transform().position();
    ShowLaser(start, end);
}

void LaserGun::ShowLaser(engine::Vec3 start, engine::Vec3 end) {
    engine::LineRenderer* line = laserLine.Get();
    if (!line) return;
    if (line->positionCount() < 2) line->SetPositionCount(2);
    if (!line->useWorldSpace) {
        // Local points move with the beam's object; store the world points in its space.
        start = line->transform().InverseTransformPoint(start);
        end = line->transform().InverseTransformPoint(end);
    }
    line->SetPosition(0, start);
    line->SetPosition(1, end);
    SetLaserShown(true);
    StartSequence(HideLaserAfter(laserDuration));
}

engine::Sequence LaserGun::HideLaserAfter(float seconds) {
    co_await engine::WaitSeconds(seconds);
    SetLaserShown(false);
}

void LaserGun::SetLaserShown(bool shown) {
    if (engine::LineRenderer* line = laserLine.Get()) line->SetEnabled(shown);
}

} // namespace zorvik
