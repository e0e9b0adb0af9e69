#pragma once
// Component types and helpers shared by the reflection, scene file and scene manager tests:
// a Probe with a field of every codec, a Tracker that journals its lifecycle, a Ticker that
// runs a sequence, and a world pointed at the fixtures in content/ beside this file.

#include "engine/core/Event.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/tasks/Sequence.h"
#include "support/TestPaths.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine::scenetest {

enum class Mood { Calm, Uneasy, Terrified };
inline std::span<const std::string_view> EnumNames(Mood) {
    static constexpr std::string_view names[] = {"Calm", "Uneasy", "Terrified"};
    return names;
}
enum class Plain { Zero, One, Two }; // no names: read and written as numbers

struct Inner {
    int depth = 1;
    std::string label = "in";
    static void Reflect(TypeBuilder<Inner>& t) { t.Field("depth", &Inner::depth).Field("label", &Inner::label); }
};

class Probe : public Component {
public:
    int count = 7;
    float speed = 1.5f;
    bool armed = false;
    std::string label = "probe";
    uint8_t small = 5;
    Vec2 aim{0.5f, 0.5f};
    Vec3 offset{1, 2, 3};
    Quat turn;
    Color tint{0.1f, 0.2f, 0.3f, 0.4f};
    Mood mood = Mood::Calm;
    Plain plain = Plain::Zero;
    std::vector<int> numbers{1, 2};
    Inner inner;
    Ref<GameObject> other;
    Ref<Transform> anchor;
    Ref<Probe> buddy;
    std::vector<Ref<Probe>> crowd;
    std::vector<Ref<GameObject>> things;
    Event onPing;
    EventOf<int> onValue;

    // What the operations saw.
    int pings = 0;
    int lastValue = 0;
    std::string lastLabel;

    void Ping() { ++pings; }
    void SetValue(int v) { lastValue = v; }
    void SetLabel(const std::string& s) { lastLabel = s; }

    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("count", &Probe::count)
            .Field("speed", &Probe::speed)
            .Field("armed", &Probe::armed)
            .Field("label", &Probe::label)
            .Field("small", &Probe::small)
            .Field("aim", &Probe::aim)
            .Field("offset", &Probe::offset)
            .Field("turn", &Probe::turn)
            .Field("tint", &Probe::tint)
            .Field("mood", &Probe::mood)
            .Field("plain", &Probe::plain)
            .Field("numbers", &Probe::numbers)
            .Field("inner", &Probe::inner)
            .Field("other", &Probe::other)
            .Field("anchor", &Probe::anchor)
            .Field("buddy", &Probe::buddy)
            .Field("crowd", &Probe::crowd)
            .Field("things", &Probe::things)
            .Field("onPing", &Probe::onPing)
            .Field("onValue", &Probe::onValue)
            .Operation("Ping", &Probe::Ping)
            .Operation("SetValue", &Probe::SetValue)
            .Operation("SetLabel", &Probe::SetLabel);
    }
};

// A reflected part that is not a component, mixed in after Component so that it sits at an
// offset inside the object: Inherit must adjust the pointer for its fields and operations.
struct Loudness {
    float volume = 1;
    void Mute() { volume = 0; }
    void SetVolume(float v) { volume = v; }
    static void Reflect(TypeBuilder<Loudness>& t) {
        t.Field("volume", &Loudness::volume)
            .Operation("Mute", &Loudness::Mute)
            .Operation("SetVolume", &Loudness::SetVolume);
    }
};

class Siren : public Component, public Loudness {
public:
    std::string tone = "wail";
    static void Reflect(TypeBuilder<Siren>& t) { t.Inherit<Loudness>().Field("tone", &Siren::tone); }
};

// Journals "<object>.<step>" for every lifecycle step into one list shared by all trackers,
// so a test can check the order of steps across objects and frames.
class Tracker : public Component {
public:
    static inline std::vector<std::string> journal;
    static inline int awakes = 0;
    static inline int destroys = 0;
    static void Reset() {
        journal.clear();
        awakes = 0;
        destroys = 0;
    }

    std::string note;
    static void Reflect(TypeBuilder<Tracker>& t) { t.Field("note", &Tracker::note); }

protected:
    void Awake() override {
        ++awakes;
        Record("Awake");
    }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override { Record("Update"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override {
        ++destroys;
        Record("OnDestroy");
    }

private:
    void Record(const char* step) { journal.push_back(name() + "." + step); }
};

// Counts frames in a sequence it starts; the count outlives the component so a test can see
// whether the sequence went on after a scene change.
class Ticker : public Component {
public:
    std::shared_ptr<int> ticks = std::make_shared<int>(0);
    static void Reflect(TypeBuilder<Ticker>&) {}

protected:
    void Start() override { StartSequence(Count(ticks)); }

private:
    static Sequence Count(std::shared_ptr<int> ticks) {
        for (;;) {
            ++*ticks;
            co_await WaitFrame{};
        }
    }
};

inline void RegisterTypes() {
    TypeRegistry::Instance().Register<Probe>("SceneProbe");
    TypeRegistry::Instance().Register<Tracker>("SceneTracker");
    TypeRegistry::Instance().Register<Ticker>("SceneTicker");
    TypeRegistry::Instance().Register<Siren>("SceneSiren");
}

inline std::filesystem::path ContentDirectory() { return engine::testing::TestsDirectory() / "engine/scene/content"; }

inline WorldOptions TestWorldOptions() {
    WorldOptions options;
    options.contentDirectory = ContentDirectory();
    return options;
}

// Resolves reference ids from a table the test fills, as the scene loader would from a file.
class TableResolver : public ReferenceResolver {
public:
    void Add(std::string id, GameObject* object, Component* component = nullptr) {
        table_[std::move(id)] = {object, component};
    }
    ResolvedTarget Resolve(std::string_view id) const override {
        auto it = table_.find(std::string(id));
        return it == table_.end() ? ResolvedTarget{} : it->second;
    }

private:
    std::unordered_map<std::string, ResolvedTarget> table_;
};

// Every log line joined, for failure messages.
inline std::string AllLines(const LogCapture& capture) {
    std::string out;
    for (const LogRecord& r : capture.Records()) out += std::string(LogLevelName(r.level)) + ": " + r.message + "\n";
    return out;
}

} // namespace engine::scenetest
