/*
 * Implements the shared text helpers: trimming, the integer conversion behind parse_int, ASCII
 * case folding, strict UTF-8 decoding and the escaped forms built on it. utf8_char_at is the one
 * decoder, used here by shown_text and in json.cpp by json_string, so both treat a rejected byte
 * the same way. convert is written once over an end test, so the sized and the zero-terminated
 * overloads share every rule.
 */
#include "core/common/text.h"

#include <cctype>
#include <cstdio>

namespace qx {

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Any byte at or below space counts as blank, tabs and line ends included. Bytes from 0x80 up
    // are kept because the cast makes them unsigned.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return text.substr(begin, end - begin);
}

namespace {

// Gives -1 when the character is no digit or its value reaches the base: 'A' in base 10 gives 10,
// which is not below 10, so -1.
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// The conversion over a text that ends where at_end(i) says: at its size, or at its terminating zero.
template <class AtEnd> bool convert(const char* text, AtEnd at_end, std::int32_t& result) {
    // Plain decimal digits, what files hold, take a short way to the same number: nine of them
    // cannot leave the range.
    {
        std::int32_t value = 0;
        std::size_t i = 0;
        // Nine decimal digits reach at most 999999999, below 2^31, so no overflow check is needed.
        // A tenth digit, a sign, a blank or a prefix leaves this path.
        while (i < 9 && !at_end(i) && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + (text[i] - '0');
            ++i;
        }
        // Only a text made entirely of digits is settled here; any other text is parsed again
        // below from its first byte. An empty text has i = 0 and falls through, then fails at the
        // digits check.
        if (i > 0 && at_end(i)) {
            result = value;
            return true;
        }
    }
    std::size_t i = 0;
    // Only spaces are skipped, not tabs, and none are skipped after the sign.
    while (!at_end(i) && text[i] == ' ')
        ++i;
    bool negative = false;
    if (!at_end(i) && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // A leading "0" not followed by x stays a decimal digit: "010" gives ten.
    if (!at_end(i) && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (!at_end(i) && text[i] == '0' && !at_end(i + 1) && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", does not convert.
    if (at_end(i))
        return false;
    // Accumulate in 64 bits; anything beyond 2^31 cannot fit either sign, so stop there.
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    std::int64_t value = 0;
    for (; !at_end(i); ++i) {
        const int d = digit_value(text[i], base);
        if (d < 0)
            return false;
        value = value * base + d;
        // Stopping just above 2^31 keeps long digit runs from overflowing 64 bits. 2^31 itself
        // must pass so that -2147483648 can convert.
        if (value > limit)
            return false;
    }
    if (negative)
        value = -value;
    // The range is checked after the sign. 2147483648 is one past the top and fails, while its
    // negation is exactly the lowest int32 and fits.
    if (value > limit - 1)
        return false;
    result = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

bool convert_int(std::string_view text, std::int32_t& result) {
    const auto at_end = [size = text.size()](std::size_t i) { return i >= size; };
    return convert(text.data(), at_end, result);
}

bool convert_int(const char* text, std::int32_t& result) {
    // Every index is tested for the zero before text[i] is read, so the conversion never reads
    // past the terminator.
    const auto at_end = [text](std::size_t i) { return text[i] == '\0'; };
    return convert(text, at_end, result);
}

std::string to_upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equals_upper(std::string_view text, std::string_view value) {
    // Only ASCII letters fold; other bytes, UTF-8 ones included, must match exactly.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (text.size() != value.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upper(text[i]) != upper(value[i]))
            return false;
    return true;
}

std::optional<Utf8Char> utf8_char_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // `at` must be below text.size(), because the lead byte is read without a check.
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return Utf8Char{lead, 1};
    std::size_t length = 0;
    std::uint32_t cp = 0;
    std::uint32_t least = 0;
    // The lead byte's top bits give the length. A continuation byte (10xxxxxx) or a byte from 0xF8
    // up as a lead gives nothing.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        least = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is rejected rather than read past.
    if (at + length > text.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (byte(at + k) & 0x3F);
    }
    // `least` rejects overlong forms: C0 80 decodes to 0, below 0x80, so it gives nothing.
    // Surrogates and values past U+10FFFF are refused too.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return Utf8Char{cp, length};
}

std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
    std::string text = std::to_string(n) + " ";
    if (n == 1)
        return text.append(one);
    // An empty `many` means the regular plural: counted(0, "bit") gives "0 bits".
    if (many.empty())
        return text.append(one).append("s");
    return text.append(many);
}

std::string shown_text(std::string_view text, std::size_t max_chars) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // The check comes before a character is taken, so a text of exactly max_chars characters
        // gets no "..."; only a further character adds it.
        if (chars == max_chars)
            return out + "...";
        ++chars;
        const std::optional<Utf8Char> c = utf8_char_at(text, i);
        if (!c) {
            // Each rejected byte is escaped on its own and counts as one character toward
            // max_chars.
            const auto b = static_cast<unsigned char>(text[i++]);
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
            continue;
        }
        const std::uint32_t cp = c->code_point;
        if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp == '\t')
            out += "\\t";
        else if (cp < 0x20 || cp == 0x7F) {
            out += "\\x";
            out += digits[cp >> 4];
            out += digits[cp & 15];
        } else if (cp >= 0x80 && cp <= 0x9F) { // C1 controls: some terminals act on them
            out += "\\u00";
            out += digits[cp >> 4];
            out += digits[cp & 15];
        } else {
            out.append(text.substr(i, c->length));
        }
        i += c->length;
    }
    return out;
}

std::string rfc3339_utc_ms(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // floor, not truncation, so a time before 1970 still splits into a day and a non-negative time
    // of day.
    const auto ms = floor<milliseconds>(when);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    // The time of day is ms minus the day's start, always under 24 hours, so the hours run 0 to 23
    // and the subseconds are milliseconds.
    const hh_mm_ss<milliseconds> time{ms - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

} // namespace qx
