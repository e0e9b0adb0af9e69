/*
 * Enters six component classes in the shared type registry, each under a string equal to its class
 * name. The string is separate from the class, so renaming one leaves the other unchanged, and a
 * new component needs its own line.
 */
#include "game/uikit/RegisterUikitTypes.h"

#include "engine/core/Reflection.h"
#include "game/uikit/ContinuousRotation.h"
#include "game/uikit/ContinuousRotationX.h"
#include "game/uikit/ContinuousRotationY.h"
#include "game/uikit/FaceCamera.h"
#include "game/uikit/HorrorLightFlicker.h"
#include "game/uikit/Off_OBj.h"

namespace zorvik {

void RegisterUikitTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<ContinuousRotation>("ContinuousRotation");
    types.Register<ContinuousRotationX>("ContinuousRotationX");
    types.Register<ContinuousRotationY>("ContinuousRotationY");
    types.Register<FaceCamera>("FaceCamera");
    types.Register<HorrorLightFlicker>("HorrorLightFlicker");
    types.Register<Off_OBj>("Off_OBj");
}

} // namespace zorvik
