/*
 * Pairs a getter with a setter for one placement property of a transform and hands both to the
 * tween manager of the transform's world. The manager calls the getter for the start value and the
 * setter for each new value, so creating a tween here does not move anything yet. The single-axis
 * variants share LocalAxis, which reads and writes the whole vector. The creators all attach
 * TweenTarget::Of(transform), from which the manager takes the key and the lifeline that tie a
 * tween to its transform.
 */
#include "engine/tween/TransformTweens.h"

#include "engine/core/GameObject.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

namespace {

// KillTweens looks in the same manager the creators registered with, as long as the object stays
// in its world.
TweenManager& ManagerOf(Transform& transform) { return Tweens(transform.gameObject().world()); }

// One axis of a local vector property. The transform is reached by pointer: the tween's
// lifeline check keeps every call on a live one.
using LocalGetter = Vec3 (Transform::*)() const;
using LocalSetter = void (Transform::*)(Vec3);

// The other two components are read fresh at every write, so an X tween and a Y tween of one
// property can run together without undoing each other.
Tween LocalAxis(Transform& transform, LocalGetter get, LocalSetter set, int axis, float end, float duration) {
    // The lambdas outlive this call and copy this pointer; they do not own the transform.
    Transform* t = &transform;
    // Any index other than 0 or 1 selects z. The returned reference points into the vector passed
    // in, so it must not outlive it.
    auto component = [axis](Vec3& v) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    return ManagerOf(transform).To(
        [t, get, component] {
            Vec3 v = (t->*get)();
            return component(v);
        },
        [t, get, set, component](float value) {
            // Writing 3 to axis 0 while the property reads (2, 7, 1) sets (3, 7, 1).
            Vec3 v = (t->*get)();
            component(v) = value;
            (t->*set)(v);
        },
        end, duration, TweenTarget::Of(transform));
}

Tween LocalPositionAxis(Transform& transform, int axis, float end, float duration) {
    return LocalAxis(transform, &Transform::localPosition, &Transform::SetLocalPosition, axis, end, duration);
}

Tween LocalScaleAxis(Transform& transform, int axis, float end, float duration) {
    return LocalAxis(transform, &Transform::localScale, &Transform::SetLocalScale, axis, end, duration);
}

} // namespace

// The getter runs when the tween starts, after any delay, so a transform moved in the meantime
// starts from its new place.
Tween TweenPosition(Transform& transform, Vec3 end, float duration) {
    Transform* t = &transform;
    return ManagerOf(transform).To([t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, end, duration,
                                   TweenTarget::Of(transform));
}

Tween TweenLocalPosition(Transform& transform, Vec3 end, float duration) {
    Transform* t = &transform;
    return ManagerOf(transform).To([t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, end,
                                   duration, TweenTarget::Of(transform));
}

Tween TweenLocalPositionX(Transform& transform, float end, float duration) {
    return LocalPositionAxis(transform, 0, end, duration);
}
Tween TweenLocalPositionY(Transform& transform, float end, float duration) {
    return LocalPositionAxis(transform, 1, end, duration);
}
Tween TweenLocalPositionZ(Transform& transform, float end, float duration) {
    return LocalPositionAxis(transform, 2, end, duration);
}

Tween TweenLocalScale(Transform& transform, Vec3 end, float duration) {
    Transform* t = &transform;
    return ManagerOf(transform).To([t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, end, duration,
                                   TweenTarget::Of(transform));
}

// An end of 1.2 becomes (1.2, 1.2, 1.2), so a non-uniform scale ends uniform unless the tween is
// made relative.
Tween TweenLocalScale(Transform& transform, float end, float duration) {
    return TweenLocalScale(transform, Vec3{end, end, end}, duration);
}

Tween TweenLocalScaleX(Transform& transform, float end, float duration) {
    return LocalScaleAxis(transform, 0, end, duration);
}
Tween TweenLocalScaleY(Transform& transform, float end, float duration) {
    return LocalScaleAxis(transform, 1, end, duration);
}
Tween TweenLocalScaleZ(Transform& transform, float end, float duration) {
    return LocalScaleAxis(transform, 2, end, duration);
}

Tween TweenRotation(Transform& transform, Vec3 endEuler, float duration, RotateMode mode) {
    Transform* t = &transform;
    return ManagerOf(transform).ToRotation([t] { return t->rotation(); }, [t](Quat q) { t->SetRotation(q); }, endEuler,
                                           duration, mode, TweenTarget::Of(transform));
}

Tween TweenLocalRotation(Transform& transform, Vec3 endEuler, float duration, RotateMode mode) {
    Transform* t = &transform;
    return ManagerOf(transform).ToRotation([t] { return t->localRotation(); }, [t](Quat q) { t->SetLocalRotation(q); },
                                           endEuler, duration, mode, TweenTarget::Of(transform));
}

// No end value is needed: each write is the start value plus an offset, which overwrites other
// changes to the local position while the shake runs.
Tween ShakeLocalPosition(Transform& transform, float duration, ShakeOptions options) {
    Transform* t = &transform;
    return ManagerOf(transform).Shake([t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); },
                                      duration, options, TweenTarget::Of(transform));
}

Tween ShakeLocalRotation(Transform& transform, float duration, ShakeOptions options) {
    Transform* t = &transform;
    return ManagerOf(transform).ShakeRotation([t] { return t->localRotation(); },
                                              [t](Quat q) { t->SetLocalRotation(q); }, duration, options,
                                              TweenTarget::Of(transform));
}

// KillAll compares addresses, and it neither kills nor counts tweens that sit inside a sequence.
int KillTweens(Transform& transform, bool complete) { return ManagerOf(transform).KillAll(&transform, complete); }

} // namespace engine
