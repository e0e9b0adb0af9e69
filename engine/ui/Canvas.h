#pragma once
// The root of an interface: lays its children out in a canvas of `referenceResolution` units,
// scaled to the window. `matchWidthOrHeight` 0 keeps the width's ratio, 1 the height's, values
// between blend them (geometrically). Children draw in hierarchy order, later ones on top.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas : public Component {
public:
    Vec2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;
    int sortOrder = 0; // canvases with a higher order draw and receive input on top

    // Screen pixels per canvas unit for a screen of `screen` pixels.
    static float ScaleFactor(Vec2 screen, Vec2 reference, float match);
    float scaleFactor() const { return scaleFactor_; }
    // The canvas's own rectangle in canvas units (the screen divided by the scale factor).
    const UiRect& rect() const { return rect_; }
    // Called by the interface system with the screen size in pixels.
    void UpdateScale(Vec2 screen);

    static void Reflect(TypeBuilder<Canvas>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float scaleFactor_ = 1;
    UiRect rect_{0, 0, 1280, 720};
};

} // namespace engine
