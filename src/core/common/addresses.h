#pragma once
// The rules by which dotted IPv4 text is read. They differ on purpose in trimming and in what a bad
// part gives; each caller uses exactly its own.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Table dialogs: the text is used untrimmed; exactly three dots and four parts, each converting by
// parse_int to 0..255. Blanks pass only where parse_int takes them: in front of a part's digits.
bool ipv4_text_check(std::string_view text);
// The same rule giving the address a.b.c.d as a * 2^24 + b * 2^16 + c * 2^8 + d, or nothing when the
// text fails it.
std::optional<std::uint32_t> ipv4_text_value(std::string_view text);

// Command line: exactly four decimal numbers 0..255 of one to three digits joined by dots, nothing
// else (no blank, no sign); the address as ipv4_text_value gives it, or nothing.
std::optional<std::uint32_t> dotted_quad_value(std::string_view text);

// The dotted text of an address value: "192.168.0.10".
std::string ipv4_dotted(std::uint32_t address);

// Image compiler: three times, the part before the first "." (empty when there is none), trimmed,
// then the rest after it (all of it when there is none), trimmed; the fourth part is what remains.
// It never fails; the compiler converts the parts and decides. The parts are views into `text`.
std::array<std::string_view, 4> split_address_for_compile(std::string_view text);

// Update Device dialog pre-fill: the trimmed text must hold three dots; the four parts, each
// trimmed, must be decimal integers 0..255. Gives the parts as texts, or nothing.
std::optional<std::array<std::string, 4>> split_address_check(std::string_view text);

} // namespace qx
