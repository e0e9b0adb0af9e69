#pragma once
// Per-scene look: the ambient light every surface gets and linear distance fog (the house's
// darkness). Read from the "render" section of a scene file's settings:
//   "settings": { "render": { "ambientColor": [0.05, 0.05, 0.06], "fog": true,
//                             "fogColor": [0, 0, 0], "fogStart": 3, "fogEnd": 14 } }

#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

#include <string>
#include <vector>

namespace engine {

struct RenderSettings {
    Color ambientColor{0.2f, 0.2f, 0.2f, 1};
    bool fog = false;
    Color fogColor{0, 0, 0, 1};
    // Metres from the camera: no fog before the start, all fog past the end.
    float fogStart = 0;
    float fogEnd = 300;

    static void Reflect(TypeBuilder<RenderSettings>& t) {
        t.Field("ambientColor", &RenderSettings::ambientColor)
            .Field("fog", &RenderSettings::fog)
            .Field("fogColor", &RenderSettings::fogColor)
            .Field("fogStart", &RenderSettings::fogStart)
            .Field("fogEnd", &RenderSettings::fogEnd);
    }

    // The "render" section of a scene's settings; the defaults when it is absent or malformed
    // (then with the reasons in `errors`).
    static RenderSettings FromSceneSettings(const DataValue& sceneSettings, std::vector<std::string>& errors);
};

} // namespace engine
