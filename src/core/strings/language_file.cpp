// Language files: decoding, the line rule, loading and the choice of language.
#include <cstdint>
#include <optional>
#include <system_error>

#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/strings/code_page.h"
#include "core/strings/string_table.h"

namespace qx {

namespace {

constexpr std::string_view Pilcrow = "\xC2\xB6"; // U+00B6 in UTF-8
constexpr std::string_view kCommentStart = "/#/";
constexpr char32_t Replacement = 0xFFFD;

} // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = Replacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

// Length of the well-formed UTF-8 sequence starting at `pos` (no overlong forms, no surrogates, at most
// U+10FFFF), or 0 when the bytes there are not one.
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80)
        return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() - pos < len)
        return 0;
    if (byte(pos + 1) < lo || byte(pos + 1) > hi)
        return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF)
            return 0;
    return len;
}

} // namespace

std::string sanitize_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = utf8_sequence_length(s, pos);
        if (len == 0) {
            append_utf8(out, Replacement);
            ++pos;
        } else {
            out.append(s.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

namespace {

std::string decode_utf16(std::string_view s, bool big_endian) {
    std::string out;
    out.reserve(s.size());
    const std::size_t units = s.size() / 2; // an odd last byte is no character
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(s[2 * i]);
        const auto b = static_cast<unsigned char>(s[2 * i + 1]);
        return big_endian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, u); // a lone surrogate becomes U+FFFD there
    }
    return out;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t len = utf8_sequence_length(s, pos);
        if (len == 0)
            return false;
        pos += len;
    }
    return true;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The slot number of a language line: decimal digits with an optional sign, blanks around them
// already trimmed. Only decimal is read; anything else is no number.
std::optional<long long> decimal_number(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 0x7FFFFFFFLL + 1)
            return std::nullopt; // beyond any slot and beyond 32 bits
    }
    return negative ? -value : value;
}

// Start of the last character of `s` (UTF-8), counting back over continuation bytes.
std::size_t last_character_start(std::string_view s) {
    std::size_t pos = s.size() - 1;
    while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

} // namespace

std::string decode_language_bytes(std::string_view bytes) {
    if (starts_with(bytes, "\xEF\xBB\xBF"))
        return sanitize_utf8(bytes.substr(3));
    if (starts_with(bytes, "\xFF\xFE"))
        return decode_utf16(bytes.substr(2), false);
    if (starts_with(bytes, "\xFE\xFF"))
        return decode_utf16(bytes.substr(2), true);
    // Without a mark, text that is valid UTF-8 is taken as UTF-8 on every system: editors save
    // that by default now, and a text in an 8-bit code page is almost never valid UTF-8 by chance.
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    return decode_code_page(bytes);
}

void apply_language_line(StringTable& table, std::string_view line) {
    const std::string_view t = trim(line);
    if (!starts_with(t, "STR"))
        return;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos || eq <= 3)
        return;
    // Between "STR" and "=", the character just before "=" is the separator and never part of the
    // number, even when it is a digit ("STR0012=X" sets slot 1). A character outside the BMP takes
    // two places in the original 16-bit strings, so dropping "one" of them leaves half a character
    // and no number.
    std::string_view number_text = t.substr(3, eq - 3);
    const std::size_t last = last_character_start(number_text);
    if (number_text.size() - last == 4)
        return;
    number_text = trim(number_text.substr(0, last));
    const std::optional<long long> slot = decimal_number(number_text);
    if (!slot || *slot < 0 || *slot >= table.count())
        return;
    std::string_view v = trim(t.substr(eq + 1));
    if (v.empty())
        return;
    if (const std::size_t comment = v.find(kCommentStart); comment != std::string_view::npos) {
        v = trim(v.substr(0, comment));
        // Only a remark after "=" (e.g. "STR0012 = /#/ note"): the slot keeps its text, as for a line
        // with nothing after "=". An empty text can still be set on purpose with "¶¶".
        if (v.empty())
            return;
    }
    if (starts_with(v, Pilcrow))
        v.remove_prefix(Pilcrow.size());
    if (const std::size_t end = v.find(Pilcrow); end != std::string_view::npos)
        v = v.substr(0, end);
    table.set(static_cast<int>(*slot), std::string(v));
}

void apply_language_text(StringTable& table, std::string_view bytes) {
    const std::string text = decode_language_bytes(bytes);
    const std::string_view all = text;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = all.size();
        apply_language_line(table, all.substr(start, end - start));
        if (end < all.size() && all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

std::string language_file_line(int slot, std::string_view text) {
    std::string number = std::to_string(slot);
    if (number.size() < 4)
        number.insert(0, 4 - number.size(), '0');
    std::string line = "STR" + number + " = ";
    line += Pilcrow;
    line += text;
    line += Pilcrow;
    return line;
}

bool Load_Language_File(StringTable& table, const std::filesystem::path& File_Name) {
    std::string bytes;
    if (!read_file(File_Name, bytes))
        return false;
    apply_language_text(table, bytes);
    return true;
}

namespace {

std::filesystem::path language_file(const std::filesystem::path& folder, const std::string& name) {
    const std::string file = name + ".lng";
    return folder / path_from_utf8(file);
}

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

void Select_Language(StringTable& table, const std::filesystem::path& Language_Folder,
                     std::string& Language_Name) {
    Fill_Default_Strings(table);
    const std::filesystem::path chosen = language_file(Language_Folder, Language_Name);
    if (file_exists(chosen)) {
        // A file that exists but cannot be read leaves the built-in texts and the name as chosen.
        Load_Language_File(table, chosen);
        return;
    }
    Language_Name = "English";
    const std::filesystem::path english = language_file(Language_Folder, Language_Name);
    if (file_exists(english))
        Load_Language_File(table, english);
}

} // namespace qx
