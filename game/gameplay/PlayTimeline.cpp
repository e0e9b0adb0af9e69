/*
 * Turns differences in play state between frames into log lines. Start records how each panel and
 * door stands; LateUpdate then takes a fresh Snapshot, hands it to Compare with the previous one,
 * and keeps it for the next frame. Doors and panels are not in the Snapshot: each carries its own
 * last reported state, updated when a change is written. Every line goes through Write, which
 * stamps and counts it.
 */
#include "game/gameplay/PlayTimeline.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemy/Hexmora.h"
#include "game/gameplay/GameManager.h"
#include "game/interaction/DoorInteractable.h"
#include "game/interaction/PlayerDetection.h"

#include <cstdio>
#include <string>

namespace zorvik {

namespace {

// A number outside the enum, such as the -1 a Snapshot holds without an enemy, gives "none"
// instead of reading past the names.
std::string StateName(int state) {
    auto names = EnumNames(Hexmora::AIState{});
    if (state < 0 || static_cast<size_t>(state) >= names.size()) return "none";
    return std::string(names[static_cast<size_t>(state)]);
}

} // namespace

void PlayTimeline::Reflect(engine::TypeBuilder<PlayTimeline>& t) {
    t.Field("playerDetection", &PlayTimeline::playerDetection)
        .Field("extraPanels", &PlayTimeline::extraPanels)
        .Property("lineCount", &PlayTimeline::LineCount);
}

void PlayTimeline::Start() {
    if (!playerDetection) playerDetection = world().FindObjectOfType<PlayerDetection>();
    if (GameManager* manager = GameManager::instance.Get()) {
        WatchPanel(manager->FailPanel.Get());
        WatchPanel(manager->OutOfDaysPanel.Get());
        WatchPanel(manager->CompletePanel.Get());
    }
    for (const engine::Ref<engine::GameObject>& panel : extraPanels) WatchPanel(panel.Get());
    for (DoorInteractable* door : world().FindObjectsOfType<DoorInteractable>(true))
        doors.push_back({door, door->isOpen});
}

// A panel set both on the manager and in extraPanels is kept once, or each change would be logged
// twice. Its state now is the baseline, so one already shown is first reported when it hides.
void PlayTimeline::WatchPanel(engine::GameObject* panel) {
    if (!panel) return;
    for (const Watched& w : panels)
        if (w.object.Get() == panel) return;
    panels.push_back({panel, panel->name(), panel->activeSelf()});
}

PlayTimeline::Snapshot PlayTimeline::Take() const {
    Snapshot s;
    s.valid = true;
    if (const GameManager* manager = GameManager::instance.Get()) {
        s.day = manager->currentDay;
        s.maxDays = manager->maxDays;
        s.outOfDays = manager->OutOfDays();
        s.keys = manager->Keys;
        s.hasKey = manager->hasKey;
        s.hasRemote = manager->hasRemote;
    }
    if (const Hexmora* enemy = Hexmora::instance.Get()) {
        s.enemyState = static_cast<int>(enemy->CurrentState());
        s.enemyAttacking = enemy->isAttacking;
        s.enemyAlive = enemy->isAlive;
    }
    if (const PlayerDetection* detection = playerDetection.Get()) {
        s.hidden = detection->IsHidden();
        s.held = detection->HeldItem();
    }
    // Only a scale of exactly 0 counts as stopped; slowed time does not.
    s.timeStopped = world().time().timeScale() == 0;
    return s;
}

void PlayTimeline::Compare(const Snapshot& before, const Snapshot& now) {
    if (now.enemyState != before.enemyState)
        Write("Hexmora: " + StateName(before.enemyState) + " -> " + StateName(now.enemyState));
    if (now.enemyAttacking && !before.enemyAttacking) Write("caught by Hexmora");
    // Without an enemy Take leaves enemyAlive false, so the state check keeps a vanished enemy
    // from being logged as dead.
    if (now.enemyAlive != before.enemyAlive && now.enemyState >= 0)
        Write(now.enemyAlive ? "Hexmora is back" : "Hexmora died");
    if (now.day != before.day) Write("day changed: " + std::to_string(before.day) + " -> " + std::to_string(now.day));
    if (now.outOfDays && !before.outOfDays)
        Write("no days left after day " + std::to_string(now.day) + " of " + std::to_string(now.maxDays));
    // One pickup can set hasKey and raise the count together; the else keeps that to one line.
    // With hasKey already set, keys going from 1 to 2 writes "key picked (keys: 2)".
    if (now.hasKey && !before.hasKey) Write("key picked");
    else if (now.keys > before.keys) Write("key picked (keys: " + std::to_string(now.keys) + ")");
    if (now.hasRemote && !before.hasRemote) Write("remote picked");
    if (now.held != before.held) {
        // The old body may be gone by now, so its name comes from heldName, stored at an earlier
        // change. Swapping items writes both lines, the release first.
        if (before.held) Write("let go of " + heldName);
        const PlayerDetection* detection = playerDetection.Get();
        const engine::Rigidbody* held = detection ? detection->HeldItem() : nullptr;
        heldName = held ? held->gameObject().name() : std::string();
        if (held) Write("holding " + heldName);
    }
    if (now.hidden != before.hidden) Write(now.hidden ? "hidden" : "unhidden");
}

void PlayTimeline::LateUpdate() {
    Snapshot now = Take();
    if (!last.valid) {
        std::string start = "play starts";
        if (GameManager::instance) start += ": day " + std::to_string(now.day);
        if (now.enemyState >= 0)
            start += (GameManager::instance ? ", Hexmora " : ": Hexmora ") + StateName(now.enemyState);
        Write(start);
    } else {
        Compare(last, now);
    }
    // Worked out before last is overwritten; the valid check keeps the first frame, which has
    // nothing to compare with, from reporting a change.
    bool timeChanged = last.valid && now.timeStopped != last.timeStopped;
    last = std::move(now);
    for (WatchedDoor& d : doors) {
        const DoorInteractable* door = d.door.Get();
        if (!door || door->isOpen == d.open) continue;
        d.open = door->isOpen;
        Write(door->gameObject().name() + (d.open ? " opened" : " closed"));
    }
    for (Watched& w : panels) {
        const engine::GameObject* panel = w.object.Get();
        if (!panel || panel->activeSelf() == w.shown) continue;
        w.shown = panel->activeSelf();
        Write(w.label + (w.shown ? " shown" : " hidden"));
    }
    // Last, so it reads as the outcome of what the panels and doors just did.
    if (timeChanged) Write(last.timeStopped ? "time stopped" : "time runs again");
}

// The time is padded to seven characters so the lines align: 12.34 gets two spaces in front.
void PlayTimeline::Write(std::string_view what) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%7.2f s  ", world().time().time());
    ++lineCount;
    world().log().Info(std::string(stamp) + std::string(what));
}

} // namespace zorvik
