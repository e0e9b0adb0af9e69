/*
 * Fills the shared TypeRegistry with twelve interface component classes, each tied to the string
 * it is registered under. It holds no state of its own; everything goes into the one registry
 * instance.
 */
#include "engine/ui/RawImage.h"
#include "engine/ui/RegisterInterfaceTypes.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FrameRateLine.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/PanelFader.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {

void RegisterInterfaceTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<Canvas>("Canvas");
    registry.Register<RectTransform>("RectTransform");
    registry.Register<CanvasGroup>("CanvasGroup");
    // The registered name is not the class name here: this type is entered as "Image", so
    // "UiImage" is not a name this function registers.
    registry.Register<UiImage>("Image");
    registry.Register<RawImage>("RawImage");
    registry.Register<Text>("Text");
    registry.Register<Button>("Button");
    registry.Register<Toggle>("Toggle");
    registry.Register<Slider>("Slider");
    registry.Register<Dropdown>("Dropdown");
    registry.Register<PanelFader>("PanelFader");
    registry.Register<FrameRateLine>("FrameRateLine");
}

} // namespace engine
