#include "game/uikit/HorrorLightFlicker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"

#include <string>
#include <utility>

namespace zorvik {

void HorrorLightFlicker::Reflect(engine::TypeBuilder<HorrorLightFlicker>& t) {
    t.Field("flickerLight", &HorrorLightFlicker::flickerLight)
        .Field("minTime", &HorrorLightFlicker::minTime)
        .Field("maxTime", &HorrorLightFlicker::maxTime);
}

void HorrorLightFlicker::Start() {
    if (!flickerLight) flickerLight = GetComponent<engine::Light>();
    if (!flickerLight) {
        world().log().Warning("HorrorLightFlicker on '" + name() + "': no light to flicker");
        return;
    }
    // Scene data may give the ends the wrong way round; the intent is still a range.
    if (minTime > maxTime) std::swap(minTime, maxTime);
    // A negative wait makes no sense; zero already means a toggle every frame.
    if (minTime < 0) minTime = 0;
    if (maxTime < 0) maxTime = 0;
    StartSequence(Flicker());
}

engine::Sequence HorrorLightFlicker::Flicker() {
    while (true) {
        engine::Light* light = flickerLight.Get();
        if (!light) co_return; // the light was destroyed under us
        light->SetEnabled(!light->enabled());
        co_await engine::WaitSeconds(world().random().RangeFloat(minTime, maxTime));
    }
}

} // namespace zorvik
