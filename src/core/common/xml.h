#pragma once
// XML files as this program reads and writes them: the document's first node is seen as it is
// (declaration and comments kept), and writing is raw: no declaration, no indentation, UTF-8.
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "common/file_io.h"

namespace qx {

// Parses `bytes` into `doc`. On failure the error names `path`, the line and column and the fault.
Status parse_xml(const std::filesystem::path& path, std::string_view bytes, pugi::xml_document& doc);

// Reads and parses the file.
Status load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc);

// Reads and parses a file that may not exist. An absent file is no fault: `doc` is left empty and
// `present` false. When existence cannot be told, the load is tried and its error says why.
Status load_xml_file_if_present(const std::filesystem::path& path, pugi::xml_document& doc, bool& present);

// Where a loaded document's text lies, for readers that scan names and values a word at a time.
// When the file was parsed in place, every name and value of the document lies in [begin, end) and
// at least kXmlTextPadding readable bytes follow `end`; otherwise (the parser converted the text
// to UTF-8 in a buffer of its own) the range is empty and holds() is false for every text.
inline constexpr std::size_t kXmlTextPadding = 16;
struct XmlText {
    const char* begin = nullptr;
    const char* end = nullptr;
    bool holds(const char* text) const {
        const auto p = reinterpret_cast<std::uintptr_t>(text);
        return p >= reinterpret_cast<std::uintptr_t>(begin) && p < reinterpret_cast<std::uintptr_t>(end);
    }
};

// load_xml_file_if_present, reading the file into a buffer with kXmlTextPadding bytes to spare
// after it, and telling where the text lies.
Status load_xml_file_if_present(const std::filesystem::path& path, pugi::xml_document& doc, bool& present,
                                XmlText& text);

// Eight bytes from `p`, in memory order.
inline std::uint64_t xml_word(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The index of the first zero byte of a word read by xml_word, or 8 when it has none.
inline int xml_word_zero(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) {
        // The lowest flagged byte is exactly the first zero byte (borrows only run upwards).
        const std::uint64_t z = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
        return z == 0 ? 8 : std::countr_zero(z) / 8;
    } else {
        unsigned char bytes[8];
        std::memcpy(bytes, &word, 8);
        for (int i = 0; i < 8; ++i)
            if (bytes[i] == 0)
                return i;
        return 8;
    }
}

// A name of at most 15 bytes with its zero byte as two words and the mask of the bytes that count:
// a name lying in a padded document text (XmlText::holds) is compared with it in two steps, with no
// branch per character.
struct XmlNameWords {
    std::uint64_t word[2] = {0, 0};
    std::uint64_t mask[2] = {0, 0};
};
inline XmlNameWords xml_name_words(const char* name) {
    unsigned char bytes[16] = {};
    unsigned char mask[16] = {};
    std::size_t n = 0;
    while (n < 15 && name[n] != '\0')
        ++n;
    std::memcpy(bytes, name, n); // bytes[n] stays the zero byte
    std::memset(mask, 0xFF, n + 1);
    XmlNameWords w;
    std::memcpy(w.word, bytes, 16);
    std::memcpy(w.mask, mask, 16);
    return w;
}
// `name` must lie in a padded document text.
inline bool xml_same_padded_name(const char* name, const XmlNameWords& w) {
    static_assert(kXmlTextPadding >= 16, "a name is read as two words");
    const std::uint64_t a = xml_word(name);
    const std::uint64_t b = xml_word(name + 8);
    return (((a ^ w.word[0]) & w.mask[0]) | ((b ^ w.word[1]) & w.mask[1])) == 0;
}

// The error for a file that parses but lacks what it must hold:
// The file "PATH" cannot be read: FAULT.
Status xml_content_fault(const std::filesystem::path& path, const std::string& fault);

// Starts a configuration file as this program writes it: the root element `name`, followed by the
// comment "SW_VERSION = 2.001". Returns the root.
pugi::xml_node append_versioned_root(pugi::xml_document& doc, const char* name);

// The document as this program writes it. A carriage return in element text is written as a character
// reference so that it reads back as itself.
std::string xml_to_string(const pugi::xml_document& doc);

// Writes the document through the atomic save.
Status save_xml_file(const std::filesystem::path& path, const pugi::xml_document& doc);

// The text of a value element: empty element gives "", exactly one text or CDATA child gives its
// text; anything else (child elements, several nodes) gives nothing, as if the element were missing.
std::optional<std::string> element_text(const pugi::xml_node& element);

// The first child element named `name` of `parent` and its text, by element_text.
std::optional<std::string> child_text(const pugi::xml_node& parent, const char* name);

} // namespace qx
