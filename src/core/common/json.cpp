#include "core/common/json.h"

#include <cstdio>
#include <optional>

#include "core/common/text.h"

namespace qx {

// Any bytes as a JSON string: what is not UTF-8 (a file name in another encoding) becomes U+FFFD, so
// the output stays valid JSON whatever it names.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        const std::optional<Utf8Char> c = utf8_char_at(text, i);
        if (!c) {
            out += "\\uFFFD";
            ++i;
            continue;
        }
        const std::uint32_t cp = c->code_point;
        if (cp == '"') {
            out += "\\\"";
        } else if (cp == '\\') {
            out += "\\\\";
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", static_cast<unsigned>(cp));
            out += esc;
        } else {
            out.append(text.substr(i, c->length));
        }
        i += c->length;
    }
    return out + "\"";
}

std::string json_array(const std::vector<std::string>& items, bool as_strings) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + (as_strings ? json_string(items[i]) : items[i]);
    return out + "]";
}

} // namespace qx
