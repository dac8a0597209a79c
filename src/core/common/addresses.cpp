/*
 * Readers of dotted IPv4 text with different strictness, and the reverse formatting. The readers
 * that give a value pack a.b.c.d into 32 bits by shifting each octet in from the right, so the
 * first part lands in the top byte. ipv4_text_check is only ipv4_text_value's success. The two
 * split functions hand back the parts instead of a value, and only split_address_check judges
 * them.
 */
#include "core/common/addresses.h"

#include "core/common/text.h"

namespace qx {

bool ipv4_text_check(std::string_view text) {
    return ipv4_text_value(text).has_value();
}

// An empty text is refused before splitting.
std::optional<std::uint32_t> ipv4_text_value(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    std::string_view rest = text;
    std::array<std::string_view, 4> parts;
    // A missing dot leaves that part empty and keeps the rest whole for the next round. Any dots
    // beyond the third stay in parts[3].
    for (int k = 0; k < 3; ++k) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos) {
            parts[k] = {};
        } else {
            parts[k] = rest.substr(0, dot);
            rest = rest.substr(dot + 1);
        }
    }
    parts[3] = rest;
    std::uint32_t value = 0;
    for (auto part : parts) {
        // Any part parse_int_or cannot convert reads as -1 and falls to the same range check as
        // negatives.
        const std::int32_t octet = parse_int_or(part, -1);
        if (octet < 0 || octet > 255)
            return std::nullopt;
        value = value << 8 | static_cast<std::uint32_t>(octet);
    }
    return value;
}

std::optional<std::uint32_t> dotted_quad_value(std::string_view text) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // The first three parts end at the next dot and the fourth takes everything left. For
        // "1.2.3.4.5" the fourth part is "4.5", which fails the digit check.
        const std::size_t end = part < 3 ? text.find('.') : text.size();
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view digits = text.substr(0, end);
        // At most three digits keeps the accumulation small. "256" passes this check but fails the
        // range check below.
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        std::uint32_t octet = 0;
        for (const char c : digits)
            octet = octet * 10 + static_cast<std::uint32_t>(c - '0');
        if (octet > 255)
            return std::nullopt;
        value = value << 8 | octet;
        // The first three parts drop their dot along with their digits.
        text.remove_prefix(part < 3 ? end + 1 : end);
    }
    return value;
}

// When a dot is missing, the part stays an empty view and only the rest is trimmed, so nothing is
// ever refused here.
std::array<std::string_view, 4> split_address_for_compile(std::string_view text) {
    std::array<std::string_view, 4> parts;
    std::string_view rest = text;
    for (int k = 0; k < 3; ++k) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos) {
            rest = trim(rest);
        } else {
            parts[k] = trim(rest.substr(0, dot));
            rest = trim(rest.substr(dot + 1));
        }
    }
    parts[3] = rest;
    return parts;
}

namespace {

// A decimal integer (sign allowed, as the integer conversion takes it, but no hexadecimal) in 0..255.
bool is_octet(std::string_view part) {
    // Text with "$", "x" or "X" is refused before in_range, so no hexadecimal form reaches the
    // range check.
    if (part.find_first_of("$xX") != std::string_view::npos)
        return false;
    return in_range(part, 0, 255);
}

} // namespace

// Fewer than three dots in the trimmed text gives nothing; each part is copied into its own
// string.
std::optional<std::array<std::string, 4>> split_address_check(std::string_view text) {
    std::array<std::string, 4> parts;
    std::string_view rest = trim(text);
    for (int k = 0; k < 3; ++k) {
        const auto dot = rest.find('.');
        if (dot == std::string_view::npos)
            return std::nullopt;
        parts[k] = std::string(trim(rest.substr(0, dot)));
        rest = trim(rest.substr(dot + 1));
    }
    parts[3] = std::string(rest);
    for (const auto& part : parts)
        if (!is_octet(part))
            return std::nullopt;
    return parts;
}

// The top byte needs no mask, since shifting by 24 leaves only 8 bits.
std::string ipv4_dotted(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

} // namespace qx
