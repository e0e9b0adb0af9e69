#pragma once
// The play scene's task chain: shows the current task, counts the game events that advance it,
// shows the success panel when it is done and moves on when the panel's next button is pressed.
// Index, progress and completion are stored under `saveKey` after every change.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/objectives/TaskData.h"
#include "game/objectives/TaskType.h"

#include <string>
#include <vector>

namespace zorvik {

class TaskManager : public engine::Component {
public:
    // The active chain; the last one created wins. Callers test it before use.
    static inline engine::Ref<TaskManager> Instance;

    std::vector<TaskData> tasks;
    engine::Ref<engine::Text> taskText;
    engine::Ref<engine::GameObject> successPanel;
    engine::Ref<engine::Button> nextButton;
    std::string saveKey = "TaskChain_Default";

    std::string KeyIndex() const { return saveKey + "_TaskIndex"; }
    std::string KeyProgress() const { return saveKey + "_TaskProgress"; }
    std::string KeyCompleted() const { return saveKey + "_TaskCompleted"; }

    void StartTask(int index, bool keepProgress);
    void UpdateTaskUI();
    void CompleteTask();
    void NextTask();

    // Game events; each is ignored unless the current task is of its kind and not yet done.
    void OnGunPicked();
    void OnItemPutInRack();
    void OnGhostKilled();

    TaskType GetCurrentTaskType();
    void SaveTaskState();
    void LoadTaskState();
    void ResetTasks();

    // Read-only views for tools and tests.
    int CurrentTaskIndex() const { return currentTaskIndex; }
    int CurrentProgress() const { return currentProgress; }
    bool TaskCompleted() const { return taskCompleted; }

    static void Reflect(engine::TypeBuilder<TaskManager>& t);

protected:
    void Awake() override;
    void Start() override;

private:
    void OnCountedEvent(TaskType type);
    // An event that came before the start step read the stored chain (another component's start
    // ran first) waits for it, so the result does not depend on the order of start steps.
    bool Deferred(TaskType type);
    void SetSuccessPanel(bool visible);
    // Brings a stored or stale index back into the list: 0 when it no longer fits.
    void ClampIndex();

    int currentTaskIndex = 0;
    int currentProgress = 0;
    bool taskCompleted = false;
    bool started = false;
    std::vector<TaskType> earlyEvents;
};

} // namespace zorvik
