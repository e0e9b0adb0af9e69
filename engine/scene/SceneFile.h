#pragma once
// Scene and template files (JSON), loaded in three passes:
//   read    — parse and check the shape, component types and field names; expand template
//             instances (thread-safe, touches no world, so background loads can run it);
//   resolve — create the objects into a staging area and read every field, resolving
//             references by id; any error drops the staged objects and the load fails;
//   create  — commit to the world, which runs the creation and enable steps.
// Every message names the file, the object and the field.
//
//   {"objects": [
//      {"id": "player", "name": "Player", "tag": "Player", "position": [0, 1, 0], "rotation": [0, 90, 0],
//       "components": [{"type": "Spinner", "id": "spin", "fields": {"speed": 3, "target": "door1/hinge"}}],
//       "children": [...]},
//      {"template": "templates/Door.json", "id": "door1", "position": [4, 0, 2],
//       "overrides": {"Hinge": {"DoorInteractable": {"isLocked": true}}}}],
//    "settings": {"navigation": {...}}}
//
// Ids inside a template instance are reached from outside as "<instance id>/<inner id>". Override
// values are the scene's own (their references resolve in the scene, binding the instance to it);
// the pseudo-type "GameObject" in an override sets a nested object's active flag, tag, layer or
// placement: "overrides": {"Safe Text": {"GameObject": {"active": false}}}.

#include "engine/core/DataValue.h"
#include "engine/core/Math.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetSource;
class GameObject;
class Log;
class StagedObjects;
struct TypeInfo;

struct FieldSpec {
    std::string name;
    DataValue value;
    std::string scope;  // id prefix its references resolve in, e.g. "door1/"
    std::string source; // the file it was written in, for messages
};

struct ComponentSpec {
    std::string type;
    const TypeInfo* info = nullptr;
    std::string id; // full id, "" when none
    bool enabled = true;
    std::vector<FieldSpec> fields;
};

struct ObjectSpec {
    std::string id;                   // full id, "" when none
    std::vector<std::string> aliases; // a template root is also known by its id inside the template
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position;
    Quat rotation;
    Vec3 scale{1, 1, 1};
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
};

struct SceneBlueprint {
    std::string path;     // content path it was read from
    std::string describe; // what messages call the file
    std::vector<ObjectSpec> roots;
    DataValue settings; // per-scene settings sections for subsystems (navigation, ...)
};

struct SceneReadResult {
    std::shared_ptr<const SceneBlueprint> blueprint;
    std::string error; // empty on success
    bool ok() const { return blueprint != nullptr; }
};

// Scene, template and build-list files larger than this are refused unread.
constexpr size_t kMaxSceneFileBytes = size_t{64} << 20;

struct SceneReadLimits {
    // Objects one scene may create, template copies included: a few small templates that each
    // hold several copies of the next multiply past any memory.
    size_t maxObjects = 200'000;
    // Templates inside templates, deeper than content ever nests them.
    int maxTemplateDepth = 16;
};

// Read pass. Safe to call from a worker thread once component types are registered.
SceneReadResult ReadSceneFile(const AssetSource& assets, std::string_view path, const SceneReadLimits& limits = {});
// Same, from text already in memory (tests, tools).
SceneReadResult ReadSceneText(const AssetSource& assets, std::string_view text, std::string_view describe,
                              const SceneReadLimits& limits = {});

// Resolve pass: builds every object of the blueprint into `staged` (as roots, or under `parent`).
// Returns false with the messages in `errors`; the caller then drops the staged objects.
bool StageBlueprint(const SceneBlueprint& blueprint, StagedObjects& staged, std::vector<std::string>& errors,
                    GameObject* parent = nullptr);

} // namespace engine
