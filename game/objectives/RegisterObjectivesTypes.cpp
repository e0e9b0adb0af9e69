#include "game/objectives/RegisterObjectivesTypes.h"

#include "engine/core/Reflection.h"
#include "game/objectives/RackItemID.h"
#include "game/objectives/RackSequencePlacer.h"
#include "game/objectives/RackSlot.h"
#include "game/objectives/RackTrigger.h"
#include "game/objectives/TaskManager.h"
#include "game/objectives/WorldItemSaveID.h"

namespace zorvik {

void RegisterObjectivesTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<TaskManager>("TaskManager");
    types.Register<RackSequencePlacer>("RackSequencePlacer");
    types.Register<RackTrigger>("RackTrigger");
    types.Register<RackItemID>("RackItemID");
    types.Register<WorldItemSaveID>("WorldItemSaveID");
    types.Register<RackSlot>("RackSlot");
}

} // namespace zorvik
