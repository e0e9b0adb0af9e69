/*
 * Each enable switches the target off again, even if something else reactivated it in between.
 */
#include "game/uikit/Off_OBj.h"

#include "engine/core/GameObject.h"

namespace zorvik {

void Off_OBj::Reflect(engine::TypeBuilder<Off_OBj>& t) { t.Field("Obj", &Off_OBj::Obj); }

void Off_OBj::OnEnable() {
    if (engine::GameObject* target = Obj.Get()) target->SetActive(false);
}

} // namespace zorvik
