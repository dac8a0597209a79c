#pragma once
// Small JSON writing helpers for the reports scripts read: strings escaped, arrays and objects built
// from values that are already JSON.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A JSON string literal: quotes, backslashes and control characters escaped, UTF-8 passed unchanged,
// bytes that are not UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

// An array of `items`, each quoted as a string when `as_strings`, else taken as JSON already.
std::string json_array(const std::vector<std::string>& items, bool as_strings);

// Builds one object from key/value pairs, in the order they are added.
class JsonObject {
public:
    JsonObject& raw(const char* key, const std::string& value) {
        body_ += (body_.empty() ? "" : ",") + json_string(key) + ":" + value;
        return *this;
    }
    JsonObject& num(const char* key, std::uint64_t value) { return raw(key, std::to_string(value)); }
    JsonObject& str(const char* key, std::string_view value) { return raw(key, json_string(value)); }
    JsonObject& boolean(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
    std::string text() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

} // namespace qx
