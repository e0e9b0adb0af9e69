/*
 * Turns scene JSON into a blueprint of plain specs, then turns a blueprint into staged objects. In
 * the first pass Reader walks the document, expands templates in place, gives ids a scope prefix
 * per template instance and gathers errors; a single error means no blueprint is returned. In the
 * second pass StageBlueprint creates the objects and components, records their ids in an IdTable,
 * and only then reads field values, so a field can refer to an object that appears later in the
 * file. Field values stay as raw data between the passes, each with the scope and source it was
 * written in.
 */
#include "engine/scene/SceneFile.h"

#include "engine/core/AssetSource.h"
#include "engine/core/MessageText.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace {

// Names and values from the file are quoted clipped: a 50 MB name must not become a 50 MB line.
std::string Quote(std::string_view s) { return QuotedName(s); }

// The id is left out when it would add nothing: with name and id both "door" the label names door
// once, while name "Door" with id "d1" shows both.
std::string ObjectLabel(const std::string& name, const std::string& id) {
    return "object " + Quote(name) + (id.empty() || id == name ? "" : " (id " + Quote(id) + ")");
}

// ---- read pass ------------------------------------------------------------------------------

class Reader {
public:
    // Both arguments are kept as references, so they must outlive the reader.
    Reader(const AssetSource& assets, const SceneReadLimits& limits) : assets_(assets), limits_(limits) {}

    // Shared by the whole recursion. Methods note its size on entry and compare at the end, so a
    // problem anywhere below an object makes that object's read fail too.
    std::vector<std::string> errors;
    // Set once the scene holds too many objects: reading stops there, with one message.
    bool overLimit = false;

    // Reads the top level of a document. An object with errors is left out of `out`, but the loop
    // goes on so that one run reports the problems of its siblings as well; the result is true
    // only if this call added no error.
    bool ReadRoots(const DataValue& doc, const std::string& source, const std::string& scope,
                   std::vector<ObjectSpec>& out, bool isTemplate) {
        if (!doc.IsObject()) {
            errors.push_back(source + ": the file must hold an object with \"objects\"");
            return false;
        }
        for (const auto& [key, value] : doc.AsMembers()) {
            if (key != "objects" && !(key == "settings" && !isTemplate))
                errors.push_back(source + ": unknown key " + Quote(key));
        }
        const DataValue* objects = doc.Find("objects");
        if (!objects || !objects->IsArray()) {
            errors.push_back(source + ": \"objects\" must be an array");
            return false;
        }
        if (isTemplate && objects->AsArray().size() != 1) {
            errors.push_back(source + ": a template holds exactly one root object");
            return false;
        }
        size_t before = errors.size();
        for (const DataValue& o : objects->AsArray()) {
            ObjectSpec plan;
            if (ReadObject(o, source, scope, plan, 0)) out.push_back(std::move(plan));
        }
        return errors.size() == before;
    }

private:
    bool ReadObject(const DataValue& v, const std::string& source, const std::string& scope, ObjectSpec& out,
                    int depth) {
        // Once the limit is hit, the remaining siblings and children return here without another
        // message.
        if (overLimit) return false;
        // An instance becomes its template's root, which is counted when it is read.
        const bool instance = v.IsObject() && v.Find("template");
        // With maxObjects at 3, the fourth object raises the count to 4 and stops the reading. The
        // test for an instance comes first so that the increment is skipped for it; otherwise an
        // instance and its template's root would count as two.
        if (!instance && ++objectCount_ > limits_.maxObjects) {
            overLimit = true;
            errors.push_back(source + ": the scene would create more than " + std::to_string(limits_.maxObjects) +
                             " objects" + (stack_.empty() ? std::string() : " (templates " + Chain() + ")"));
            return false;
        }
        if (!v.IsObject()) {
            errors.push_back(source + ": every object must be a JSON object, got " + Clipped(v.ToText()));
            return false;
        }
        std::string localId;
        if (const DataValue* id = v.Find("id")) {
            // The slash separates scopes: inside instance "d1" the id "hinge" becomes "d1/hinge".
            // An id that held a slash itself could pass for an id inside an instance.
            if (!id->IsString() || id->AsString().empty() || id->AsString().find('/') != std::string::npos) {
                errors.push_back(source + ": an object id must be a non-empty string without '/', got " +
                                 Clipped(id->ToText()));
                return false;
            }
            localId = id->AsString();
        }
        // An object without a name goes by its id, and without an id by "GameObject". For an
        // instance this value only labels messages; its real name is settled in
        // ReadTemplateInstance.
        std::string name = localId.empty() ? "GameObject" : localId;
        if (const DataValue* n = v.Find("name")) {
            if (!n->IsString()) {
                errors.push_back(source + ": " + ObjectLabel(name, localId) + ": \"name\" must be a string");
                return false;
            }
            name = n->AsString();
        }
        const std::string where = source + ": " + ObjectLabel(name, localId);
        // Taken after the early returns above, each of which has already added its own error.
        size_t before = errors.size();

        if (const DataValue* templ = v.Find("template")) {
            // On success `out` holds the template's root with the overrides applied. The steps
            // further down then add to it or overwrite it with what the instance itself says.
            if (!ReadTemplateInstance(v, *templ, source, scope, localId, where, out, depth)) return false;
        } else {
            for (const auto& [key, value] : v.AsMembers()) {
                static const std::unordered_set<std::string> known = {
                    "id", "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
                if (!known.contains(key)) errors.push_back(where + ": unknown key " + Quote(key));
            }
            // An object without an id keeps an empty one, so no field can refer to it by id.
            out.id = localId.empty() ? "" : scope + localId;
            out.name = name;
        }
        // Ids are registered in their scoped form, so "hinge" may occur in two instances, but not
        // twice within one scope. This must come after ReadTemplateInstance, which takes the
        // template root's own ids out of the set.
        if (!localId.empty() && !ids_.insert(scope + localId).second)
            errors.push_back(where + ": the id " + Quote(scope + localId) + " is used twice");
        // Only instances have aliases: the ids their root had inside the template.
        for (const std::string& alias : out.aliases)
            if (!ids_.insert(alias).second) errors.push_back(where + ": the id " + Quote(alias) + " is used twice");

        // For an instance this runs after its overrides, so a "position" beside "template" wins
        // over both the template's value and one from a "GameObject" override of the root.
        // Components and children are appended to the template's, not put in their place.
        ReadPlacement(v, where, out);
        if (const DataValue* comps = v.Find("components")) ReadComponents(*comps, source, scope, where, out);
        if (const DataValue* children = v.Find("children")) {
            if (!children->IsArray()) {
                errors.push_back(where + ": \"children\" must be an array");
            } else {
                for (const DataValue& c : children->AsArray()) {
                    ObjectSpec child;
                    // Children pass the same depth on, because depth counts nested templates and
                    // not levels of objects.
                    if (ReadObject(c, source, scope, child, depth)) out.children.push_back(std::move(child));
                }
            }
        }
        return errors.size() == before;
    }

    // Reads only the keys that are present and leaves the rest of `out` as it was. An instance or
    // an override can therefore change one value and keep the others from the template.
    void ReadPlacement(const DataValue& v, const std::string& where, ObjectSpec& out) {
        std::vector<std::string> local;
        // This context gets no resolver, as none of these values is a reference.
        ReadContext ctx(local);
        ctx.SetFile(where);
        if (const DataValue* tag = v.Find("tag")) {
            ReadContext::Scope s(ctx, "tag");
            FieldCodec<std::string>::Read(*tag, out.tag, ctx);
        }
        if (const DataValue* layer = v.Find("layer")) {
            ReadContext::Scope s(ctx, "layer");
            // The range is checked only if the number could be read, so a value of the wrong type
            // is not also reported as out of range. 31 is accepted, 32 is not.
            if (FieldCodec<int>::Read(*layer, out.layer, ctx) && (out.layer < 0 || out.layer > 31))
                ctx.Error("must be within 0..31");
        }
        if (const DataValue* active = v.Find("active")) {
            ReadContext::Scope s(ctx, "active");
            FieldCodec<bool>::Read(*active, out.active, ctx);
        }
        if (const DataValue* p = v.Find("position")) {
            ReadContext::Scope s(ctx, "position");
            FieldCodec<Vec3>::Read(*p, out.position, ctx);
        }
        if (const DataValue* r = v.Find("rotation")) {
            ReadContext::Scope s(ctx, "rotation");
            FieldCodec<Quat>::Read(*r, out.rotation, ctx);
        }
        if (const DataValue* sc = v.Find("scale")) {
            ReadContext::Scope s(ctx, "scale");
            FieldCodec<Vec3>::Read(*sc, out.scale, ctx);
        }
        // The context wrote into the local list; from here its messages count towards the caller's
        // check of the error total.
        errors.insert(errors.end(), local.begin(), local.end());
    }

    // Reads an array of components and appends them to the object. An entry without a usable type
    // is skipped, while other mistakes are reported and the entry is still added; the error keeps
    // the blueprint from being returned.
    void ReadComponents(const DataValue& comps, const std::string& source, const std::string& scope,
                        const std::string& where, ObjectSpec& out) {
        if (!comps.IsArray()) {
            errors.push_back(where + ": \"components\" must be an array");
            return;
        }
        for (const DataValue& c : comps.AsArray()) {
            const DataValue* type = c.Find("type");
            if (!c.IsObject() || !type || !type->IsString()) {
                errors.push_back(where + ": every component needs a \"type\" string");
                continue;
            }
            const std::string cwhere = where + ", component " + Quote(type->AsString());
            ComponentSpec plan;
            plan.type = type->AsString();
            // Resolved during reading, so an unknown type is reported before anything is created
            // and CreateObjects can use `info` without a null check.
            plan.info = TypeRegistry::Instance().Find(plan.type);
            if (!plan.info) {
                errors.push_back(where + ": unknown component type " + Quote(plan.type));
                continue;
            }
            for (const auto& [key, value] : c.AsMembers()) {
                if (key == "type") continue;
                if (key == "id") {
                    if (!value.IsString() || value.AsString().empty() ||
                        value.AsString().find('/') != std::string::npos) {
                        errors.push_back(cwhere + ": an id must be a non-empty string without '/'");
                        continue;
                    }
                    plan.id = scope + value.AsString();
                    // Components and objects share one set of ids, so a component cannot take the
                    // id of an object in the same scope.
                    if (!ids_.insert(plan.id).second)
                        errors.push_back(cwhere + ": the id " + Quote(plan.id) + " is used twice");
                } else if (key == "enabled") {
                    if (!value.IsBool()) errors.push_back(cwhere + ": \"enabled\" must be a boolean");
                    else plan.enabled = value.AsBool();
                } else if (key == "fields") {
                    MergeFields(value, plan, scope, source, cwhere);
                } else {
                    errors.push_back(cwhere + ": unknown key " + Quote(key));
                }
            }
            out.components.push_back(std::move(plan));
        }
    }

    // Adds fields to a component's plan or replaces those it already has. It serves both a
    // component's own "fields" and an override from an enclosing file. Values are not decoded
    // here, because references in them can be resolved only once the objects exist.
    void MergeFields(const DataValue& fields, ComponentSpec& plan, const std::string& scope, const std::string& source,
                     const std::string& where) {
        if (!fields.IsObject()) {
            errors.push_back(where + ": \"fields\" must be an object");
            return;
        }
        for (const auto& [name, value] : fields.AsMembers()) {
            // StageBlueprint looks the field up again and uses the result unchecked, which relies
            // on unknown names being turned away here.
            if (!plan.info->FindField(name)) {
                errors.push_back(where + ", field " + Quote(name) + ": unknown field of " + plan.type);
                continue;
            }
            const std::string& fieldName = name; // a lambda may not capture a structured binding (clang 14)
            auto existing = std::find_if(plan.fields.begin(), plan.fields.end(),
                                         [&](const FieldSpec& f) { return f.name == fieldName; });
            // Scope and source travel with the value. When a scene overrides a field of a
            // template, the whole entry is replaced, so a reference in the new value is looked up
            // among the scene's ids, and an error names the scene rather than the template.
            FieldSpec f{name, value, scope, source};
            if (existing != plan.fields.end()) *existing = std::move(f);
            else plan.fields.push_back(std::move(f));
        }
    }

    // Replaces an instance by a fresh copy of its template's root: it checks for cycles and depth,
    // reads the root under a scope of its own, renames it to the instance and applies the
    // overrides. On false the error has been recorded.
    bool ReadTemplateInstance(const DataValue& v, const DataValue& templ, const std::string& source,
                              const std::string& scope, const std::string& localId, const std::string& where,
                              ObjectSpec& out, int depth) {
        static const std::unordered_set<std::string> known = {"template", "id",         "name",     "tag",
                                                              "layer",    "active",     "position", "rotation",
                                                              "scale",    "components", "children", "overrides"};
        for (const auto& [key, value] : v.AsMembers())
            if (!known.contains(key)) errors.push_back(where + ": unknown key " + Quote(key));
        if (!templ.IsString()) {
            errors.push_back(where + ": \"template\" must be a content path");
            return false;
        }
        const std::string& path = templ.AsString();
        // The stack holds just the templates now being read, so using one template twice side by
        // side is fine. If a.json uses b.json and b.json uses a.json, the stack is a, b when a
        // comes up again, and the read stops there instead of recursing without end.
        if (std::find(stack_.begin(), stack_.end(), path) != stack_.end()) {
            errors.push_back(where + ": template " + Quote(path) + " contains itself (templates " + Chain() + ")");
            return false;
        }
        // Depth is 0 in the scene and grows by one inside each template. With a limit of 2, an
        // instance in the scene and one inside its template are allowed, and a third level is
        // refused.
        if (depth >= limits_.maxTemplateDepth) {
            errors.push_back(where + ": template " + Quote(path) + " nests deeper than " +
                             std::to_string(limits_.maxTemplateDepth) + " templates (templates " + Chain() + ")");
            return false;
        }
        // Nested templates add entries to the same map while this reference is in use. That is
        // sound because an unordered_map keeps its elements in place when it grows.
        const TemplateText& text = Template(path);
        if (!text.error.empty()) {
            errors.push_back(where + ": template " + Quote(path) + text.error);
            return false;
        }
        const DataParseResult& parsed = text.parsed;
        // Inner ids live under the instance's id, so two doors from one template do not clash.
        std::string innerScope = scope + (localId.empty() ? "#" + std::to_string(anonymous_++) : localId) + "/";
        std::vector<ObjectSpec> roots;
        stack_.push_back(path);
        bool ok = ReadTemplateRoot(parsed.value, path, innerScope, roots, depth);
        // Popped before the result is checked, so a failed template does not stay on the stack and
        // make a later use of it look like a cycle.
        stack_.pop_back();
        if (!ok) return false;

        // ReadTemplateRoot adds exactly one root when it succeeds, so front() exists.
        out = std::move(roots.front());
        // The root's id and any aliases it already has (its own template root's) are registered
        // again by the caller under this instance.
        for (const std::string& alias : out.aliases) ids_.erase(alias);
        // The old id becomes an alias so that references inside the template still find the root.
        // If instance "d1" uses a template whose root is "door", the root was read as "d1/door";
        // it now has the id "d1" and the alias "d1/door".
        if (!out.id.empty()) {
            ids_.erase(out.id);
            out.aliases.push_back(out.id);
        }
        // An instance without an id ends up with an empty one, though its aliases, such as
        // "#0/door", still serve the template's own references.
        out.id = localId.empty() ? "" : scope + localId;
        // Without a name of its own the instance keeps the name of the template's root.
        if (const DataValue* n = v.Find("name"); n && n->IsString()) out.name = n->AsString();

        // This gets the outer scope, not innerScope, since the overrides are written in the
        // instance's file. The instance's own components and children are added later, so
        // overrides reach only what came from the template.
        if (const DataValue* overrides = v.Find("overrides")) ApplyOverrides(*overrides, source, scope, where, out);
        return true;
    }

    // Reads the one root of a template. It works from the cached parse for every instance, because
    // the scoped ids in the specs differ from one instance to the next.
    bool ReadTemplateRoot(const DataValue& doc, const std::string& path, const std::string& innerScope,
                          std::vector<ObjectSpec>& roots, int depth) {
        if (!doc.IsObject() || !doc.Find("objects") || !doc.Find("objects")->IsArray() ||
            doc.Find("objects")->AsArray().size() != 1) {
            errors.push_back(path + ": a template holds \"objects\" with exactly one root object");
            return false;
        }
        for (const auto& [key, value] : doc.AsMembers())
            if (key != "objects") errors.push_back(path + ": unknown key " + Quote(key));
        ObjectSpec root;
        // The one place where depth grows.
        if (!ReadObject(doc.Find("objects")->AsArray().front(), path, innerScope, root, depth + 1)) return false;
        roots.push_back(std::move(root));
        return true;
    }

    // Walks down by object names, not ids. "frame/hinge" takes the root's child "frame" and then
    // its child "hinge"; an empty path is the root itself. Among siblings of the same name the
    // first wins, and null means that some step had no match. The pointer leads into the children
    // vectors and holds only while those are not changed.
    static ObjectSpec* FindByNamePath(ObjectSpec& root, std::string_view path) {
        ObjectSpec* current = &root;
        while (!path.empty()) {
            size_t slash = path.find('/');
            std::string_view part = path.substr(0, slash);
            ObjectSpec* next = nullptr;
            for (ObjectSpec& c : current->children)
                if (c.name == part) {
                    next = &c;
                    break;
                }
            if (!next) return nullptr;
            current = next;
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        return current;
    }

    // Goes through a map of object path to component type to fields. A bad entry is reported and
    // skipped, so the others are still checked.
    void ApplyOverrides(const DataValue& overrides, const std::string& source, const std::string& scope,
                        const std::string& where, ObjectSpec& root) {
        if (!overrides.IsObject()) {
            errors.push_back(where + ": \"overrides\" must map object paths to components");
            return;
        }
        for (const auto& [objectPath, components] : overrides.AsMembers()) {
            ObjectSpec* target = FindByNamePath(root, objectPath);
            std::string owhere = where + ", override " + Quote(objectPath.empty() ? "(root)" : objectPath);
            if (!target) {
                errors.push_back(owhere + ": no such object in the template");
                continue;
            }
            if (!components.IsObject()) {
                errors.push_back(owhere + ": must map component types to fields");
                continue;
            }
            for (const auto& [type, fields] : components.AsMembers()) {
                // This key is taken before the component lookup and sets values of the object
                // itself.
                if (type == "GameObject") {
                    OverridePlacement(fields, owhere + ", GameObject", *target);
                    continue;
                }
                const std::string& typeName = type; // a lambda may not capture a structured binding (clang 14)
                // If the object has several components of this type, only the first is changed.
                auto plan = std::find_if(target->components.begin(), target->components.end(),
                                         [&](const ComponentSpec& c) { return c.type == typeName; });
                // An override changes a component that is there; it does not add one.
                if (plan == target->components.end()) {
                    errors.push_back(owhere + ": the object has no component " + Quote(type));
                    continue;
                }
                MergeFields(fields, *plan, scope, source, owhere + ", component " + Quote(type));
            }
        }
    }

    // "GameObject" in an override sets the object's own flags and placement, as an object in the
    // file would: a scene switches off the parts of a shared template it has no use for.
    void OverridePlacement(const DataValue& fields, const std::string& where, ObjectSpec& target) {
        if (!fields.IsObject()) {
            errors.push_back(where + ": must map \"active\", \"tag\", \"layer\" or a placement to values");
            return;
        }
        static const std::unordered_set<std::string> known = {"tag",      "layer",    "active",
                                                              "position", "rotation", "scale"};
        for (const auto& [key, value] : fields.AsMembers())
            if (!known.contains(key)) errors.push_back(where + ": unknown key " + Quote(key));
        // Id, name, components and children are not in the known set above, so an override cannot
        // change them here.
        ReadPlacement(fields, where, target);
    }

    // A template is read and parsed once per scene, however many copies the scene makes.
    struct TemplateText {
        DataParseResult parsed;
        std::string error; // " cannot be read: ..." or ": malformed JSON at ...", empty when fine
    };
    // The entry is made before the file is read and is kept on failure too, so later instances of
    // a broken template get the stored error without another read.
    const TemplateText& Template(const std::string& path) {
        auto [it, inserted] = templates_.try_emplace(path);
        if (!inserted) return it->second;
        TemplateText& t = it->second;
        std::string why;
        std::optional<std::string> text = assets_.Read(path, kMaxSceneFileBytes, why);
        if (!text) {
            t.error = " cannot be read: " + why;
            return t;
        }
        t.parsed = ParseDataText(*text);
        if (!t.parsed.ok()) t.error = ": malformed JSON at " + t.parsed.error;
        return t;
    }

    // The templates being read, outermost first: "'a.json' > 'b.json'".
    std::string Chain() const {
        std::string out;
        for (const std::string& path : stack_) out += (out.empty() ? "" : " > ") + Quote(path);
        return out;
    }

    const AssetSource& assets_;
    const SceneReadLimits& limits_;
    // Runs across the scene and its templates, so small files that multiply through nesting still
    // meet the limit.
    size_t objectCount_ = 0;
    std::unordered_map<std::string, TemplateText> templates_;
    // Full scoped ids of objects and components, kept to detect duplicates.
    std::unordered_set<std::string> ids_;
    // Paths of the templates being read, outermost first; used for the cycle check and for
    // Chain().
    std::vector<std::string> stack_;
    // Numbers the instances that have no id. It is not reset between templates, so each gets a
    // different scope: "#0/", "#1/" and so on.
    int anonymous_ = 0;
};

// Every problem on its own line, up to a screenful: a file of a million broken objects is one
// mistake repeated, not a million lines worth reading.
std::string JoinErrors(const std::vector<std::string>& errors) {
    constexpr size_t kShown = 50;
    std::string out;
    for (size_t i = 0; i < errors.size() && i < kShown; ++i) {
        if (i) out += "\n";
        out += errors[i];
    }
    // With 53 errors, the first 50 are shown and this line says 3 more.
    if (errors.size() > kShown) out += "\n... and " + std::to_string(errors.size() - kShown) + " more problems";
    return out;
}

// ---- resolve pass ---------------------------------------------------------------------------

class IdTable {
public:
    // An id added again would replace the earlier target; Reader has already refused duplicates.
    // Objects and components without an id are not entered.
    void Add(const std::string& id, ResolvedTarget target) {
        if (!id.empty()) table_[id] = target;
    }
    // Scope and id are simply joined: "hinge" in scope "d1/" and "d1/hinge" in the scene's empty
    // scope both look up "d1/hinge". An unknown id gives an empty target.
    ResolvedTarget Find(const std::string& scope, std::string_view id) const {
        // Only within the file the value was written in: a template cannot reach into the scene
        // that happens to use it; the scene reaches into an instance as "<instance>/<id>".
        auto it = table_.find(scope + std::string(id));
        return it == table_.end() ? ResolvedTarget{} : it->second;
    }

private:
    std::unordered_map<std::string, ResolvedTarget> table_;
};

// Ties the table to the scope of one field, so the code that reads a value needs to pass only the
// id as written. It keeps references, so the table and the scope string must outlive it.
class ScopedResolver : public ReferenceResolver {
public:
    ScopedResolver(const IdTable& table, const std::string& scope) : table_(table), scope_(scope) {}
    ResolvedTarget Resolve(std::string_view id) const override { return table_.Find(scope_, id); }

private:
    const IdTable& table_;
    const std::string& scope_;
};

// A component whose fields are still to be read. The plan and object pointers lead into the
// blueprint, which must stay unchanged until StageBlueprint is done.
struct PendingComponent {
    Component* component;
    const ComponentSpec* plan;
    const ObjectSpec* object;
};

// Creates an object, its components and then its children, depth first, so a parent exists before
// its children need it. Fields are not touched; each component is queued in `pending` instead.
void CreateObjects(const ObjectSpec& plan, GameObject* parent, StagedObjects& staged, IdTable& ids,
                   std::vector<PendingComponent>& pending) {
    GameObject& o = staged.Create(plan.name, parent);
    o.SetTag(plan.tag);
    o.SetLayer(plan.layer);
    o.SetActive(plan.active);
    o.transform().SetLocalPosition(plan.position);
    o.transform().SetLocalRotation(plan.rotation);
    o.transform().SetLocalScale(plan.scale);
    // The null component marks a target that is the object itself; a component's id, further down,
    // gives both the component and its object.
    ids.Add(plan.id, {&o, nullptr});
    for (const std::string& alias : plan.aliases) ids.Add(alias, {&o, nullptr});
    for (const ComponentSpec& c : plan.components) {
        Component* component = o.AddComponent(c.info->create());
        component->SetEnabled(c.enabled);
        ids.Add(c.id, {&o, component});
        pending.push_back({component, &c, &plan});
    }
    for (const ObjectSpec& child : plan.children) CreateObjects(child, &o, staged, ids, pending);
}

} // namespace

// Returns either a blueprint or an error text, not both. `describe` is the name that messages use
// for the text.
SceneReadResult ReadSceneText(const AssetSource& assets, std::string_view text, std::string_view describe,
                              const SceneReadLimits& limits) {
    SceneReadResult result;
    DataParseResult parsed = ParseDataText(text);
    if (!parsed.ok()) {
        result.error = std::string(describe) + ": malformed JSON at " + parsed.error;
        return result;
    }
    auto blueprint = std::make_shared<SceneBlueprint>();
    blueprint->describe = std::string(describe);
    Reader reader(assets, limits);
    // The scene has the empty scope, so its ids stay as written. The return value is not needed,
    // as the error list is checked next.
    reader.ReadRoots(parsed.value, blueprint->describe, "", blueprint->roots, false);
    if (!reader.errors.empty()) {
        result.error = JoinErrors(reader.errors);
        return result;
    }
    // Reached only after ReadRoots found no error, so the document is known to be an object. The
    // settings are stored as raw data; nothing in them is checked here.
    if (const DataValue* settings = parsed.value.Find("settings")) {
        if (!settings->IsObject()) {
            result.error = std::string(describe) + ": \"settings\" must be an object";
            return result;
        }
        blueprint->settings = *settings;
    }
    result.blueprint = std::move(blueprint);
    return result;
}

SceneReadResult ReadSceneFile(const AssetSource& assets, std::string_view path, const SceneReadLimits& limits) {
    std::string why;
    std::optional<std::string> text = assets.Read(path, kMaxSceneFileBytes, why);
    if (!text) {
        SceneReadResult result;
        result.error = assets.Describe(path) + ": the file cannot be read: " + why;
        return result;
    }
    SceneReadResult result = ReadSceneText(assets, *text, path, limits);
    // The cast lifts the const so the path can be filled in. The object was made non-const in
    // ReadSceneText and has not been handed to a caller yet, so the write is well defined.
    if (result.blueprint) std::const_pointer_cast<SceneBlueprint>(result.blueprint)->path = std::string(path);
    return result;
}

// Creates all objects first and reads the fields afterwards. On false the objects created so far
// are still in `staged`, since nothing here removes them.
bool StageBlueprint(const SceneBlueprint& blueprint, StagedObjects& staged, std::vector<std::string>& errors,
                    GameObject* parent) {
    IdTable ids;
    std::vector<PendingComponent> pending;
    for (const ObjectSpec& root : blueprint.roots) CreateObjects(root, parent, staged, ids, pending);

    // The caller's list may already hold messages; only those added from here on count as failure.
    size_t before = errors.size();
    for (const PendingComponent& p : pending) {
        const TypeInfo& info = *p.plan->info;
        void* self = info.fromComponent(p.component);
        for (const FieldSpec& f : p.plan->fields) {
            // Made anew for each field, because overridden fields of one component can come from
            // files with different scopes.
            ScopedResolver resolver(ids, f.scope);
            ReadContext ctx(errors, &resolver);
            ctx.SetFile(f.source);
            // The nested scopes place a message at its object, component and field, in that order.
            ReadContext::Scope objectScope(ctx, ObjectLabel(p.object->name, p.object->id));
            ReadContext::Scope componentScope(ctx, "component " + Quote(p.plan->type));
            ReadContext::Scope fieldScope(ctx, "field " + Quote(f.name));
            const FieldInfo* field = info.FindField(f.name);
            size_t errorsBefore = errors.size();
            // A reader may return false without saying why. The message added here keeps such a
            // failure from going unnoticed, since the result depends on the number of errors
            // alone.
            if (!field->read(self, f.value, ctx) && errors.size() == errorsBefore) ctx.Error("bad value");
        }
    }
    return errors.size() == before;
}

} // namespace engine
