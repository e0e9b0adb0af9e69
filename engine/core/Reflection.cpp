/*
 * Holds the non-template half of reflection: error text with its location, name lookups, the
 * component type table and the parsing shared by the field codecs. A read helper reports its
 * failure through the context and returns false, so a codec only has to pass the result on. The
 * registry keeps two indexes, by name and by C++ type, which point into the descriptions it owns.
 */
#include "engine/core/Reflection.h"

#include <cmath>

namespace engine {

void ReadContext::Error(std::string_view message) {
    std::string where = Where();
    errors_.push_back(where.empty() ? std::string(message) : where + ": " + std::string(message));
}

std::string ReadContext::Where() const {
    std::string out = file_;
    // The file name is followed by a colon and later segments by commas, as in level.json: object
    // 'door1', field 'hinge'. Without a file the text starts at the first segment.
    for (size_t i = 0; i < path_.size(); ++i) {
        if (i > 0) out += ", ";
        else if (!file_.empty()) out += ": ";
        out += path_[i];
    }
    return out;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
    for (const OperationInfo& op : operations)
        if (op.name == operationName) return &op;
    return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    const TypeInfo& ref = *info;
    // Both indexes keep plain pointers to the heap object, which stays put when its unique_ptr
    // moves into types_ and when that vector grows.
    byName_[ref.name] = &ref;
    byType_[ref.type] = &ref;
    types_.push_back(std::move(info));
    return ref;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& t : types_) names.push_back(t->name);
    return names;
}

namespace detail {

bool ReadNumber(const DataValue& v, double& out, bool integer, ReadContext& ctx) {
    if (!v.IsNumber()) {
        ctx.Error(std::string("expected ") + (integer ? "an integer" : "a number") + ", got " +
                  std::string(DataValue::KindName(v.GetKind())));
        return false;
    }
    // The kind is already right here, so the message quotes the value itself.
    if (integer && !v.IsInteger()) {
        ctx.Error("expected an integer, got " + Clipped(v.ToText()));
        return false;
    }
    out = v.AsNumber();
    return true;
}

bool ReadFloats(const DataValue& v, float* out, size_t count, std::string_view what, ReadContext& ctx) {
    if (!v.IsArray() || v.AsArray().size() != count) {
        ctx.Error("expected " + std::string(what) + ", got " + Clipped(v.ToText()));
        return false;
    }
    // Checks every element before writing any, so a bad last number leaves out untouched.
    for (size_t i = 0; i < count; ++i) {
        const DataValue& e = v.AsArray()[i];
        if (!e.IsNumber() || !std::isfinite(e.AsNumber())) {
            ctx.Error("expected " + std::string(what) + ", got " + Clipped(v.ToText()));
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<float>(v.AsArray()[i].AsNumber());
    return true;
}

DataValue WriteFloats(const float* in, size_t count) {
    DataValue::Array arr;
    for (size_t i = 0; i < count; ++i) arr.emplace_back(static_cast<double>(in[i]));
    return DataValue(std::move(arr));
}

ResolvedTarget ResolveReference(const DataValue& v, ReadContext& ctx, bool& ok) {
    // Stays false on each early return, so callers test ok and not the empty target.
    ok = false;
    if (!v.IsString()) {
        ctx.Error("expected a reference id (a string) or null, got " + std::string(DataValue::KindName(v.GetKind())));
        return {};
    }
    if (!ctx.Resolver()) {
        ctx.Error("references cannot be given here");
        return {};
    }
    ResolvedTarget target = ctx.Resolver()->Resolve(v.AsString());
    if (!target.object && !target.component) {
        ctx.Error("no object or component with id '" + v.AsString() + "'");
        return {};
    }
    ok = true;
    return target;
}

} // namespace detail

bool FieldCodec<Color>::Read(const DataValue& v, Color& out, ReadContext& ctx) {
    // Three numbers mean an opaque colour: [1, 0, 0] becomes r 1, g 0, b 0, a 1. Other input goes
    // to the four-number read, which reports any wrong shape.
    if (v.IsArray() && v.AsArray().size() == 3) {
        float rgb[3];
        if (!detail::ReadFloats(v, rgb, 3, TypeName(), ctx)) return false;
        out = Color{rgb[0], rgb[1], rgb[2], 1};
        return true;
    }
    return detail::ReadFloats(v, &out.r, 4, TypeName(), ctx);
}

} // namespace engine
