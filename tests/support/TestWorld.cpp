/*
 * Keeps a table from each World's address to its TestWorld's record list, so a component that
 * knows only its world can reach the right log. The entry is made before the world is built and
 * erased after it is destroyed, so lines written during teardown still land. Scene text is read,
 * staged and then committed, and the record filters compare only the end of a line.
 */
#include "support/TestWorld.h"

#include "support/Recorder.h"

#include "engine/scene/SceneFile.h"

#include <unordered_map>

namespace engine::testing {

namespace {
std::unordered_map<const World*, std::vector<std::string>*>& RecordLogs() {
    static std::unordered_map<const World*, std::vector<std::string>*> logs;
    return logs;
}

// Compares the whole text after the last dot, so "Box.2.FixedUpdate" matches "FixedUpdate" but not
// "Update". A line without a dot is compared entire.
bool EndsInStep(const std::string& line, std::initializer_list<std::string_view> steps) {
    size_t dot = line.rfind('.');
    std::string_view step = dot == std::string::npos ? std::string_view(line) : std::string_view(line).substr(dot + 1);
    for (std::string_view s : steps)
        if (s == step) return true;
    return false;
}
} // namespace

TestWorld::Registration::Registration(const World* w, std::vector<std::string>* records) : world(w) {
    RecordLogs()[w] = records;
}

TestWorld::Registration::~Registration() { RecordLogs().erase(world); }

// Members initialise in their declared order, so world_ is not built yet when registration_ takes
// its address; the address serves only as a map key. log_ comes last because it needs a live
// world.
TestWorld::TestWorld(WorldOptions options)
    : registration_(&world_, &records_), world_(std::move(options)), log_(world_.log()) {
    Recorder::Register();
}

TestWorld::~TestWorld() = default;

void TestWorld::Frames(int count, double realSeconds) {
    for (int i = 0; i < count; ++i) world_.Step(realSeconds);
}

GameObject& TestWorld::Create(std::string name, GameObject* parent, bool active) {
    GameObject& o = world_.CreateObject(std::move(name), parent);
    if (!active) o.SetActive(false);
    return o;
}

Recorder& TestWorld::AddRecorder(GameObject& object, std::string label) {
    // Given to the constructor: the creation step already runs inside AddComponent.
    return *object.AddComponent<Recorder>(std::move(label));
}

std::vector<std::string> TestWorld::TakeRecords() {
    std::vector<std::string> out;
    // Swapping empties records_ in place, so the pointer held in the table stays valid.
    out.swap(records_);
    return out;
}

std::string TestWorld::LoadSceneText(std::string_view text, std::string_view describe) {
    SceneReadResult read = ReadSceneText(world_.assets(), text, describe);
    if (!read.ok()) return read.error;
    StagedObjects staged(world_);
    std::vector<std::string> errors;
    // Both failure paths return before Commit. The fallback text keeps a staging failure without
    // messages from returning the empty string that means success.
    if (!StageBlueprint(*read.blueprint, staged, errors))
        return errors.empty() ? "the scene could not be staged" : errors.front();
    world_.Commit(std::move(staged), world_.activeSceneSlot());
    return {};
}

std::vector<std::string> TestWorld::Warnings() const {
    std::vector<std::string> out;
    for (const LogRecord& r : log_.Records())
        if (r.level != LogLevel::Info) out.push_back(r.message);
    return out;
}

std::vector<std::string>& TestWorld::RecordsOf(const World& world) {
    auto it = RecordLogs().find(&world);
    if (it != RecordLogs().end()) return *it->second;
    static std::vector<std::string> dropped;
    // Cleared on every call, so the shared sink never builds up lines from unregistered worlds.
    dropped.clear();
    return dropped;
}

std::vector<std::string> Only(const std::vector<std::string>& records, std::initializer_list<std::string_view> steps) {
    std::vector<std::string> out;
    for (const std::string& line : records)
        if (EndsInStep(line, steps)) out.push_back(line);
    return out;
}

std::vector<std::string> Without(const std::vector<std::string>& records,
                                 std::initializer_list<std::string_view> steps) {
    std::vector<std::string> out;
    for (const std::string& line : records)
        if (!EndsInStep(line, steps)) out.push_back(line);
    return out;
}

} // namespace engine::testing
