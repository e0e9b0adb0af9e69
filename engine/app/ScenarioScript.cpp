/*
 * Turns a text script into a list of actions and plays them against a headless driver. Parse
 * splits each line into words, finds its verb in the command set and lets that command's parser
 * check the arguments and return a closure, so mistakes in wording, types and field names surface
 * before anything runs. Run calls the closures in order, each through a ScenarioContext that finds
 * objects, steps frames and counts passes and failures. Objects are looked up by path only when a
 * command runs, because earlier commands may load or create them.
 */
#include "engine/app/ScenarioScript.h"

#include "engine/app/HeadlessDriver.h"
#include "engine/core/MessageText.h"
#include "engine/core/PointerTarget.h"
#include "engine/core/Reflection.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/Application.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// ---- text helpers -------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text and is empty when the text is all blanks.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Folds only the ASCII letters, independent of locale; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

// The whole text must be one finite number, so "1.5x", "inf" and an empty text are refused.
bool ParseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// "1.5" is refused because reading stops at the dot, and a value beyond 64 bits because from_chars
// reports it as out of range.
bool ParseWholeNumber(std::string_view text, int64_t& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// Splits at blanks; double quotes group words and may hold \" and \\.
bool SplitWords(std::string_view text, size_t from, std::vector<std::string>& words, std::vector<size_t>& ends,
                std::string& error) {
    // ends[k] is the offset in text just past words[k], with a closing quote included, which lets
    // RestAfter recover the raw text behind a word. For "set A B.c 5" read from offset 3, the
    // words A, B.c and 5 have the ends 5, 9 and 11.
    size_t i = from;
    while (true) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) return true;
        std::string word;
        // A quote groups only at the start of a word; inside a bare word it is an ordinary
        // character. An empty pair of quotes still yields a word, of length zero.
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                char c = text[i++];
                // A backslash before any other character is kept as it is, so a quoted "a\b" stays
                // three characters long.
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) {
                    word += text[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                error = "a double quote is not closed";
                return false;
            }
        } else {
            while (i < text.size() && !IsBlank(text[i])) word += text[i++];
        }
        words.push_back(std::move(word));
        ends.push_back(i);
    }
}

std::string Quoted(std::string_view s) { return QuotedName(s); }

// ---- durations ----------------------------------------------------------------------------------

struct Duration {
    // Says which of the two values below counts; the other keeps its zero.
    bool inFrames = false;
    int64_t frames = 0;
    double seconds = 0;
    // Seconds become frames only at run time, because the count depends on the driver's frame
    // time: 0.5 s is 30 frames at 1/60.
    int64_t FramesAt(const HeadlessDriver& driver) const { return inFrames ? frames : driver.FramesFor(seconds); }
};

// "1.5", "1.5s", "1.5 seconds", "30f", "30 frames". Reads words[at..] and must use all of them.
bool ParseDuration(const std::vector<std::string>& words, size_t at, Duration& out, std::string& error) {
    // The min keeps this unsigned subtraction from wrapping when at lies past the end. A hold line
    // that ends in "for" gives a count of 0 and the usage message.
    const size_t count = words.size() - std::min(at, words.size());
    auto bad = [&] {
        error = "expected a duration: SECONDS, N frames or Nf";
        return false;
    };
    if (count == 0 || count > 2) return bad();
    std::string_view number = words[at];
    std::string_view unit = count == 2 ? std::string_view(words[at + 1]) : std::string_view();
    if (count == 1) {
        // A suffix is looked for only in a single word: "30f" becomes 30 and frames, "1.5s"
        // becomes 1.5 and seconds. With a separate unit the number must stand bare, so "30f
        // frames" fails.
        if (number.ends_with("f")) {
            number.remove_suffix(1);
            unit = "frames";
        } else if (number.ends_with("s")) {
            number.remove_suffix(1);
            unit = "seconds";
        }
    }
    // Frames must be whole, so "1.5 frames" is an error and is not rounded.
    if (unit == "frames" || unit == "frame") {
        int64_t n = 0;
        if (!ParseWholeNumber(number, n) || n < 0) {
            error = "frames must be a whole number >= 0, got " + Quoted(words[at]);
            return false;
        }
        out.inFrames = true;
        out.frames = n;
        return true;
    }
    // An empty unit passes, which is how a bare "1.5" comes to mean seconds.
    if (!unit.empty() && unit != "seconds" && unit != "second") return bad();
    double s = 0;
    if (!ParseNumber(number, s) || s < 0) {
        error = "seconds must be a number >= 0, got " + Quoted(words[at]);
        return false;
    }
    out.seconds = s;
    return true;
}

// ---- the built-in pseudo components ------------------------------------------------------------

template <class V>
FieldInfo MakeField(std::string name, std::function<V(const void*)> get, std::function<void(void*, const V&)> set) {
    // Wraps a getter and a setter as the type-erased field that registered components also use, so
    // print, set and expect need no special case for built-in types. An empty setter makes the
    // field read-only.
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<V>::TypeName();
    f.write = [get](const void* self) { return FieldCodec<V>::Write(get(self)); };
    // The name is copied into the closure because f itself is local to this function.
    f.read = [set, fieldName = f.name](void* self, const DataValue& v, ReadContext& ctx) {
        if (!set) {
            ctx.Error("'" + fieldName + "' can be read but not set");
            return false;
        }
        // Decoding goes into a temporary first, so a value of the wrong type leaves the object as
        // it was.
        V value{};
        if (!FieldCodec<V>::Read(v, value, ctx)) return false;
        set(self, value);
        return true;
    };
    return f;
}

// These casts check nothing: self must be the pointer FindTarget stored for the matching built-in
// type.
const GameObject& AsObject(const void* self) { return *static_cast<const GameObject*>(self); }
GameObject& AsObject(void* self) { return *static_cast<GameObject*>(self); }
const Transform& AsTransform(const void* self) { return *static_cast<const Transform*>(self); }
Transform& AsTransform(void* self) { return *static_cast<Transform*>(self); }

// Describes GameObject in the same form as a registered component. The table is built on first use
// and lives until the program ends, so pointers to it and to its fields stay valid.
const TypeInfo& GameObjectType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "GameObject";
        t.fields.push_back(MakeField<std::string>(
            "name", [](const void* s) { return AsObject(s).name(); },
            [](void* s, const std::string& v) { AsObject(s).SetName(v); }));
        t.fields.push_back(MakeField<std::string>(
            "tag", [](const void* s) { return AsObject(s).tag(); },
            [](void* s, const std::string& v) { AsObject(s).SetTag(v); }));
        t.fields.push_back(MakeField<int>(
            "layer", [](const void* s) { return AsObject(s).layer(); },
            [](void* s, const int& v) { AsObject(s).SetLayer(v); }));
        t.fields.push_back(MakeField<bool>(
            "active", [](const void* s) { return AsObject(s).activeSelf(); },
            [](void* s, const bool& v) { AsObject(s).SetActive(v); }));
        // Read-only through the empty setter: scripts can print or expect it, while set reports an
        // error.
        t.fields.push_back(
            MakeField<bool>("activeInHierarchy", [](const void* s) { return AsObject(s).activeInHierarchy(); }, {}));
        OperationInfo setActive;
        setActive.name = "SetActive";
        setActive.argTypeName = FieldCodec<bool>::TypeName();
        // ParseCall checks only that an argument is there, not its kind, so the boolean test has
        // to happen here.
        setActive.call = [](void* self, const DataValue* arg, std::string& error) {
            if (!arg || !arg->IsBool()) {
                error = "operation 'SetActive' takes a boolean";
                return false;
            }
            AsObject(self).SetActive(arg->AsBool());
            return true;
        };
        t.operations.push_back(std::move(setActive));
        OperationInfo destroy;
        destroy.name = "Destroy";
        // The argument can be ignored: argTypeName stays empty for this operation, and ParseCall
        // refuses an argument in that case.
        destroy.call = [](void* self, const DataValue*, std::string&) {
            GameObject& o = AsObject(self);
            o.world().Destroy(&o);
            return true;
        };
        t.operations.push_back(std::move(destroy));
        return t;
    }();
    return info;
}

// Offers position and rotation in both world and local form. "scale" reads and writes the local
// scale; "lossyScale" has no setter.
const TypeInfo& TransformType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "Transform";
        t.fields.push_back(MakeField<Vec3>(
            "position", [](const void* s) { return AsTransform(s).position(); },
            [](void* s, const Vec3& v) { AsTransform(s).SetPosition(v); }));
        t.fields.push_back(MakeField<Vec3>(
            "localPosition", [](const void* s) { return AsTransform(s).localPosition(); },
            [](void* s, const Vec3& v) { AsTransform(s).SetLocalPosition(v); }));
        t.fields.push_back(MakeField<Quat>(
            "rotation", [](const void* s) { return AsTransform(s).rotation(); },
            [](void* s, const Quat& v) { AsTransform(s).SetRotation(v); }));
        t.fields.push_back(MakeField<Quat>(
            "localRotation", [](const void* s) { return AsTransform(s).localRotation(); },
            [](void* s, const Quat& v) { AsTransform(s).SetLocalRotation(v); }));
        t.fields.push_back(MakeField<Vec3>(
            "scale", [](const void* s) { return AsTransform(s).localScale(); },
            [](void* s, const Vec3& v) { AsTransform(s).SetLocalScale(v); }));
        t.fields.push_back(
            MakeField<Vec3>("lossyScale", [](const void* s) { return AsTransform(s).lossyScale(); }, {}));
        return t;
    }();
    return info;
}

// The two built-in names are matched first, so a registered component with the same name would not
// be reached. Returns null for an unknown name.
const TypeInfo* TypeNamed(std::string_view name) {
    if (name == "GameObject") return &GameObjectType();
    if (name == "Transform") return &TransformType();
    return TypeRegistry::Instance().Find(name);
}

// Lists the choices for an error message, with "none" in place of an empty list.
std::string FieldNames(const TypeInfo& type) {
    std::string out;
    for (const FieldInfo& f : type.fields) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? "none" : out;
}

std::string OperationNames(const TypeInfo& type) {
    std::string out;
    for (const OperationInfo& op : type.operations) out += (out.empty() ? "" : ", ") + op.name;
    return out.empty() ? "none" : out;
}

// "Component.member", checked against the registered types.
struct MemberRef {
    std::string type;
    std::string member;
};

// Splits at the first dot, so "A.b.c" means member "b.c" of type "A"; a text with nothing before
// or after the dot is refused. Only the type is checked here. The member is left to CheckField or
// CheckOperation, since the command decides which of the two it should be.
bool ParseMemberRef(std::string_view text, MemberRef& out, std::string& error) {
    size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size()) {
        error = "expected COMPONENT.NAME, got " + Quoted(text);
        return false;
    }
    out.type = std::string(text.substr(0, dot));
    out.member = std::string(text.substr(dot + 1));
    if (!TypeNamed(out.type)) {
        error = "no component type " + Quoted(out.type) + " is registered (GameObject and Transform are built in)";
        return false;
    }
    return true;
}

// Needs a ref that ParseMemberRef accepted, because the type is used without a null check. Returns
// null and fills error when the field does not exist.
const FieldInfo* CheckField(const MemberRef& ref, std::string& error) {
    const TypeInfo* type = TypeNamed(ref.type);
    const FieldInfo* field = type->FindField(ref.member);
    if (!field) error = ref.type + " has no field " + Quoted(ref.member) + " (fields: " + FieldNames(*type) + ")";
    return field;
}

// Has the same precondition as CheckField: the type must already be known to exist.
const OperationInfo* CheckOperation(const MemberRef& ref, std::string& error) {
    const TypeInfo* type = TypeNamed(ref.type);
    const OperationInfo* op = type->FindOperation(ref.member);
    if (!op)
        error = ref.type + " has no operation " + Quoted(ref.member) + " (operations: " + OperationNames(*type) + ")";
    return op;
}

// ---- keys ---------------------------------------------------------------------------------------

struct KeyName {
    std::string_view name;
    KeyCode code;
};

// Built once, on first use. Enter and Return are two names for one code, so either works in a
// script.
const std::vector<KeyName>& KeyNames() {
    static const std::vector<KeyName> names = [] {
        std::vector<KeyName> n = {
            {"None", KeyCode::None},
            {"Backspace", KeyCode::Backspace},
            {"Tab", KeyCode::Tab},
            {"Return", KeyCode::Return},
            {"Enter", KeyCode::Return},
            {"Escape", KeyCode::Escape},
            {"Space", KeyCode::Space},
            {"UpArrow", KeyCode::UpArrow},
            {"DownArrow", KeyCode::DownArrow},
            {"RightArrow", KeyCode::RightArrow},
            {"LeftArrow", KeyCode::LeftArrow},
            {"RightShift", KeyCode::RightShift},
            {"LeftShift", KeyCode::LeftShift},
            {"RightControl", KeyCode::RightControl},
            {"LeftControl", KeyCode::LeftControl},
            {"RightAlt", KeyCode::RightAlt},
            {"LeftAlt", KeyCode::LeftAlt},
            {"Mouse0", KeyCode::Mouse0},
            {"Mouse1", KeyCode::Mouse1},
            {"Mouse2", KeyCode::Mouse2},
        };
        // The table keeps views, so the names must outlive it; these literals do.
        static const std::string_view letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                                   "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
        // Relies on the letter codes following each other in KeyCode: "D" is index 3 and becomes
        // KeyCode::A + 3. The digits and function keys below rely on the same.
        for (int i = 0; i < 26; ++i) n.push_back({letters[i], static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i)});
        static const std::string_view digits[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                                                  "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
        for (int i = 0; i < 10; ++i)
            n.push_back({digits[i], static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i)});
        static const std::string_view functions[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                     "F7", "F8", "F9", "F10", "F11", "F12"};
        for (int i = 0; i < 12; ++i)
            n.push_back({functions[i], static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i)});
        return n;
    }();
    return names;
}

// ---- expectations -------------------------------------------------------------------------------

enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// Nothing else is accepted, so a single "=" gives nullopt and ParseExpect reports it.
std::optional<Comparison> ParseComparison(std::string_view op) {
    if (op == "==") return Comparison::Equal;
    if (op == "!=") return Comparison::NotEqual;
    if (op == "<") return Comparison::Less;
    if (op == "<=") return Comparison::LessOrEqual;
    if (op == ">") return Comparison::Greater;
    if (op == ">=") return Comparison::GreaterOrEqual;
    return std::nullopt;
}

// Resolves the object and component of a line's target, or reports why not.
struct Resolved {
    void* self = nullptr;
    const TypeInfo* type = nullptr;
};

// Reports failure through ctx.Error, which already counts and prints it. Callers therefore return
// Stop themselves, without a second message.
std::optional<Resolved> Resolve(ScenarioContext& ctx, const std::string& path, const std::string& typeName) {
    std::string error;
    GameObject* object = ctx.FindObject(path, error);
    if (!object) {
        ctx.Error(error);
        return std::nullopt;
    }
    auto target = ctx.FindTarget(*object, typeName, error);
    if (!target) {
        ctx.Error(error);
        return std::nullopt;
    }
    return Resolved{target->self, target->type};
}

// ---- the built-in commands ----------------------------------------------------------------------

using Action = ScenarioCommandSet::Action;

// For commands with a fixed number of arguments. A quoted text counts as one, so paths with blanks
// need quotes.
bool WantWords(const ScenarioLine& line, size_t count, std::string& error) {
    if (line.words.size() == count) return true;
    error = line.verb + " takes " + std::to_string(count) + (count == 1 ? " argument" : " arguments") + ", got " +
            std::to_string(line.words.size());
    return false;
}

// The scene name is not checked at parse time; a wrong one shows up when the command runs.
std::optional<Action> ParseLoad(const ScenarioLine& line, std::string& error) {
    if (!WantWords(line, 1, error)) return std::nullopt;
    std::string scene = line.words[0];
    return Action([scene](ScenarioContext& ctx) {
        SceneManager& scenes = ctx.world().scenes();
        bool switched = false;
        std::string loadedName;
        // The listener writes to locals of this action, so it must be removed before the action
        // returns, and no return may be added ahead of that.
        int id = scenes.AddSceneLoadedListener([&](const ActiveScene& s) {
            switched = true;
            loadedName = s.name;
        });
        scenes.LoadScene(scene);
        // The load happens at the end of this frame, as in play; the next command sees the new scene.
        ctx.RunFrames(1);
        scenes.RemoveSceneLoadedListener(id);
        // Both tests are needed: no scene may have loaded at all, or a different one may have
        // loaded during the frame.
        if (!switched || loadedName != scene)
            return ctx.Error("scene " + Quoted(scene) + " did not load (see the log above)");
        return ScenarioFlow::Continue;
    });
}

std::optional<Action> ParseWait(const ScenarioLine& line, std::string& error) {
    Duration d;
    if (!ParseDuration(line.words, 0, d, error)) return std::nullopt;
    return Action([d](ScenarioContext& ctx) {
        // Fewer frames run if the game quits or the run is interrupted. That is not an error here,
        // because Run checks for a stop before its next command.
        ctx.RunFrames(d.FramesAt(ctx.driver()));
        return ScenarioFlow::Continue;
    });
}

std::optional<Action> ParseHold(const ScenarioLine& line, std::string& error) {
    // One or more inputs joined by "and" (a key and an axis held together), then the duration.
    const auto& w = line.words;
    // Axes and keys collect in separate lists, so any mix can be held together for the one
    // duration.
    std::vector<std::pair<std::string, float>> axes;
    std::vector<KeyCode> keys;
    size_t i = 0;
    // At the top of each round, i stands on "axis" or "key". In "hold axis Move 1 and key Space
    // for 2s" it goes from 0 to the "and" at 3, on to 4, then to the "for" at 6, and the duration
    // is read from 7.
    for (;;) {
        if (i < w.size() && w[i] == "axis") {
            double value = 0;
            // Checking the word after the value here guarantees that w[i] exists and is "for" or
            // "and" once i has moved on.
            if (i + 3 >= w.size() || (w[i + 3] != "for" && w[i + 3] != "and")) {
                error = "expected: hold axis NAME VALUE for DURATION";
                return std::nullopt;
            }
            if (!ParseNumber(w[i + 2], value)) {
                error = "axis value must be a number, got " + Quoted(w[i + 2]);
                return std::nullopt;
            }
            axes.emplace_back(w[i + 1], static_cast<float>(value));
            i += 3;
        } else if (i < w.size() && w[i] == "key") {
            if (i + 2 >= w.size() || (w[i + 2] != "for" && w[i + 2] != "and")) {
                error = "expected: hold key KEY for DURATION";
                return std::nullopt;
            }
            std::optional<int> key = ParseScenarioKey(w[i + 1]);
            if (!key) {
                error = "unknown key " + Quoted(w[i + 1]) +
                        " (a KeyCode name such as Space or LeftShift, or its number)";
                return std::nullopt;
            }
            keys.push_back(static_cast<KeyCode>(*key));
            i += 2;
        } else {
            error = "expected: hold axis NAME VALUE for DURATION, or hold key KEY for DURATION";
            return std::nullopt;
        }
        if (w[i] == "for") break;
        ++i; // "and"
    }
    Duration d;
    if (!ParseDuration(w, i + 1, d, error)) return std::nullopt;
    return Action([axes, keys, d](ScenarioContext& ctx) {
        // Everything is set before the first frame, so the inputs begin together. RunFrames
        // returns normally even when it is cut short, so the release below still happens.
        Input& input = ctx.world().input();
        for (const auto& [axis, value] : axes) input.SetAxis(axis, value);
        for (KeyCode key : keys) input.SetKeyHeld(key, true);
        ctx.RunFrames(d.FramesAt(ctx.driver()));
        // Axes go back to 0, not to the value they had before the hold.
        for (const auto& [axis, value] : axes) input.SetAxis(axis, 0);
        for (KeyCode key : keys) input.SetKeyHeld(key, false);
        return ScenarioFlow::Continue;
    });
}

// The key is resolved at parse time, so a misspelt name is reported before the run begins.
std::optional<Action> ParseTap(const ScenarioLine& line, std::string& error) {
    if (line.words.size() != 2 || line.words[0] != "key") {
        error = "expected: tap key KEY";
        return std::nullopt;
    }
    std::optional<int> key = ParseScenarioKey(line.words[1]);
    if (!key) {
        error = "unknown key " + Quoted(line.words[1]) + " (a KeyCode name such as Space or LeftShift, or its number)";
        return std::nullopt;
    }
    auto code = static_cast<KeyCode>(*key);
    return Action([code](ScenarioContext& ctx) {
        ctx.world().input().TapKey(code);
        // The frame that sees the press; the release shows in the frame after.
        ctx.RunFrames(1);
        return ScenarioFlow::Continue;
    });
}

// Sends pointer events straight to the object's component, with no pointer position or hit test,
// so an object covered by another can still be clicked.
std::optional<Action> ParseClick(const ScenarioLine& line, std::string& error) {
    if (!WantWords(line, 1, error)) return std::nullopt;
    std::string path = line.words[0];
    return Action([path](ScenarioContext& ctx) {
        std::string why;
        GameObject* object = ctx.FindObject(path, why);
        if (!object) return ctx.Error(why);
        // Inactive objects are an error rather than a silent no-op, since a player could not click
        // them either.
        if (!object->activeInHierarchy()) return ctx.Error(Quoted(path) + " is inactive and cannot be clicked");
        for (const auto& c : object->components()) {
            // The first component that implements PointerTarget decides. If it is disabled the
            // command fails without trying later ones.
            auto* target = dynamic_cast<PointerTarget*>(c.get());
            if (!target) continue;
            if (!c->isActiveAndEnabled()) return ctx.Error(Quoted(path) + " has its pointer target disabled");
            // All three calls come in this order with no frame between them; their effects on
            // later frames appear only once another command runs frames.
            target->OnPointerDown();
            target->OnPointerUp();
            target->OnPointerClick();
            return ScenarioFlow::Continue;
        }
        return ctx.Error(Quoted(path) + " has no component that takes clicks (none implements PointerTarget)");
    });
}

// Checks the operation and the presence of its argument before the run; the path and the
// argument's type are checked when the command runs.
std::optional<Action> ParseCall(const ScenarioLine& line, std::string& error) {
    if (line.words.size() < 2) {
        error = "expected: call PATH COMPONENT.OPERATION [ARGUMENT]";
        return std::nullopt;
    }
    MemberRef ref;
    if (!ParseMemberRef(line.words[1], ref, error)) return std::nullopt;
    const OperationInfo* op = CheckOperation(ref, error);
    if (!op) return std::nullopt;
    // Takes the raw text rather than the words, so an argument such as [1, 2, 3] keeps its blanks
    // and a quoted text its quotes.
    std::string argText = line.RestAfter(2);
    std::optional<DataValue> arg;
    if (!argText.empty()) {
        // An empty argTypeName marks an operation without an argument. A missing argument and a
        // surplus one are both errors.
        if (op->argTypeName.empty()) {
            error = ref.type + "." + ref.member + " takes no argument";
            return std::nullopt;
        }
        DataValue v;
        if (!ParseScenarioValue(argText, v, error)) return std::nullopt;
        arg = std::move(v);
    } else if (!op->argTypeName.empty()) {
        error = ref.type + "." + ref.member + " takes " + op->argTypeName;
        return std::nullopt;
    }
    std::string path = line.words[0];
    return Action([path, ref, arg](ScenarioContext& ctx) {
        auto target = Resolve(ctx, path, ref.type);
        if (!target) return ScenarioFlow::Stop;
        // Looked up again on the resolved object's type; the name was already checked at parse
        // time, hence no null test.
        const OperationInfo* operation = target->type->FindOperation(ref.member);
        std::string why;
        // A null pointer tells the operation that no argument was given. The value belongs to the
        // closure, so it outlives the call.
        if (!operation->call(target->self, arg ? &*arg : nullptr, why))
            return ctx.Error(ref.type + "." + ref.member + " on " + Quoted(path) + " failed: " + why);
        return ScenarioFlow::Continue;
    });
}

// Makes a note on the timeline and leaves the pass and fail counts alone.
std::optional<Action> ParsePrint(const ScenarioLine& line, std::string& error) {
    if (!WantWords(line, 2, error)) return std::nullopt;
    MemberRef ref;
    if (!ParseMemberRef(line.words[1], ref, error) || !CheckField(ref, error)) return std::nullopt;
    std::string path = line.words[0];
    return Action([path, ref](ScenarioContext& ctx) {
        auto target = Resolve(ctx, path, ref.type);
        if (!target) return ScenarioFlow::Stop;
        // The field encodes itself as a data value, the same form that set and expect work with.
        DataValue value = target->type->FindField(ref.member)->write(target->self);
        ctx.Note(path + " " + ref.type + "." + ref.member + " = " + value.ToText());
        return ScenarioFlow::Continue;
    });
}

// Needs at least three words rather than exactly three, because a value such as [0, 1, 0] splits
// into several.
std::optional<Action> ParseSet(const ScenarioLine& line, std::string& error) {
    if (line.words.size() < 3) {
        error = "expected: set PATH COMPONENT.FIELD VALUE";
        return std::nullopt;
    }
    MemberRef ref;
    if (!ParseMemberRef(line.words[1], ref, error) || !CheckField(ref, error)) return std::nullopt;
    DataValue value;
    // The text is parsed once, here. Whether it suits the field's type shows only when the field
    // reads it.
    if (!ParseScenarioValue(line.RestAfter(2), value, error)) return std::nullopt;
    std::string path = line.words[0];
    return Action([path, ref, value](ScenarioContext& ctx) {
        auto target = Resolve(ctx, path, ref.type);
        if (!target) return ScenarioFlow::Stop;
        // Collects what the field's reader complains about; the first entry goes into the message,
        // or "bad value" if the reader gave no reason.
        std::vector<std::string> errors;
        ReadContext read(errors);
        if (!target->type->FindField(ref.member)->read(target->self, value, read))
            return ctx.Error("cannot set " + ref.type + "." + ref.member + " on " + Quoted(path) + ": " +
                             (errors.empty() ? std::string("bad value") : errors.front()));
        return ScenarioFlow::Continue;
    });
}

// A comparison that does not hold is counted and the script goes on, while a missing object or
// component stops it.
std::optional<Action> ParseExpect(const ScenarioLine& line, std::string& error) {
    if (line.words.size() < 4) {
        error = "expected: expect PATH COMPONENT.FIELD == VALUE (or !=, <, <=, >, >=)";
        return std::nullopt;
    }
    MemberRef ref;
    if (!ParseMemberRef(line.words[1], ref, error) || !CheckField(ref, error)) return std::nullopt;
    std::optional<Comparison> cmp = ParseComparison(line.words[2]);
    if (!cmp) {
        error = "expected a comparison (==, !=, <, <=, >, >=), got " + Quoted(line.words[2]);
        return std::nullopt;
    }
    DataValue expected;
    if (!ParseScenarioValue(line.RestAfter(3), expected, error)) return std::nullopt;
    // An empty array does not count as numeric, because an ordering over no elements would hold
    // without testing anything.
    auto numbers = [](const DataValue& v) {
        if (v.IsNumber()) return true;
        if (!v.IsArray() || v.AsArray().empty()) return false;
        return std::all_of(v.AsArray().begin(), v.AsArray().end(), [](const DataValue& e) { return e.IsNumber(); });
    };
    // Equality works for every kind of value, but ordering text or objects is refused before the
    // run.
    if (*cmp != Comparison::Equal && *cmp != Comparison::NotEqual && !numbers(expected)) {
        error = line.words[2] + " compares numbers or arrays of numbers; " + Quoted(line.RestAfter(3)) + " is neither";
        return std::nullopt;
    }
    std::string path = line.words[0];
    Comparison c = *cmp;
    return Action([path, ref, c, expected](ScenarioContext& ctx) {
        auto target = Resolve(ctx, path, ref.type);
        if (!target) return ScenarioFlow::Stop;
        DataValue actual = target->type->FindField(ref.member)->write(target->self);
        // Stays false when the actual value is neither a number nor an array as long as the
        // expected one, so a mismatch in shape fails the check.
        bool holds = false;
        switch (c) {
        case Comparison::Equal: holds = ScenarioValuesMatch(actual, expected); break;
        case Comparison::NotEqual: holds = !ScenarioValuesMatch(actual, expected); break;
        default: {
            // Ordering is exact, unlike equality: an actual 1.00001 matches == 1 within the
            // tolerance but fails <= 1.
            auto ordered = [c](double a, double e) {
                return c == Comparison::Less          ? a < e
                       : c == Comparison::LessOrEqual ? a <= e
                       : c == Comparison::Greater     ? a > e
                                                      : a >= e;
            };
            if (actual.IsNumber()) {
                holds = ordered(actual.AsNumber(), expected.AsNumber());
            } else if (actual.IsArray() && expected.IsArray() && actual.AsArray().size() == expected.AsArray().size()) {
                // Element by element, every one: a position past a line on each axis.
                holds = true;
                // [1, 5, 2] > [0, 4, 1] holds, while [1, 5, 2] > [0, 5, 1] fails on the middle
                // pair. So a failed < does not imply that >= holds.
                for (size_t i = 0; i < actual.AsArray().size(); ++i) {
                    const DataValue& a = actual.AsArray()[i];
                    const DataValue& e = expected.AsArray()[i];
                    holds = holds && a.IsNumber() && e.IsNumber() && ordered(a.AsNumber(), e.AsNumber());
                }
            }
        }
        }
        // The whole command line is the label of the check, and on failure the actual value is
        // added, clipped.
        if (holds) ctx.Pass(ctx.line().text);
        else ctx.Fail(ctx.line().text + ": got " + Clipped(actual.ToText()));
        return ScenarioFlow::Continue;
    });
}

// Zero is allowed and stops scaled time. A wait still runs its full number of frames, since
// FramesFor divides by the driver's frame time and not by scaled time.
std::optional<Action> ParseTimeScale(const ScenarioLine& line, std::string& error) {
    if (!WantWords(line, 1, error)) return std::nullopt;
    double scale = 0;
    if (!ParseNumber(line.words[0], scale) || scale < 0) {
        error = "time scale must be a number >= 0, got " + Quoted(line.words[0]);
        return std::nullopt;
    }
    auto s = static_cast<float>(scale);
    return Action([s](ScenarioContext& ctx) {
        ctx.world().time().SetTimeScale(s);
        return ScenarioFlow::Continue;
    });
}

// What the window raises when it loses or regains focus (or is minimised): the app's pause.
std::optional<Action> ParseFocus(const ScenarioLine& line, std::string& error) {
    // The state stays as set until another focus command or the game changes it.
    if (!WantWords(line, 1, error)) return std::nullopt;
    const std::string& word = line.words[0];
    if (word != "lost" && word != "gained") {
        error = "expected: focus lost | focus gained, got " + Quoted(word);
        return std::nullopt;
    }
    bool lost = word == "lost";
    return Action([lost](ScenarioContext& ctx) {
        ctx.world().application().SetPaused(lost);
        return ScenarioFlow::Continue;
    });
}

std::optional<Action> ParseExpectLog(const ScenarioLine& line, std::string& error) {
    // The raw text lets a phrase be written without quotes. With two or more words any quotes
    // remain part of the text searched for.
    std::string text = line.RestAfter(0);
    // A fully quoted text may carry blanks at its ends.
    if (line.words.size() == 1 && text.size() >= 2 && text.front() == '"') text = line.words[0];
    if (text.empty()) {
        error = "expected: expect-log TEXT";
        return std::nullopt;
    }
    return Action([text](ScenarioContext& ctx) {
        // The driver must have been built with keepLog, as the list stays empty otherwise. Notes
        // never enter it, so the echo of this very command cannot satisfy the search.
        const auto& records = ctx.driver().LogRecords();
        // Looks for a case-sensitive substring in everything logged so far, including lines from
        // before the script began.
        bool found = std::any_of(records.begin(), records.end(),
                                 [&](const LogRecord& r) { return r.message.find(text) != std::string::npos; });
        if (found) ctx.Pass(ctx.line().text);
        else ctx.Fail(ctx.line().text + ": no log line so far contains " + Quoted(text));
        return ScenarioFlow::Continue;
    });
}

std::optional<Action> ParseExpectNoErrors(const ScenarioLine& line, std::string& error) {
    if (!WantWords(line, 0, error)) return std::nullopt;
    return Action([](ScenarioContext& ctx) {
        // Points into the driver's list; nothing is logged between finding it and building the
        // message below.
        const LogRecord* first = nullptr;
        int count = 0;
        for (const LogRecord& r : ctx.driver().LogRecords()) {
            // Warnings do not count, only records at error level.
            if (r.level != LogLevel::Error) continue;
            if (!first) first = &r;
            ++count;
        }
        if (!first) ctx.Pass(ctx.line().text);
        else
            ctx.Fail(ctx.line().text + ": " + std::to_string(count) + " error(s) logged, the first: " + first->message);
        return ScenarioFlow::Continue;
    });
}

// Returns End rather than Stop, so Run sees a planned finish and reports neither an error nor a
// game that quit early.
std::optional<Action> ParseQuit(const ScenarioLine& line, std::string& error) {
    if (!WantWords(line, 0, error)) return std::nullopt;
    return Action([](ScenarioContext& ctx) {
        ctx.world().application().Quit();
        return ScenarioFlow::End;
    });
}

} // namespace

// ---- ScenarioLine -------------------------------------------------------------------------------

std::string ScenarioLine::RestAfter(size_t count) const {
    // With count 0 the rest starts after the verb. For "set Door Door.size [1, 2]", RestAfter(2)
    // gives "[1, 2]", although the words split it into "[1," and "2]". Asking for more words than
    // there are gives an empty text.
    size_t from = verb.size();
    if (count > 0 && count <= wordEnds.size()) from = wordEnds[count - 1];
    else if (count > wordEnds.size()) return {};
    // The min keeps substr from throwing if the offset lies beyond the text.
    return std::string(Trim(std::string_view(text).substr(std::min(from, text.size()))));
}

std::string ScenarioLine::Where() const { return file + ":" + std::to_string(number); }

// ---- ScenarioCommandSet -------------------------------------------------------------------------

ScenarioCommandSet ScenarioCommandSet::Standard() {
    // Each usage string is appended to the error when that command's parser refuses a line, so it
    // must match what the parser accepts.
    ScenarioCommandSet set;
    set.Add("load", "load SCENE", ParseLoad);
    set.Add("wait", "wait SECONDS | wait N frames | wait Nf", ParseWait);
    set.Add("hold", "hold axis NAME VALUE for DURATION | hold key KEY for DURATION (several joined by 'and')",
            ParseHold);
    set.Add("tap", "tap key KEY", ParseTap);
    set.Add("click", "click PATH", ParseClick);
    // A second name for click, with the same parser.
    set.Add("press", "press PATH", ParseClick);
    set.Add("call", "call PATH COMPONENT.OPERATION [ARGUMENT]", ParseCall);
    set.Add("print", "print PATH COMPONENT.FIELD", ParsePrint);
    set.Add("set", "set PATH COMPONENT.FIELD VALUE", ParseSet);
    set.Add("expect", "expect PATH COMPONENT.FIELD == VALUE", ParseExpect);
    set.Add("timescale", "timescale X", ParseTimeScale);
    set.Add("focus", "focus lost | focus gained", ParseFocus);
    set.Add("expect-log", "expect-log TEXT", ParseExpectLog);
    set.Add("expect-no-errors", "expect-no-errors", ParseExpectNoErrors);
    set.Add("quit", "quit", ParseQuit);
    return set;
}

void ScenarioCommandSet::Add(std::string verb, std::string usage, Parser parser) {
    // Adding a verb that exists replaces its command, so an app can override a standard one. It
    // takes effect for scripts parsed afterwards; those already parsed hold their own actions.
    commands_[std::move(verb)] = Command{std::move(usage), std::move(parser)};
}

// Returns null for an unknown verb, which Parse reports with the list of known ones. Verbs are
// case-sensitive here, unlike key names.
const ScenarioCommandSet::Command* ScenarioCommandSet::Find(std::string_view verb) const {
    auto it = commands_.find(verb);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> ScenarioCommandSet::Verbs() const {
    std::vector<std::string> out;
    for (const auto& [verb, command] : commands_) out.push_back(verb);
    return out;
}

// ---- ScenarioContext ----------------------------------------------------------------------------

World& ScenarioContext::world() { return driver_.world(); }

// Only counts and notes; a command that calls this still has to return Continue itself.
void ScenarioContext::Pass(std::string_view what) {
    ++passed_;
    driver_.Note("scenario: ok    " + std::string(what));
}

// For a check that did not hold: it counts a failure but lets the script go on, so one run can
// show several.
void ScenarioContext::Fail(std::string_view why) {
    ++failed_;
    driver_.Note("scenario: FAIL  " + line().Where() + ": " + std::string(why));
}

// For a command that could not do its work. It also raises the failed count, so a script that
// stopped never ends with zero failures, and it returns Stop so that a command can report and
// leave in one statement.
ScenarioFlow ScenarioContext::Error(std::string_view why) {
    ++failed_;
    driver_.Note("scenario: ERROR " + line().Where() + ": " + line().text + ": " + std::string(why));
    return ScenarioFlow::Stop;
}

void ScenarioContext::Note(std::string_view text) { driver_.Note("scenario: " + std::string(text)); }

// Returns how many frames ran, which is fewer than asked when the run should stop.
int64_t ScenarioContext::RunFrames(int64_t count) { return driver_.RunFrames(count); }

GameObject* ScenarioContext::FindObject(std::string_view path, std::string& error) {
    if (GameObject* found = world().FindByPath(path, true)) return found;
    std::string roots;
    int listed = 0;
    for (GameObject* root : world().roots()) {
        // Names at most 12 roots; the 13th is replaced by "..." to keep the message short in a
        // large scene.
        if (listed++ == 12) {
            roots += ", ...";
            break;
        }
        roots += (roots.empty() ? "" : ", ") + root->name();
    }
    error = "no object at path " + Quoted(path) + " (roots: " + (roots.empty() ? "none" : roots) + ")";
    return nullptr;
}

// Pairs a type description with the pointer its fields and operations expect. The two must stay
// together, as that pointer is a void* that carries no type.
std::optional<ScenarioContext::Target> ScenarioContext::FindTarget(GameObject& object, std::string_view typeName,
                                                                   std::string& error) {
    // The built-in types are answered first, without a search through the components.
    if (typeName == "GameObject") return Target{&GameObjectType(), &object};
    if (typeName == "Transform") return Target{&TransformType(), &object.transform()};
    std::string names;
    for (const auto& c : object.components()) {
        const TypeInfo* info = TypeRegistry::Instance().Of(*c);
        // With several components of one type the first is used. fromComponent turns the base
        // pointer into the one this type's accessors take.
        if (info && info->name == typeName) return Target{info, info->fromComponent(c.get())};
        names += (names.empty() ? "" : ", ") + (info ? info->name : std::string("(unregistered)"));
    }
    error = Quoted(object.name()) + " has no " + std::string(typeName) +
            " (it has: " + (names.empty() ? "nothing" : names) + ")";
    return std::nullopt;
}

// ---- ScenarioScript -----------------------------------------------------------------------------

ScenarioParseResult ScenarioScript::Parse(std::string_view text, std::string fileName,
                                          const ScenarioCommandSet& commands) {
    // Bad lines are collected rather than ending the parse, so one attempt shows every mistake in
    // the file.
    ScenarioParseResult result;
    ScenarioScript script;
    script.file_ = fileName;
    int number = 0;
    size_t start = 0;
    // The <= gives a last line without a newline its turn. For the six characters of "wait 1", end
    // becomes 6 and start 7, which ends the loop; a trailing newline only adds one empty line,
    // skipped below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        // Trimming also drops the carriage return of files with Windows line ends.
        std::string_view raw = Trim(text.substr(start, end - start));
        ++number;
        start = end + 1;
        // The number has already been raised, so skipped lines still count and messages match an
        // editor's numbering. A '#' starts a comment only at the front of a line; later on it is
        // part of an argument.
        if (raw.empty() || raw.front() == '#') continue;

        ScenarioLine line;
        line.file = fileName;
        line.number = number;
        line.text = std::string(raw);
        size_t verbEnd = 0;
        while (verbEnd < raw.size() && !IsBlank(raw[verbEnd])) ++verbEnd;
        line.verb = std::string(raw.substr(0, verbEnd));
        // Refers to line by reference, so it must not be called after line is moved into the
        // steps.
        auto fail = [&](const std::string& message) { result.errors.push_back(line.Where() + ": " + message); };
        std::string error;
        // Offsets are taken in line.text, which holds the same characters as raw, so verbEnd fits
        // both.
        if (!SplitWords(line.text, verbEnd, line.words, line.wordEnds, error)) {
            fail(error);
            continue;
        }
        const ScenarioCommandSet::Command* command = commands.Find(line.verb);
        if (!command) {
            std::string verbs;
            for (const std::string& v : commands.Verbs()) verbs += (verbs.empty() ? "" : ", ") + v;
            fail("unknown command " + Quoted(line.verb) + " (commands: " + verbs + ")");
            continue;
        }
        // The parser sees the line now and the action runs later, so an action must copy what it
        // needs from the line or ask the context for it.
        std::optional<ScenarioCommandSet::Action> action = command->parser(line, error);
        if (!action) {
            fail(error + " (usage: " + command->usage + ")");
            continue;
        }
        script.steps_.push_back({std::move(line), std::move(*action)});
    }
    if (result.errors.empty() && script.steps_.empty()) {
        // A script that runs nothing would pass having checked nothing (a folder or an empty file).
        result.empty = true;
        result.errors.push_back(fileName + ": holds no commands");
    }
    // All or nothing: one bad line means that no script is returned.
    if (result.errors.empty()) result.script = std::move(script);
    return result;
}

ScenarioOutcome ScenarioScript::Run(HeadlessDriver& driver) const {
    ScenarioOutcome outcome;
    ScenarioContext ctx(driver);
    driver.Note("scenario: running " + file_ + " (" + std::to_string(steps_.size()) +
                (steps_.size() == 1 ? " command)" : " commands)"));
    size_t next = 0;
    // Tells the script's own quit apart from the game quitting under it; both leave QuitRequested
    // set.
    bool endedByScript = false;
    for (; next < steps_.size(); ++next) {
        // Checked before each command, so after a quit or an interrupt no further command starts.
        if (driver.ShouldStop()) break;
        const Step& step = steps_[next];
        // Must come before the action, because passes, failures and errors read their text and
        // position from the context's current line.
        ctx.SetLine(step.line);
        driver.Note("scenario: " + std::to_string(step.line.number) + "> " + step.line.text);
        ScenarioFlow flow = step.action(ctx);
        // Leaving with break keeps next at this step, whereas a loop that runs out leaves it equal
        // to the number of steps.
        if (flow == ScenarioFlow::Stop) {
            outcome.stopped = true;
            driver.Note("scenario: stopped at " + step.line.Where());
            break;
        }
        if (flow == ScenarioFlow::End) {
            endedByScript = true;
            break;
        }
    }
    // An interrupt takes precedence over a quit. When it arrives during the last command, next
    // equals the step count and no position is named.
    if (driver.Interrupted()) {
        outcome.interrupted = true;
        driver.Note("scenario: interrupted" +
                    (next < steps_.size() ? " before " + steps_[next].line.Where() : std::string()));
    } else if (!outcome.stopped && !endedByScript && next < steps_.size() &&
               driver.world().application().QuitRequested()) {
        // Set only when commands were left over; a game that quits during the last one has cut
        // nothing short.
        outcome.gameQuit = true;
        driver.Note("scenario: the game quit; the commands from " + steps_[next].line.Where() + " on did not run");
    }
    outcome.passed = ctx.passed();
    outcome.failed = ctx.failed();
    // Printed however the run ended, after the counts are final.
    driver.PrintLine("scenario: " + std::to_string(outcome.passed) + " passed, " + std::to_string(outcome.failed) +
                     " failed");
    return outcome;
}

// ---- shared pieces ------------------------------------------------------------------------------

bool ParseScenarioValue(std::string_view text, DataValue& out, std::string& error) {
    // Text that does not look like JSON is taken as a plain string, so "== open" needs no quotes.
    // A string that starts like a number, or spells true, false or null, must be quoted: 5 is a
    // number and "5" is text.
    text = Trim(text);
    if (text.empty()) {
        error = "a value is missing";
        return false;
    }
    char first = text.front();
    // Only the first character is tested, apart from the three literal words, so anything
    // beginning with a digit, sign or bracket goes to the JSON parser and may fail there.
    bool looksLikeJson = first == '[' || first == '{' || first == '"' || first == '-' || first == '.' ||
                         (first >= '0' && first <= '9') || text == "true" || text == "false" || text == "null";
    if (!looksLikeJson) {
        out = DataValue(std::string(text));
        return true;
    }
    DataParseResult parsed = ParseDataText(text);
    if (!parsed.ok()) {
        error = "value " + Quoted(text) + " is not valid JSON: " + parsed.error;
        return false;
    }
    out = std::move(parsed.value);
    return true;
}

bool ScenarioValuesMatch(const DataValue& actual, const DataValue& expected) {
    if (actual.IsNumber() && expected.IsNumber()) {
        double a = actual.AsNumber(), e = expected.AsNumber();
        // The tolerance is relative but never below 1e-4: 1000 matches 1000.05, where about 0.1 is
        // allowed, and 0 matches 0.00005. It absorbs the rounding of float fields against decimal
        // text.
        double scale = std::max({1.0, std::fabs(a), std::fabs(e)});
        return std::fabs(a - e) <= 1e-4 * scale;
    }
    if (actual.IsArray() && expected.IsArray()) {
        const auto& a = actual.AsArray();
        const auto& e = expected.AsArray();
        if (a.size() != e.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!ScenarioValuesMatch(a[i], e[i])) return false;
        return true;
    }
    if (actual.IsObject() && expected.IsObject()) {
        // With equal member counts, finding every expected key is enough, and the order of the
        // keys does not matter.
        if (actual.AsMembers().size() != expected.AsMembers().size()) return false;
        for (const auto& [key, value] : expected.AsMembers()) {
            const DataValue* other = actual.Find(key);
            if (!other || !ScenarioValuesMatch(*other, value)) return false;
        }
        return true;
    }
    // Strings, booleans, nulls and values of different kinds must be exactly equal.
    return actual == expected;
}

// Accepts a name in any letter case or a raw code. Digits are read as a code, so the 5 key is
// "Alpha5" and not "5".
std::optional<int> ParseScenarioKey(std::string_view text) {
    int64_t number = 0;
    if (ParseWholeNumber(text, number)) {
        // A number outside 1 to 1023 is refused at once and not tried as a name. Zero is out, just
        // as the name None is refused below.
        if (number > 0 && number < 1024) return static_cast<int>(number);
        return std::nullopt;
    }
    for (const KeyName& k : KeyNames())
        if (EqualsIgnoreCase(k.name, text) && k.code != KeyCode::None) return static_cast<int>(k.code);
    return std::nullopt;
}

} // namespace engine
