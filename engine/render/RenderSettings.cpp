#include "engine/render/RenderSettings.h"

namespace engine {

RenderSettings RenderSettings::FromSceneSettings(const DataValue& sceneSettings, std::vector<std::string>& errors) {
    RenderSettings settings;
    const DataValue* section = sceneSettings.Find("render");
    if (!section) return settings;
    ReadContext ctx(errors);
    ReadContext::Scope scope(ctx, "settings 'render'");
    RenderSettings read;
    // A half-read section would mix values; take all of it or none.
    if (FieldCodec<RenderSettings>::Read(*section, read, ctx)) settings = read;
    return settings;
}

} // namespace engine
