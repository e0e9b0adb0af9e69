#pragma once
// A JSON-shaped value tree of our own, so reflection and scene data need no JSON library in every file.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class DataValue {
public:
    using Array = std::vector<DataValue>;
    using Member = std::pair<std::string, DataValue>;
    using Members = std::vector<Member>; // keeps file order
    enum class Kind { Null, Bool, Number, String, Array, Object };

    DataValue() = default;
    DataValue(std::nullptr_t) {}
    DataValue(bool b) : value_(b) {}
    DataValue(int n) : value_(static_cast<double>(n)) {}
    DataValue(int64_t n) : value_(static_cast<double>(n)) {}
    DataValue(double n) : value_(n) {}
    DataValue(float n) : value_(static_cast<double>(n)) {}
    DataValue(const char* s) : value_(std::string(s)) {}
    DataValue(std::string s) : value_(std::move(s)) {}
    DataValue(Array a) : value_(std::move(a)) {}
    static DataValue MakeObject(Members members = {}) {
        DataValue v;
        v.value_ = std::move(members);
        return v;
    }

    Kind GetKind() const { return static_cast<Kind>(value_.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Bool; }
    bool IsNumber() const { return GetKind() == Kind::Number; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }
    // A number with no fractional part that fits an int.
    bool IsInteger() const;

    bool AsBool() const { return std::get<bool>(value_); }
    double AsNumber() const { return std::get<double>(value_); }
    const std::string& AsString() const { return std::get<std::string>(value_); }
    const Array& AsArray() const { return std::get<Array>(value_); }
    Array& AsArray() { return std::get<Array>(value_); }
    const Members& AsMembers() const { return std::get<Members>(value_); }
    Members& AsMembers() { return std::get<Members>(value_); }

    // Object member look-up; nullptr when absent or not an object.
    const DataValue* Find(std::string_view key) const;
    void Set(std::string key, DataValue value);

    bool operator==(const DataValue&) const = default;

    // Compact JSON text, for logs and the scenario console.
    std::string ToText() const;

    static std::string_view KindName(Kind kind);

private:
    std::variant<std::monostate, bool, double, std::string, Array, Members> value_;
};

// JSON text <-> DataValue. Parse errors come back as a message with line and column.
struct DataParseResult {
    DataValue value;
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};
DataParseResult ParseDataText(std::string_view text);

} // namespace engine
