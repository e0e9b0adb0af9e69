/*
 * Turns a type's Reflect function into a TypeInfo, a list of type-erased functions that read,
 * write, copy or call through void pointers. TypeBuilder makes those functions and leaves the
 * value work to FieldCodec, chosen by the field's C++ type; the codecs for vectors and reflected
 * structs recurse into further codecs. TypeRegistry keeps the TypeInfo of registered components,
 * while a plain struct builds its own inside its codec on first use. Reads report through a
 * ReadContext, whose scopes name the place, and return false on failure. A void pointer passed in
 * must be exactly the T* its TypeInfo was built for.
 */
#pragma once
// Reflection, declared once per type: its fields (by member pointer; defaults are the C++ initialisers)
// and its callable operations (zero or one argument). Scene loading, template copies, interface
// bindings and the scenario console all go through this one declaration.
//
//   void Door::Reflect(TypeBuilder<Door>& t) {
//       t.Field("isLocked", &Door::isLocked).Field("hinge", &Door::hinge).Operation("Open", &Door::Open);
//   }

#include "engine/core/DataValue.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/MessageText.h"

#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// What a reference id in a file names: an object, or one particular component.
struct ResolvedTarget {
    // Both null means the id was not found. If both are set, the reference codec goes by the
    // component.
    GameObject* object = nullptr;
    Component* component = nullptr;
};

class ReferenceResolver {
public:
    virtual ~ReferenceResolver() = default;
    // An unknown id is answered with both pointers null; the caller writes the error message.
    virtual ResolvedTarget Resolve(std::string_view id) const = 0;
};

// Carries where a value is being read (for messages) and how to resolve references.
class ReadContext {
public:
    // The error list and the resolver are borrowed and must outlive the context. Without a
    // resolver every reference except null is refused.
    ReadContext(std::vector<std::string>& errors, const ReferenceResolver* resolver = nullptr)
        : errors_(errors), resolver_(resolver) {}

    // Appends one message, prefixed with Where(), and does not stop the read. The reader must
    // still return false itself.
    void Error(std::string_view message);
    const ReferenceResolver* Resolver() const { return resolver_; }

    // Scoped path segments such as "object 'door1'", "component 'DoorInteractable'", "field 'isLocked'".
    class Scope {
    public:
        // The segment lasts as long as the scope object, so scopes must end in reverse order, as
        // locals do. Copying is deleted because a copy would pop a second segment.
        Scope(ReadContext& ctx, std::string segment) : ctx_(ctx) { ctx_.path_.push_back(std::move(segment)); }
        ~Scope() { ctx_.path_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadContext& ctx_;
    };
    void SetFile(std::string file) { file_ = std::move(file); }
    const std::string& File() const { return file_; }
    std::string Where() const;

private:
    std::vector<std::string>& errors_;
    const ReferenceResolver* resolver_;
    std::string file_;
    std::vector<std::string> path_;
};

// Maps originals to copies while a tree is instantiated; references into the tree follow the copy.
class CopyRemap {
public:
    // Adding the same original again replaces its copy.
    void Add(const Object* original, Object* copy) { map_[original] = copy; }
    // Null means the original was not copied; the reference codec then keeps the original target.
    Object* Find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<const Object*, Object*> map_;
};

// One field with its type erased. All three functions take a pointer to the whole owning object,
// not to the field, because the member pointer is captured inside them.
struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<bool(void* self, const DataValue& value, ReadContext& ctx)> read;
    std::function<DataValue(const void* self)> write;
    std::function<void(void* self, const void* source, const CopyRemap& remap)> copy;
};

// For an operation without an argument checkArgument is left empty, so test it before calling; an
// empty std::function throws.
struct OperationInfo {
    std::string name;
    std::string argTypeName; // empty for no argument
    // Calls the operation; a missing or unreadable argument fills `error` and returns false.
    std::function<bool(void* self, const DataValue* arg, std::string& error)> call;
    // Whether `arg` would be accepted, without calling: lets loaders refuse a bad binding up front.
    std::function<bool(const DataValue& arg, std::string& error)> checkArgument;
};

struct TypeInfo {
    std::string name;
    // std::type_index has no default constructor, so typeid(void) stands for a description not yet
    // tied to a type.
    std::type_index type = typeid(void);
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::function<std::unique_ptr<Component>()> create; // components only
    // With several base classes the address of the Component part can differ from that of the T,
    // so a component pointer has to go through this before it reaches read, copy or call.
    std::function<void*(Component*)> fromComponent;     // components only: Component* -> T* as void*
    std::function<const void*(const Component*)> fromComponentConst;

    // Searches in declaration order, so the first of two equal names wins: a field declared before
    // Inherit hides a base field of the same name. The pointer goes stale if more fields are added
    // afterwards.
    const FieldInfo* FindField(std::string_view fieldName) const;
    const OperationInfo* FindOperation(std::string_view operationName) const;
};

// Declared early so that the builder's lambdas can name it. A specialisation must be visible
// before a Reflect that uses it is instantiated.
template <class T>
struct FieldCodec; // Read, Write, Copy and a TypeName for every field type

template <class T>
class TypeBuilder;

// An inherited Reflect that takes TypeBuilder<Base>& does not satisfy this for the derived type,
// because the two builders are unrelated classes.
template <class T>
concept Reflectable = requires(TypeBuilder<T>& b) {
    T::Reflect(b);
};

// Appends to a TypeInfo that it only refers to and that must outlive it. The stored lambdas
// capture member pointers and never the builder, so a builder can be a short-lived local.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // C can differ from T because a pointer to an inherited member has the type of the class that
    // declares it. The lambdas still cast to T*, and the member access then converts to the base.
    template <class F, class C>
    TypeBuilder& Field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field must belong to the type or a base");
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldCodec<F>::TypeName();
        // The cast from void* is unchecked: self must have started as a T*.
        f.read = [member](void* self, const DataValue& v, ReadContext& ctx) {
            return FieldCodec<F>::Read(v, static_cast<T*>(self)->*member, ctx);
        };
        f.write = [member](const void* self) { return FieldCodec<F>::Write(static_cast<const T*>(self)->*member); };
        f.copy = [member](void* self, const void* src, const CopyRemap& remap) {
            FieldCodec<F>::Copy(static_cast<T*>(self)->*member, static_cast<const T*>(src)->*member, remap);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R, class C>
    TypeBuilder& Operation(std::string name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        OperationInfo op;
        op.name = std::move(name);
        // An argument passed to this kind of operation is ignored, and so is any result of fn.
        op.call = [fn](void* self, const DataValue*, std::string&) {
            (static_cast<T*>(self)->*fn)();
            return true;
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    template <class R, class C, class A>
    TypeBuilder& Operation(std::string name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using Arg = std::remove_cvref_t<A>;
        // Arg is the parameter type without const and reference, so a method taking const
        // std::string& gets a local std::string that lives until the call returns.
        OperationInfo op;
        op.name = std::move(name);
        op.argTypeName = FieldCodec<Arg>::TypeName();
        // Shared by call and checkArgument so that both accept the same input. It captures its own
        // copy of the name because op is moved into the list and the lambda outlives it.
        auto readArgument = [opName = op.name](const DataValue* arg, Arg& value, std::string& error) {
            if (!arg) {
                error = "operation '" + opName + "' takes " + FieldCodec<Arg>::TypeName();
                return false;
            }
            std::vector<std::string> errors;
            // This context has no resolver, so an argument of reference type can only be null.
            ReadContext ctx(errors);
            if (!FieldCodec<Arg>::Read(*arg, value, ctx)) {
                // The caller has room for one string, so just the first message is passed on.
                error = errors.empty() ? "bad argument" : errors.front();
                return false;
            }
            return true;
        };
        op.call = [fn, readArgument](void* self, const DataValue* arg, std::string& error) {
            // Value-initialised, so a number starts at 0 and a struct member that the data leaves
            // out keeps its default.
            Arg value{};
            if (!readArgument(arg, value, error)) return false;
            (static_cast<T*>(self)->*fn)(value);
            return true;
        };
        op.checkArgument = [readArgument](const DataValue& arg, std::string& error) {
            Arg value{};
            return readArgument(&arg, value, error);
        };
        info_.operations.push_back(std::move(op));
        return *this;
    }

    // A read-only property from a getter (state a component works out, such as an agent's
    // remaining distance): written out and printed like a field; reading one in is refused with
    // an error, and copies leave it alone.
    template <class R, class C>
    TypeBuilder& Property(std::string name, R (C::*getter)() const) {
        // The codec is picked by the return type without const and reference: a getter returning
        // const Vec3& is written by the Vec3 codec.
        return AddProperty<std::remove_cvref_t<R>>(
            std::move(name), [getter](const void* self) { return (static_cast<const T*>(self)->*getter)(); });
    }
    template <class R, class C>
    TypeBuilder& Property(std::string name, R (C::*getter)()) {
        return AddProperty<std::remove_cvref_t<R>>(std::move(name), [getter](const void* self) {
            // write receives a const pointer, but this getter is not declared const, so the const
            // is cast away. That is valid as long as the object itself was not created const, or
            // the getter changes nothing.
            return (const_cast<T*>(static_cast<const T*>(self))->*getter)();
        });
    }

    // Takes over the fields and operations a base type declared.
    template <class Base>
    TypeBuilder& Inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        // The base describes itself into a temporary list, whose entries are then wrapped and
        // moved over. A base that itself calls Inherit works too, with one more wrapper for each
        // level.
        TypeInfo baseInfo;
        TypeBuilder<Base> baseBuilder(baseInfo);
        Base::Reflect(baseBuilder);
        // Base lambdas cast void* to Base*; ours hold T*. Re-wrap so the pointer is adjusted.
        for (FieldInfo& f : baseInfo.fields) {
            // The old functions are copied out first, because the wrappers that replace them have
            // to call them.
            auto read = f.read;
            auto write = f.write;
            auto copy = f.copy;
            f.read = [read](void* self, const DataValue& v, ReadContext& ctx) {
                // If Base sits 16 bytes into T, a T at address 1000 must reach the base lambda as
                // 1016. Casting void* straight to Base* would leave it at 1000.
                return read(static_cast<Base*>(static_cast<T*>(self)), v, ctx);
            };
            f.write = [write](const void* self) {
                return write(static_cast<const Base*>(static_cast<const T*>(self)));
            };
            f.copy = [copy](void* self, const void* src, const CopyRemap& remap) {
                copy(static_cast<Base*>(static_cast<T*>(self)), static_cast<const Base*>(static_cast<const T*>(src)),
                     remap);
            };
            info_.fields.push_back(std::move(f));
        }
        for (OperationInfo& op : baseInfo.operations) {
            // Only call takes an object pointer; checkArgument moves over unchanged.
            auto call = op.call;
            op.call = [call](void* self, const DataValue* arg, std::string& error) {
                return call(static_cast<Base*>(static_cast<T*>(self)), arg, error);
            };
            info_.operations.push_back(std::move(op));
        }
        return *this;
    }

private:
    template <class V, class Get>
    TypeBuilder& AddProperty(std::string name, Get get) {
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = FieldCodec<V>::TypeName();
        f.write = [get](const void* self) { return FieldCodec<V>::Write(get(self)); };
        // The name is captured by copy, since f is moved into the list while this lambda lives on
        // inside it.
        f.read = [fieldName = f.name](void*, const DataValue&, ReadContext& ctx) {
            ctx.Error("'" + fieldName + "' can be read but not set");
            return false;
        };
        // An empty function and not an unset one, because the struct codec calls copy on every
        // field without testing it.
        f.copy = [](void*, const void*, const CopyRemap&) {};
        info_.fields.push_back(std::move(f));
        return *this;
    }

    TypeInfo& info_;
};

// The process-wide table of component types, filled by explicit Register calls at start-up.
class TypeRegistry {
public:
    static TypeRegistry& Instance();

    template <class T>
    const TypeInfo& Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        // Registering a type again returns the first description and ignores the new name, so no
        // second entry appears.
        if (const TypeInfo* existing = Find(std::type_index(typeid(T)))) return *existing;
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        // Nothing checks that c really is a T; choose the TypeInfo with Of(component) before using
        // this.
        info->fromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
        info->fromComponentConst = [](const Component* c) -> const void* { return static_cast<const T*>(c); };
        // A component without Reflect is still registered and can be created; it just has no
        // fields or operations.
        if constexpr (Reflectable<T>) {
            TypeBuilder<T> builder(*info);
            T::Reflect(builder);
        }
        return Add(std::move(info));
    }

    // Both lookups return null for an unregistered type. A found description stays valid as long
    // as the registry, which never removes one.
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* Find(std::type_index type) const;
    // typeid of the reference gives the most derived type, so a component of an unregistered
    // subclass yields null even when its base is registered.
    const TypeInfo* Of(const Component& component) const { return Find(std::type_index(typeid(component))); }
    // Listed in registration order, because it walks types_ and not one of the hash maps.
    std::vector<std::string> Names() const;

private:
    const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
    // Owns the descriptions that the two maps point at, so an entry must not be dropped here while
    // a map still refers to it.
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

// ---- Field codecs ------------------------------------------------------------------------------

namespace detail {
// With integer set, the number must also pass IsInteger. out is written only on success.
bool ReadNumber(const DataValue& v, double& out, bool integer, ReadContext& ctx);
// Needs an array of exactly count finite numbers, and room for count floats at out. what is the
// expected shape shown in the message, such as [x, y, z].
bool ReadFloats(const DataValue& v, float* out, size_t count, std::string_view what, ReadContext& ctx);
DataValue WriteFloats(const float* in, size_t count);
// ok is true only when the returned target has at least one pointer set.
ResolvedTarget ResolveReference(const DataValue& v, ReadContext& ctx, bool& ok);
} // namespace detail

// The fallback for a struct with its own Reflect: it is read from and written as an object with
// one member per declared field, each handled by that field's own codec.
template <class T>
struct FieldCodec {
    static_assert(Reflectable<T>, "no codec for this field type; give it a static Reflect");
    // Built once for each T on first use, without the registry, so its name stays empty and only
    // the fields matter here.
    static const TypeInfo& Info() {
        static const TypeInfo info = [] {
            TypeInfo i;
            i.type = typeid(T);
            TypeBuilder<T> b(i);
            T::Reflect(b);
            return i;
        }();
        return info;
    }
    static std::string TypeName() { return "an object"; }
    // Members that the data leaves out keep what out already held. An unknown or bad one does not
    // end the loop, so one pass reports them all; members read successfully stay set even when the
    // result is false.
    static bool Read(const DataValue& v, T& out, ReadContext& ctx) {
        if (!v.IsObject()) {
            ctx.Error("expected an object, got " + std::string(DataValue::KindName(v.GetKind())));
            return false;
        }
        bool ok = true;
        for (const auto& [key, value] : v.AsMembers()) {
            const FieldInfo* f = Info().FindField(key);
            if (!f) {
                ReadContext::Scope s(ctx, "field '" + key + "'");
                ctx.Error("unknown field");
                ok = false;
                continue;
            }
            ReadContext::Scope s(ctx, "field '" + key + "'");
            // The read stands left of && so that it still runs once ok is false. The other way
            // round, the first failure would skip every later field.
            ok = f->read(&out, value, ctx) && ok;
        }
        return ok;
    }
    static DataValue Write(const T& in) {
        DataValue::Members members;
        for (const FieldInfo& f : Info().fields) members.emplace_back(f.name, f.write(&in));
        return DataValue::MakeObject(std::move(members));
    }
    // Goes field by field so that references inside the struct are remapped. Members not declared
    // in Reflect are left as they were in dst.
    static void Copy(T& dst, const T& src, const CopyRemap& remap) {
        for (const FieldInfo& f : Info().fields) f.copy(&dst, &src, remap);
    }
};

template <>
struct FieldCodec<bool> {
    static std::string TypeName() { return "a boolean"; }
    static bool Read(const DataValue& v, bool& out, ReadContext& ctx) {
        if (!v.IsBool()) {
            ctx.Error("expected a boolean, got " + std::string(DataValue::KindName(v.GetKind())));
            return false;
        }
        out = v.AsBool();
        return true;
    }
    static DataValue Write(bool in) { return DataValue(in); }
    static void Copy(bool& dst, bool src, const CopyRemap&) { dst = src; }
};

// Values travel as double in both directions, which holds whole numbers exactly up to 2^53.
template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) struct FieldCodec<T> {
    static std::string TypeName() { return std::is_integral_v<T> ? "an integer" : "a number"; }
    static bool Read(const DataValue& v, T& out, ReadContext& ctx) {
        double n = 0;
        if (!detail::ReadNumber(v, n, std::is_integral_v<T>, ctx)) return false;
        if constexpr (std::is_integral_v<T>) {
            // A narrower or unsigned field would silently wrap; refuse instead.
            if (n < static_cast<double>(std::numeric_limits<T>::lowest()) ||
                n > static_cast<double>(std::numeric_limits<T>::max())) {
                // For a uint8_t field, 300 is refused with the range 0..255. The unary plus
                // promotes small types to int before to_string.
                ctx.Error(Clipped(v.ToText()) + " is out of range " +
                          std::to_string(+std::numeric_limits<T>::lowest()) + ".." +
                          std::to_string(+std::numeric_limits<T>::max()));
                return false;
            }
        }
        out = static_cast<T>(n);
        return true;
    }
    static DataValue Write(T in) { return DataValue(static_cast<double>(in)); }
    static void Copy(T& dst, T src, const CopyRemap&) { dst = src; }
};

// EnumNames is found through the enum's namespace, so it belongs next to the enum; its argument
// only selects the overload. The position in the list is the value, so such an enum must count up
// from 0 without gaps.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { EnumNames(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

// Enums read as their number, or as their name when the enum offers EnumNames(E).
template <class E>
requires std::is_enum_v<E>
struct FieldCodec<E> {
    static std::string TypeName() { return "an enum value"; }
    static bool Read(const DataValue& v, E& out, ReadContext& ctx) {
        if constexpr (NamedEnum<E>) {
            // A string is matched exactly, including case, and never falls through to the number
            // path. For an enum without names, a string ends in ReadNumber's error.
            if (v.IsString()) {
                std::span<const std::string_view> names = EnumNames(E{});
                for (size_t i = 0; i < names.size(); ++i) {
                    if (names[i] == v.AsString()) {
                        out = static_cast<E>(i);
                        return true;
                    }
                }
                ctx.Error("unknown value " + QuotedName(v.AsString()));
                return false;
            }
        }
        double n = 0;
        if (!detail::ReadNumber(v, n, true, ctx)) return false;
        if constexpr (NamedEnum<E>) {
            // With names known, a number must be one of them too.
            std::span<const std::string_view> names = EnumNames(E{});
            // With three names, 0, 1 and 2 pass, while 3 and -1 are refused and the message lists
            // the names.
            if (n < 0 || n >= static_cast<double>(names.size())) {
                std::string list;
                for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + std::string(names[i]);
                ctx.Error("expected one of " + list + ", got " + Clipped(v.ToText()));
                return false;
            }
        }
        out = static_cast<E>(static_cast<int>(n));
        return true;
    }
    static DataValue Write(E in) {
        if constexpr (NamedEnum<E>) {
            std::span<const std::string_view> names = EnumNames(E{});
            // A negative value turns into a huge size_t, so this one comparison covers both ends.
            // A value without a name is written as its number.
            auto i = static_cast<size_t>(in);
            if (i < names.size()) return DataValue(std::string(names[i]));
        }
        return DataValue(static_cast<int>(in));
    }
    static void Copy(E& dst, E src, const CopyRemap&) { dst = src; }
};

template <>
struct FieldCodec<std::string> {
    static std::string TypeName() { return "a string"; }
    static bool Read(const DataValue& v, std::string& out, ReadContext& ctx) {
        if (!v.IsString()) {
            ctx.Error("expected a string, got " + std::string(DataValue::KindName(v.GetKind())));
            return false;
        }
        out = v.AsString();
        return true;
    }
    static DataValue Write(const std::string& in) { return DataValue(in); }
    static void Copy(std::string& dst, const std::string& src, const CopyRemap&) { dst = src; }
};

template <>
struct FieldCodec<Vec2> {
    static std::string TypeName() { return "[x, y]"; }
    // Passes &out.x as the start of two floats, so Vec2 must keep x and y next to each other in
    // that order. The Vec3 and Color codecs rely on the same layout for their members.
    static bool Read(const DataValue& v, Vec2& out, ReadContext& ctx) {
        return detail::ReadFloats(v, &out.x, 2, TypeName(), ctx);
    }
    static DataValue Write(const Vec2& in) { return detail::WriteFloats(&in.x, 2); }
    static void Copy(Vec2& dst, const Vec2& src, const CopyRemap&) { dst = src; }
};

template <>
struct FieldCodec<Vec3> {
    static std::string TypeName() { return "[x, y, z]"; }
    static bool Read(const DataValue& v, Vec3& out, ReadContext& ctx) {
        return detail::ReadFloats(v, &out.x, 3, TypeName(), ctx);
    }
    static DataValue Write(const Vec3& in) { return detail::WriteFloats(&in.x, 3); }
    static void Copy(Vec3& dst, const Vec3& src, const CopyRemap&) { dst = src; }
};

// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
    static std::string TypeName() { return "Euler angles [x, y, z]"; }
    static bool Read(const DataValue& v, Quat& out, ReadContext& ctx) {
        Vec3 e;
        if (!detail::ReadFloats(v, &e.x, 3, TypeName(), ctx)) return false;
        // Set only after all three angles were read, so a failed read leaves the rotation as it
        // was.
        out = Quat::Euler(e);
        return true;
    }
    static DataValue Write(const Quat& in) {
        // Several angle triples describe the same rotation, so the angles written can differ from
        // those once read.
        Vec3 e = in.EulerAngles();
        return detail::WriteFloats(&e.x, 3);
    }
    static void Copy(Quat& dst, const Quat& src, const CopyRemap&) { dst = src; }
};

// Colours are [r, g, b] or [r, g, b, a], each 0..1.
template <>
struct FieldCodec<Color> {
    static std::string TypeName() { return "[r, g, b, a]"; }
    static bool Read(const DataValue& v, Color& out, ReadContext& ctx);
    static DataValue Write(const Color& in) { return detail::WriteFloats(&in.r, 4); }
    static void Copy(Color& dst, const Color& src, const CopyRemap&) { dst = src; }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    // Nests with the element type: a vector of vectors of float is called "an array of an array of
    // a number".
    static std::string TypeName() { return "an array of " + FieldCodec<T>::TypeName(); }
    static bool Read(const DataValue& v, std::vector<T>& out, ReadContext& ctx) {
        if (!v.IsArray()) {
            ctx.Error("expected an array, got " + std::string(DataValue::KindName(v.GetKind())));
            return false;
        }
        // Elements are read into a fresh vector that replaces out only if all of them succeed, so
        // one bad element leaves the old contents whole. They start from their defaults, not from
        // the old elements.
        std::vector<T> result(v.AsArray().size());
        bool ok = true;
        for (size_t i = 0; i < result.size(); ++i) {
            // Adds the index to the path, counting from 0, so an error in the third entry says
            // element 2.
            ReadContext::Scope s(ctx, "element " + std::to_string(i));
            ok = FieldCodec<T>::Read(v.AsArray()[i], result[i], ctx) && ok;
        }
        if (ok) out = std::move(result);
        return ok;
    }
    static DataValue Write(const std::vector<T>& in) {
        DataValue::Array arr;
        arr.reserve(in.size());
        for (const T& e : in) arr.push_back(FieldCodec<T>::Write(e));
        return DataValue(std::move(arr));
    }
    static void Copy(std::vector<T>& dst, const std::vector<T>& src, const CopyRemap& remap) {
        // Each element is copied by its codec, because plain vector assignment would leave
        // references inside pointing at the original tree.
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) FieldCodec<T>::Copy(dst[i], src[i], remap);
    }
};

// References are written as the id of an object or component in the same file, or null.
// A component reference given an object id takes that object's first component of the type.
template <class T>
struct FieldCodec<Ref<T>> {
    static std::string TypeName() {
        if constexpr (std::is_same_v<T, GameObject>) return "an object reference";
        else if constexpr (std::is_same_v<T, Transform>) return "a transform reference";
        else return "a component reference";
    }
    static bool Read(const DataValue& v, Ref<T>& out, ReadContext& ctx) {
        // Null is a valid value that clears the reference, and it needs no resolver.
        if (v.IsNull()) {
            out.Reset();
            return true;
        }
        bool ok = true;
        ResolvedTarget target = detail::ResolveReference(v, ctx, ok);
        if (!ok) return false;
        if constexpr (std::is_same_v<T, GameObject>) {
            GameObject* object = target.object ? target.object : nullptr;
            // The id of a component is accepted for an object reference too and gives the object
            // that owns it.
            if (target.component) object = &target.component->gameObject();
            out.Reset(object);
        } else if constexpr (std::is_same_v<T, Transform>) {
            // ResolveReference succeeded, so at least one pointer is set and object cannot be null
            // below.
            GameObject* object = target.component ? &target.component->gameObject() : target.object;
            out.Reset(&object->transform());
        } else {
            T* found = nullptr;
            // An id that names a component means just that one: if it is not a T, the read fails
            // without trying the other components of its object.
            if (target.component) found = dynamic_cast<T*>(target.component);
            else if (target.object) found = target.object->template GetComponent<T>();
            if (!found) {
                ctx.Error("'" + v.AsString() + "' has no component of the field's type");
                return false;
            }
            out.Reset(found);
        }
        return true;
    }
    static DataValue Write(const Ref<T>& in) {
        T* t = in.Get();
        // A reference whose target has been destroyed is written the same way as one that was
        // never set.
        if (!t) return {};
        if constexpr (std::is_same_v<T, GameObject>) return DataValue(t->name());
        else return DataValue(t->gameObject().name());
    }
    // If a door was copied to door2, a reference to the door becomes one to door2, while a
    // reference to an uncopied lamp stays on that lamp. The remap must therefore hold the whole
    // tree before the first field is copied.
    static void Copy(Ref<T>& dst, const Ref<T>& src, const CopyRemap& remap) {
        T* t = src.Get();
        if (!t) {
            dst.Reset();
            return;
        }
        if constexpr (std::is_same_v<T, Transform>) {
            // Looks up the object that owns the transform, not the transform itself, then takes
            // the transform of the copy.
            Object* mapped = remap.Find(&t->gameObject());
            dst.Reset(mapped ? &static_cast<GameObject*>(mapped)->transform() : t);
        } else {
            Object* mapped = remap.Find(t);
            // The downcast is unchecked, so the copy added for an original must be of the same
            // type.
            dst.Reset(mapped ? static_cast<T*>(mapped) : t);
        }
    }
};

} // namespace engine
