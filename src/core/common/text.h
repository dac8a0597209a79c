#pragma once
// Text and number rules shared by every reader, check and the image compiler.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Removes leading and trailing blanks and control characters (every byte up to and including ' ').
std::string_view trim(std::string_view text);

// The integer conversion through which any text becomes a number: leading blanks, an optional sign,
// then decimal digits or hexadecimal digits introduced by "$", "x", "X", "0x" or "0X", and nothing
// after the digits. A value outside the signed 32-bit range does not convert.
// The conversion itself: true and the number in `result`, or false with `result` untouched.
bool convert_int(std::string_view text, std::int32_t& result);
// The same for a zero-terminated text, read up to its zero without measuring it first.
bool convert_int(const char* text, std::int32_t& result);
// Inline, so that the optional is built where it is used: returned from a call, GCC writes its two
// parts to the stack separately and reads them back as one, which stalls the processor on every call.
inline std::optional<std::int32_t> parse_int(std::string_view text) {
    std::int32_t value = 0;
    if (!convert_int(text, value))
        return std::nullopt;
    return value;
}
inline std::optional<std::int32_t> parse_int(const char* text) {
    std::int32_t value = 0;
    if (!convert_int(text, value))
        return std::nullopt;
    return value;
}

// The conversion as range checks use it: a text that does not convert gives `fallback` (-1 there).
inline std::int32_t parse_int_or(std::string_view text, std::int32_t fallback) {
    return parse_int(text).value_or(fallback);
}

// True when `value`, converted by parse_int (-1 when it does not), lies in [low, high].
inline bool in_range(std::string_view text, std::int32_t low, std::int32_t high) {
    const std::int32_t v = parse_int_or(text, -1);
    return v >= low && v <= high;
}

std::string to_upper_ascii(std::string_view text);

// Exact equality of two zero-terminated names, as strcmp(a, b) == 0.
inline bool same_name(const char* a, const char* b) {
    while (*a == *b) {
        if (*a == '\0')
            return true;
        ++a;
        ++b;
    }
    return false;
}

// Equality once both texts are upper-cased (ASCII letters only): how readers compare picked values
// such as "Coil Status" or "Little" with what a file holds.
bool equals_upper(std::string_view text, std::string_view value);

// The code point of the well-formed UTF-8 sequence at `at` and its length in bytes; nothing for a
// byte that starts no such sequence (overlong forms and surrogates included).
struct Utf8Char {
    std::uint32_t code_point;
    std::size_t length;
};
std::optional<Utf8Char> utf8_char_at(std::string_view text, std::size_t at);

// A value as messages and reports show it: control characters escaped (\n, \t, \xNN, \u0085) and
// bytes that are not UTF-8 as \xNN, so nothing from a file reaches a terminal raw; cut after
// `max_chars` characters, "..." marking the cut.
inline constexpr std::size_t kShownValueChars = 80;
std::string shown_text(std::string_view text, std::size_t max_chars = kShownValueChars);

// A count with its noun in English: "1 bit", "2 bits", "0 bits"; `many` defaults to `one` + "s".
std::string counted(std::uint64_t n, std::string_view one, std::string_view many = {});

// "2026-12-14T17:05:03.123Z": RFC 3339, UTC, milliseconds.
std::string rfc3339_utc_ms(std::chrono::system_clock::time_point when);

} // namespace qx
