#pragma once
// One entry of the task chain, as set up in the scene.
#include "engine/core/Reflection.h"
#include "game/objectives/TaskType.h"

#include <string>

namespace zorvik {

struct TaskData {
    TaskType taskType = TaskType::PickGun;
    // Events that complete a counted task; PickGun ignores it.
    int targetCount = 0;
    std::string taskDescription;

    static void Reflect(engine::TypeBuilder<TaskData>& t) {
        t.Field("taskType", &TaskData::taskType)
            .Field("targetCount", &TaskData::targetCount)
            .Field("taskDescription", &TaskData::taskDescription);
    }
};

} // namespace zorvik
