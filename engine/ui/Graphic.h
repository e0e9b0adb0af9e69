#pragma once
// Something an interface element draws (an image, a text): a colour and whether it catches the
// pointer. Drawn in its object's RectTransform.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflection.h"

namespace engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void SetColor(Color c) { color = c; }

    static void Reflect(TypeBuilder<Graphic>& t) {
        t.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
    }
};

} // namespace engine
