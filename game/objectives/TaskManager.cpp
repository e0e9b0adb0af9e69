/*
 * Walks the player through a looping chain of tasks, with the index, progress and completed flag
 * mirrored in the settings store. Start() restores that state, then replays events that came in
 * before it was ready. From then on a matching event either completes the task or raises its count
 * until the target is met; CompleteTask() shows the success panel, and NextTask(), called by the
 * panel's button, moves on. Progress is saved as it changes, so a restart resumes at the same
 * point.
 */
#include "game/objectives/TaskManager.h"

#include "engine/core/World.h"
#include "engine/services/SettingsStore.h"
#include "game/gameplay/GameManager.h"
#include "game/objectives/StoredValues.h"

#include <initializer_list>
#include <string_view>

namespace zorvik {

namespace {
// A description "Kill ghosts" with progress 2 and target 5 reads "Kill ghosts (2/5)".
constexpr std::string_view kCountedFormat = "{0} ({1}/{2})";

// Fills "{n}" placeholders with the n-th argument; anything else is copied as it stands.
std::string Compose(std::string_view format, std::initializer_list<std::string> args) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // Only a single digit between braces counts, so "{12}" is copied unchanged, as is a number
        // with no matching argument. Inserted text is not scanned again: a description containing
        // "{1}" shows it literally.
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
            format[i + 1] <= '9') {
            size_t n = static_cast<size_t>(format[i + 1] - '0');
            if (n < args.size()) {
                out += *(args.begin() + n);
                // Together with the loop's own increment this steps over the three characters of
                // the placeholder.
                i += 2;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
} // namespace

void TaskManager::Reflect(engine::TypeBuilder<TaskManager>& t) {
    t.Field("tasks", &TaskManager::tasks)
        .Field("taskText", &TaskManager::taskText)
        .Field("successPanel", &TaskManager::successPanel)
        .Field("nextButton", &TaskManager::nextButton)
        .Field("saveKey", &TaskManager::saveKey)
        .Operation("UpdateTaskUI", &TaskManager::UpdateTaskUI)
        .Operation("CompleteTask", &TaskManager::CompleteTask)
        .Operation("NextTask", &TaskManager::NextTask)
        .Operation("OnGunPicked", &TaskManager::OnGunPicked)
        .Operation("OnItemPutInRack", &TaskManager::OnItemPutInRack)
        .Operation("OnGhostKilled", &TaskManager::OnGhostKilled)
        .Operation("SaveTaskState", &TaskManager::SaveTaskState)
        .Operation("LoadTaskState", &TaskManager::LoadTaskState)
        .Operation("ResetTasks", &TaskManager::ResetTasks);
}

void TaskManager::Awake() { Instance = this; }

void TaskManager::Start() {
    SetSuccessPanel(false);
    if (engine::Button* button = nextButton.Get()) {
        // The button must advance this chain exactly once per click: a scene binding left next
        // to ours would skip a task.
        button->onClick.RemoveAllListeners();
        button->onClick.bindings.clear();
        // The listener holds a Ref rather than `this`, so a click after the manager is gone does
        // nothing.
        engine::Ref<TaskManager> self(this);
        button->onClick.AddListener([self] {
            if (TaskManager* manager = self.Get()) manager->NextTask();
        });
    }
    LoadTaskState();
    // StartTask() clears the flag and saves it cleared, so the loaded value has to be copied
    // first.
    bool wasCompleted = taskCompleted;
    StartTask(currentTaskIndex, true);
    if (wasCompleted) {
        // Quitting on the success panel brings the same panel back.
        taskCompleted = true;
        SaveTaskState();
        SetSuccessPanel(true);
    }
    // Set before the replay, or the handlers would queue the same events again. The queue is moved
    // to a local first, so the loop does not run over a member the handlers can append to.
    started = true;
    std::vector<TaskType> early = std::move(earlyEvents);
    earlyEvents.clear();
    for (TaskType type : early) {
        if (type == TaskType::PickGun) OnGunPicked();
        else OnCountedEvent(type);
    }
}

// True means the event was queued and the caller must stop. Counting it at once would be lost
// work, since LoadTaskState() overwrites the progress.
bool TaskManager::Deferred(TaskType type) {
    if (started) return false;
    earlyEvents.push_back(type);
    return true;
}

// An index outside the chain starts the first task. An empty chain only shows its message and
// saves nothing.
void TaskManager::StartTask(int index, bool keepProgress) {
    if (tasks.empty()) {
        if (taskText) taskText->SetText("No tasks assigned.");
        return;
    }
    currentTaskIndex = index < 0 || index >= static_cast<int>(tasks.size()) ? 0 : index;
    if (!keepProgress) currentProgress = 0;
    taskCompleted = false;
    SaveTaskState();
    UpdateTaskUI();
}

void TaskManager::UpdateTaskUI() {
    engine::Text* label = taskText.Get();
    if (!label) return;
    if (tasks.empty()) {
        label->SetText("No tasks assigned.");
        return;
    }
    ClampIndex();
    const TaskData& task = tasks[static_cast<size_t>(currentTaskIndex)];
    if (task.taskType == TaskType::PickGun) label->SetText(task.taskDescription);
    else
        label->SetText(Compose(
            kCountedFormat, {task.taskDescription, std::to_string(currentProgress), std::to_string(task.targetCount)}));
}

// The flag is saved before the panel appears, so quitting there can bring it back. The index stays
// on the finished task until NextTask().
void TaskManager::CompleteTask() {
    if (taskCompleted) return;
    taskCompleted = true;
    // No in-play ad popup right on top of the success panel.
    if (GameManager* game = GameManager::instance.Get()) game->Reset_Ad_Time();
    SaveTaskState();
    SetSuccessPanel(true);
}

void TaskManager::NextTask() {
    SetSuccessPanel(false);
    if (tasks.empty()) {
        // Nothing to advance to; keep the stored state consistent with the empty chain.
        currentTaskIndex = 0;
    } else {
        // Corrects a stale index before the step: with 3 tasks, 7 becomes 0 and then 1, while a
        // valid 2 wraps to 0.
        ClampIndex();
        currentTaskIndex = (currentTaskIndex + 1) % static_cast<int>(tasks.size());
    }
    currentProgress = 0;
    taskCompleted = false;
    SaveTaskState();
    UpdateTaskUI();
}

void TaskManager::OnGunPicked() {
    if (Deferred(TaskType::PickGun)) return;
    if (GetCurrentTaskType() == TaskType::PickGun) CompleteTask();
}

void TaskManager::OnItemPutInRack() { OnCountedEvent(TaskType::PutItemsInRack); }

void TaskManager::OnGhostKilled() { OnCountedEvent(TaskType::KillGhosts); }

// Events of another type, or arriving while the success panel waits, are dropped. With a target of
// 3 the third event completes the task; a target of 0 or less completes on the first. Indexing
// `tasks` is valid because GetCurrentTaskType() has just clamped the index, and an empty chain
// reports PickGun, which is not passed here.
void TaskManager::OnCountedEvent(TaskType type) {
    if (Deferred(type)) return;
    if (GetCurrentTaskType() != type || taskCompleted) return;
    ++currentProgress;
    SaveTaskState();
    UpdateTaskUI();
    if (currentProgress >= tasks[static_cast<size_t>(currentTaskIndex)].targetCount) CompleteTask();
}

TaskType TaskManager::GetCurrentTaskType() {
    if (tasks.empty()) return TaskType::PickGun;
    ClampIndex();
    return tasks[static_cast<size_t>(currentTaskIndex)].taskType;
}

void TaskManager::SaveTaskState() {
    engine::SettingsStore& store = world().settings();
    store.SetInt(KeyIndex(), currentTaskIndex);
    store.SetInt(KeyProgress(), currentProgress);
    store.SetInt(KeyCompleted(), taskCompleted ? 1 : 0);
    store.Flush();
}

// Missing keys read as 0, which gives a fresh start on the first task. Only a stored 1 counts as
// completed. The corrections made here stay in memory until the next save.
void TaskManager::LoadTaskState() {
    engine::SettingsStore& store = world().settings();
    engine::Log& log = world().log();
    currentTaskIndex = ReadStoredInt(store, log, KeyIndex());
    currentProgress = ReadStoredInt(store, log, KeyProgress());
    taskCompleted = ReadStoredInt(store, log, KeyCompleted()) == 1;
    if (tasks.empty()) {
        currentTaskIndex = 0;
        currentProgress = 0;
        taskCompleted = false;
        return;
    }
    ClampIndex();
    if (currentProgress < 0) {
        // The game never stores a negative count: the save was damaged.
        log.Warning("TaskManager: stored progress " + std::to_string(currentProgress) + " under '" + KeyProgress() +
                    "' is negative; starting the task from 0.");
        currentProgress = 0;
    }
}

// Deleting the keys equals storing zeros, because LoadTaskState() reads absent ones as 0.
void TaskManager::ResetTasks() {
    engine::SettingsStore& store = world().settings();
    store.DeleteKey(KeyIndex());
    store.DeleteKey(KeyProgress());
    store.DeleteKey(KeyCompleted());
    store.Flush();
    currentTaskIndex = 0;
    currentProgress = 0;
    taskCompleted = false;
    SetSuccessPanel(false);
    UpdateTaskUI();
}

void TaskManager::SetSuccessPanel(bool visible) {
    if (engine::GameObject* panel = successPanel.Get()) panel->SetActive(visible);
}

// An empty chain has no valid index to fall back on, so callers check for it before indexing
// `tasks`.
void TaskManager::ClampIndex() {
    int count = static_cast<int>(tasks.size());
    if (count == 0 || (currentTaskIndex >= 0 && currentTaskIndex < count)) return;
    world().log().Warning("TaskManager: task index " + std::to_string(currentTaskIndex) + " is outside the " +
                          std::to_string(count) + " tasks of '" + saveKey + "'; restarting at the first task.");
    currentTaskIndex = 0;
}

} // namespace zorvik
