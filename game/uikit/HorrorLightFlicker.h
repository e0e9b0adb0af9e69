#pragma once
// A flickering light for the horror mood: from its start it toggles the light at once, then
// again after a random wait of minTime..maxTime game seconds, for as long as its object stays
// active. Deactivating the object ends the flicker for good and leaves the light as it was.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/render/Light.h"

namespace zorvik {

class HorrorLightFlicker : public engine::Component {
public:
    // The light to flicker; the light on this object when left unset.
    engine::Ref<engine::Light> flickerLight;
    float minTime = 0.05f; // seconds
    float maxTime = 0.5f;  // seconds

    static void Reflect(engine::TypeBuilder<HorrorLightFlicker>& t);

protected:
    void Start() override;

private:
    engine::Sequence Flicker();
};

} // namespace zorvik
