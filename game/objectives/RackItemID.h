#pragma once
// The kind of a placeable item; a scene item and the template that rebuilds it on a rack share it.
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"

#include <string>

namespace zorvik {

class RackItemID : public engine::Component {
public:
    std::string itemId;

    static void Reflect(engine::TypeBuilder<RackItemID>& t) { t.Field("itemId", &RackItemID::itemId); }
};

} // namespace zorvik
