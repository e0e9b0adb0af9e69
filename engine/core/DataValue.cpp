#include "engine/core/DataValue.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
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

} // namespace

// Strings built in code may hold bytes that are not UTF-8; a log line must not throw over them.
std::string DataValue::ToText() const {
    return ToJson(*this).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Deeper than any content file needs; keeps the recursive conversion (and destruction) off the
// end of the stack when a file is garbage.
constexpr int kMaxNestingDepth = 256;

std::string LineAndColumn(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Builds the DataValue tree straight from the parser's events, in one pass. (nlohmann's DOM
// parser with a callback, used for the depth limit before, scans the enclosing array at the end
// of every object: loading grew with the square of the object count.)
class DataValueBuilder {
public:
    DataValue root;
    bool tooDeep = false;
    std::string error; // from parse_error, without the position
    size_t errorByte = 0;
    bool syntaxError = false;

    bool null() { return Add(DataValue()); }
    bool boolean(bool value) { return Add(DataValue(value)); }
    bool number_integer(int64_t value) { return Add(DataValue(static_cast<double>(value))); }
    bool number_unsigned(uint64_t value) { return Add(DataValue(static_cast<double>(value))); }
    bool number_float(double value, const std::string&) { return Add(DataValue(value)); }
    bool string(std::string& value) { return Add(DataValue(std::move(value))); }
    bool binary(nlohmann::ordered_json::binary_t&) { return false; } // never in JSON text

    bool start_object(std::size_t) { return Begin(DataValue::MakeObject()); }
    bool key(std::string& name) {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() {
        KeepLastOfEachKey(open_.back().value.AsMembers());
        return End();
    }
    bool start_array(std::size_t) { return Begin(DataValue(DataValue::Array{})); }
    bool end_array() { return End(); }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
        syntaxError = dynamic_cast<const nlohmann::detail::parse_error*>(&e) != nullptr;
        errorByte = position;
        error = e.what();
        return false;
    }

private:
    struct OpenContainer {
        DataValue value;
        std::string key;
    };

    bool Add(DataValue value) {
        if (open_.empty()) {
            root = std::move(value);
        } else if (open_.back().value.IsArray()) {
            open_.back().value.AsArray().push_back(std::move(value));
        } else {
            open_.back().value.AsMembers().emplace_back(std::move(open_.back().key), std::move(value));
        }
        return true;
    }
    bool Begin(DataValue container) {
        if (open_.size() >= static_cast<size_t>(kMaxNestingDepth)) {
            tooDeep = true;
            return false;
        }
        open_.push_back({std::move(container), {}});
        return true;
    }
    bool End() {
        DataValue done = std::move(open_.back().value);
        open_.pop_back();
        return Add(std::move(done));
    }

    // A key written twice keeps its first place and its last value, as the DOM parser did.
    static void KeepLastOfEachKey(DataValue::Members& members) {
        if (members.size() < 2) return;
        std::vector<bool> dropped(members.size(), false);
        bool any = false;
        auto merge = [&](size_t first, size_t later) {
            members[first].second = std::move(members[later].second);
            dropped[later] = any = true;
        };
        if (members.size() <= 8) {
            for (size_t i = 1; i < members.size(); ++i)
                for (size_t j = 0; j < i; ++j)
                    if (!dropped[j] && members[j].first == members[i].first) {
                        merge(j, i);
                        break;
                    }
        } else {
            std::unordered_map<std::string_view, size_t> firstAt;
            firstAt.reserve(members.size());
            for (size_t i = 0; i < members.size(); ++i) {
                auto [it, inserted] = firstAt.emplace(members[i].first, i);
                if (!inserted) merge(it->second, i);
            }
        }
        if (!any) return;
        size_t out = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            if (dropped[i]) continue;
            if (out != i) members[out] = std::move(members[i]);
            ++out;
        }
        members.resize(out);
    }

    std::vector<OpenContainer> open_;
};

} // namespace

DataParseResult ParseDataText(std::string_view text) {
    DataParseResult result;
    DataValueBuilder builder;
    try {
        bool ok = nlohmann::ordered_json::sax_parse(text.begin(), text.end(), &builder,
                                                    nlohmann::json::input_format_t::json,
                                                    /*strict=*/true, /*ignore_comments=*/true);
        if (builder.tooDeep) {
            result.error = "values nest deeper than " + std::to_string(kMaxNestingDepth) + " levels";
            return result;
        }
        if (ok) {
            result.value = std::move(builder.root);
            return result;
        }
        if (builder.syntaxError) {
            // The position is the 1-based offset where parsing stopped; turn it into line:column.
            const std::string& what = builder.error;
            auto pos = what.find("syntax error");
            result.error = LineAndColumn(text, builder.errorByte > 0 ? builder.errorByte - 1 : 0) + ": " +
                           (pos == std::string::npos ? what : what.substr(pos));
            return result;
        }
        // Not a syntax error but still bad input, e.g. a number too large for a double ("1e400").
        const std::string& what = builder.error;
        auto close = what.find("] ");
        std::string message = close == std::string::npos ? what : what.substr(close + 2);
        // The message quotes the offending text; find it for a position.
        auto open = message.find('\'');
        auto end = open == std::string::npos ? std::string::npos : message.find('\'', open + 1);
        size_t at = end == std::string::npos ? std::string_view::npos
                                             : text.find(message.substr(open + 1, end - open - 1));
        result.error = (at == std::string_view::npos ? std::string("somewhere") : LineAndColumn(text, at)) + ": " +
                       message;
    } catch (const nlohmann::json::exception& e) {
        result.error = std::string("somewhere: ") + e.what();
    }
    return result;
}

} // namespace engine
