#pragma once
// What a tween animates, for killing by target and for dying quietly with it: a key (any stable
// address, usually the object or transform) and, optionally, the lifeline of the object it touches.

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

#include <memory>

namespace engine {

struct TweenTarget {
    const void* key = nullptr;
    // While set, the tween stops quietly (no setter call, no callback) once the object is gone.
    std::shared_ptr<Lifeline> lifeline;

    TweenTarget() = default;
    TweenTarget(const void* targetKey, std::shared_ptr<Lifeline> line = {})
        : key(targetKey), lifeline(std::move(line)) {}

    static TweenTarget Of(const Object& object) { return {&object, object.GetLifeline()}; }
    static TweenTarget Of(const Transform& transform) { return {&transform, transform.GetLifeline()}; }
};

} // namespace engine
