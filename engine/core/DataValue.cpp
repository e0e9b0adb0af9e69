#include "engine/core/DataValue.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

bool DataValue::IsInteger() const {
    if (!IsNumber()) return false;
    double n = AsNumber();
    return std::isfinite(n) && std::floor(n) == n && n >= std::numeric_limits<int>::min() &&
           n <= std::numeric_limits<int>::max();
}

const DataValue* DataValue::Find(std::string_view key) const {
    if (!IsObject()) return nullptr;
    for (const Member& m : AsMembers())
        if (m.first == key) return &m.second;
    return nullptr;
}

void DataValue::Set(std::string key, DataValue value) {
    if (!IsObject()) *this = MakeObject();
    for (Member& m : AsMembers()) {
        if (m.first == key) {
            m.second = std::move(value);
            return;
        }
    }
    AsMembers().emplace_back(std::move(key), std::move(value));
}

std::string_view DataValue::KindName(Kind kind) {
    switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "a boolean";
    case Kind::Number: return "a number";
    case Kind::String: return "a string";
    case Kind::Array: return "an array";
    case Kind::Object: return "an object";
    }
    return "?";
}

namespace {

nlohmann::ordered_json ToJson(const DataValue& v) {
    switch (v.GetKind()) {
    case DataValue::Kind::Null: return nullptr;
    case DataValue::Kind::Bool: return v.AsBool();
    case DataValue::Kind::Number: {
        double n = v.AsNumber();
        if (v.IsInteger()) return static_cast<int64_t>(n);
        return n;
    }
    case DataValue::Kind::String: return v.AsString();
    case DataValue::Kind::Array: {
        auto arr = nlohmann::ordered_json::array();
        for (const DataValue& e : v.AsArray()) arr.push_back(ToJson(e));
        return arr;
    }
    case DataValue::Kind::Object: {
        auto obj = nlohmann::ordered_json::object();
        for (const auto& [k, e] : v.AsMembers()) obj[k] = ToJson(e);
        return obj;
    }
    }
    return nullptr;
}

DataValue FromJson(const nlohmann::ordered_json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null: return {};
    case nlohmann::json::value_t::boolean: return DataValue(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return DataValue(static_cast<double>(j.get<int64_t>()));
    case nlohmann::json::value_t::number_unsigned: return DataValue(static_cast<double>(j.get<uint64_t>()));
    case nlohmann::json::value_t::number_float: return DataValue(j.get<double>());
    case nlohmann::json::value_t::string: return DataValue(j.get<std::string>());
    case nlohmann::json::value_t::array: {
        DataValue::Array arr;
        arr.reserve(j.size());
        for (const auto& e : j) arr.push_back(FromJson(e));
        return DataValue(std::move(arr));
    }
    case nlohmann::json::value_t::object: {
        DataValue::Members members;
        members.reserve(j.size());
        for (auto it = j.begin(); it != j.end(); ++it) members.emplace_back(it.key(), FromJson(it.value()));
        return DataValue::MakeObject(std::move(members));
    }
    default: return {};
    }
}

} // namespace

// Strings built in code may hold bytes that are not UTF-8; a log line must not throw over them.
std::string DataValue::ToText() const { return ToJson(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

namespace {

// Deeper than any content file needs; keeps the recursive conversion (and destruction) off the
// end of the stack when a file is garbage.
constexpr int kMaxNestingDepth = 256;

std::string LineAndColumn(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') { ++line; column = 1; } else { ++column; }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

DataParseResult ParseDataText(std::string_view text) {
    DataParseResult result;
    bool tooDeep = false;
    nlohmann::ordered_json::parser_callback_t limitDepth = [&](int depth, nlohmann::json::parse_event_t event,
                                                             nlohmann::ordered_json&) {
        if (depth < kMaxNestingDepth) return true;
        if (!tooDeep && (event == nlohmann::json::parse_event_t::object_start ||
                         event == nlohmann::json::parse_event_t::array_start)) {
            tooDeep = true;
        }
        return false;  // drops the too-deep value rather than building it
    };
    try {
        auto j = nlohmann::ordered_json::parse(text.begin(), text.end(), limitDepth, true, /*ignore_comments=*/true);
        if (tooDeep) {
            result.error = "values nest deeper than " + std::to_string(kMaxNestingDepth) + " levels";
            return result;
        }
        result.value = FromJson(j);
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte is the 1-based offset where parsing stopped; turn it into line:column for people.
        std::string what = e.what();
        auto pos = what.find("syntax error");
        result.error = LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0) + ": " +
                       (pos == std::string::npos ? what : what.substr(pos));
    } catch (const nlohmann::json::exception& e) {
        // Not a syntax error but still bad input, e.g. a number too large for a double ("1e400").
        std::string what = e.what();
        auto close = what.find("] ");
        std::string message = close == std::string::npos ? what : what.substr(close + 2);
        // The message quotes the offending text; find it for a position.
        auto open = message.find('\'');
        auto end = open == std::string::npos ? std::string::npos : message.find('\'', open + 1);
        size_t at = end == std::string::npos ? std::string_view::npos : text.find(message.substr(open + 1, end - open - 1));
        result.error = (at == std::string_view::npos ? std::string("somewhere") : LineAndColumn(text, at)) + ": " + message;
    }
    return result;
}

} // namespace engine
