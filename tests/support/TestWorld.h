#pragma once
// A headless world for behaviour tests: in-memory settings, captured log, a fixed default frame
// time, and a shared record log that Recorder components append "Name.Step" lines to, so a test
// can assert the exact order of steps across objects.

#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine::testing {

class Recorder;

class TestWorld {
public:
    static constexpr double kFrameSeconds = 0.02; // one fixed step per frame

    explicit TestWorld(WorldOptions options = {});
    ~TestWorld();
    TestWorld(const TestWorld&) = delete;
    TestWorld& operator=(const TestWorld&) = delete;

    World& world() { return world_; }
    World* operator->() { return &world_; }
    LogCapture& log() { return log_; }

    // Runs `count` frames of `realSeconds` each.
    void Frames(int count, double realSeconds = kFrameSeconds);
    void Frame(double realSeconds = kFrameSeconds) { Frames(1, realSeconds); }
    // Runs frames until `done` holds (checked after each frame) or `limit` frames ran; returns
    // the frame number at which it held, or -1.
    template <class F>
    int64_t FramesUntil(F done, int limit, double realSeconds = kFrameSeconds) {
        for (int i = 0; i < limit; ++i) {
            Frame(realSeconds);
            if (done()) return world_.frameCount();
        }
        return -1;
    }

    // A new root (or child) object; an inactive one gets no lifecycle step until activated.
    GameObject& Create(std::string name, GameObject* parent = nullptr, bool active = true);
    Recorder& AddRecorder(GameObject& object, std::string label = {});

    // The record log: every line Recorders of this world wrote, in order.
    std::vector<std::string>& records() { return records_; }
    // Returns the record log and empties it.
    std::vector<std::string> TakeRecords();
    // Reads scene-file text and adds its objects to the active scene, as a scene load would;
    // returns the first error, or an empty string when it all loaded.
    std::string LoadSceneText(std::string_view text, std::string_view describe = "inline.json");
    // Lines written into the world's log at warning level or above.
    std::vector<std::string> Warnings() const;

    // The record log of the world a Recorder lives in (a sink that drops lines if none).
    static std::vector<std::string>& RecordsOf(const World& world);

private:
    struct Registration {
        Registration(const World* world, std::vector<std::string>* records);
        ~Registration();
        const World* world;
    };

    std::vector<std::string> records_; // outlives the world: teardown still records
    Registration registration_;
    World world_;
    LogCapture log_;
};

// The record lines that end in one of the given steps ("Update", "Start", ...), in order.
std::vector<std::string> Only(const std::vector<std::string>& records, std::initializer_list<std::string_view> steps);
// The record lines that do not end in one of the given steps.
std::vector<std::string> Without(const std::vector<std::string>& records,
                                 std::initializer_list<std::string_view> steps);

} // namespace engine::testing
