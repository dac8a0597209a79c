#include "core/common/xml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/common/damaged_file.h"
#include "core/common/text.h"
#include "core/shell/version.h"

namespace qx {

namespace {

// Declarations, comments, processing instructions and the doctype are kept so that a reader sees the
// document's first node as it stands; a lone blank text stays a text.
constexpr unsigned kParseOptions = pugi::parse_full | pugi::parse_ws_pcdata_single;

constexpr unsigned kFormatOptions = pugi::format_raw | pugi::format_no_declaration;

struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

} // namespace

std::string damaged_file_sentence(const std::filesystem::path& path) {
    return "The file \"" + shown_path(path) + "\" is damaged and was left as it is.";
}

namespace {

// The failure for a document that is not well-formed, with the line and column of `offset`.
Status not_valid(const std::filesystem::path& path, std::string_view units, std::size_t offset,
                 const std::string& fault) {
    offset = std::min(offset, units.size());
    const std::string_view before = units.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t column = last_newline == std::string_view::npos ? offset + 1 : offset - last_newline;
    return Status::failure(damaged_file_sentence(path) + " It is not a valid XML document: " + fault +
                           " at line " + std::to_string(line) + ", column " + std::to_string(column) + ".");
}

// The document's character units as one byte each, so that markup, which is ASCII, can be scanned
// whatever the encoding: a UTF-16 or UTF-32 unit above 0x7F becomes '?'. UTF-8 and single-byte
// encodings are scanned as they are.
std::string_view ascii_units(std::string_view bytes, std::string& storage) {
    auto starts = [bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    using namespace std::string_view_literals;
    int width = 1;
    bool big_endian = false;
    if (starts("\x00\x00\xFE\xFF"sv) || starts("\x00\x00\x00<"sv)) {
        width = 4;
        big_endian = true;
    } else if (starts("\xFF\xFE\x00\x00"sv) || starts("<\x00\x00\x00"sv)) {
        width = 4;
    } else if (starts("\xFE\xFF"sv) || starts("\x00<"sv)) {
        width = 2;
        big_endian = true;
    } else if (starts("\xFF\xFE"sv) || starts("<\x00"sv)) {
        width = 2;
    }
    if (width == 1)
        return bytes;
    storage.clear();
    storage.reserve(bytes.size() / static_cast<std::size_t>(width));
    const bool byte_order_mark =
        bytes[0] == '\xFE' || bytes[0] == '\xFF' || (width == 4 && bytes[2] == '\xFE');
    for (std::size_t i = byte_order_mark ? static_cast<std::size_t>(width) : 0;
         i + static_cast<std::size_t>(width) <= bytes.size(); i += static_cast<std::size_t>(width)) {
        std::uint32_t unit = 0;
        for (int k = 0; k < width; ++k) {
            const auto b = static_cast<unsigned char>(
                bytes[i + static_cast<std::size_t>(big_endian ? k : width - 1 - k)]);
            unit = (unit << 8) | b;
        }
        storage += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return storage;
}

// Characters a reference may name. A NUL would end the value early (pugixml keeps values as
// zero-terminated strings, so "1&#0;2" would read as "1"), a surrogate or a number past U+10FFFF is
// no character at all. The other control characters stay readable although XML 1.0 forbids them:
// the writer itself stores a control character typed into a field that way, and such a field must
// read back unchanged.
bool xml_char_allowed(std::uint32_t c) {
    return c != 0 && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
}

// The offset of the first character reference to a character a value cannot hold, or npos. Comments,
// character data, processing instructions and the doctype hold no references and are passed over.
std::size_t forbidden_reference(std::string_view text) {
    // Most files hold no character reference at all; one search of the whole text tells.
    if (text.find("&#") == std::string_view::npos)
        return std::string_view::npos;
    auto skip_to = [text](std::size_t from, std::string_view end) {
        const std::size_t at = text.find(end, from);
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        // A plain loop: find_first_of would call memchr once for every byte.
        while (i < text.size() && text[i] != '<' && text[i] != '&')
            ++i;
        if (i == text.size())
            break;
        const std::string_view rest = text.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            i = skip_to(i + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            i = skip_to(i + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            i = skip_to(i + 2, "?>");
        } else if (rest.substr(0, 9) == "<!DOCTYPE") {
            int depth = 0;
            for (i += 9; i < text.size(); ++i) {
                if (text[i] == '[')
                    ++depth;
                else if (text[i] == ']')
                    --depth;
                else if (text[i] == '>' && depth <= 0)
                    break;
            }
        } else if (rest.substr(0, 2) == "&#") {
            std::size_t k = 2;
            const bool hexadecimal = k < rest.size() && rest[k] == 'x';
            if (hexadecimal)
                ++k;
            std::uint32_t value = 0;
            bool digits = false;
            for (; k < rest.size(); ++k) {
                const char c = rest[k];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hexadecimal && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hexadecimal && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                if (digit < 0)
                    break;
                digits = true;
                value = std::min<std::uint32_t>(
                    value * (hexadecimal ? 16 : 10) + static_cast<std::uint32_t>(digit), 0x7FFFFFFF);
            }
            if (digits && k < rest.size() && rest[k] == ';' && !xml_char_allowed(value))
                return i;
            i += 2;
        } else {
            ++i;
        }
    }
    return std::string_view::npos;
}

// Fails, with the place, when the document holds a reference to a character XML forbids.
Status check_references(const std::filesystem::path& path, std::string_view bytes) {
    std::string storage;
    const std::string_view units = ascii_units(bytes, storage);
    const std::size_t at = forbidden_reference(units);
    if (at == std::string_view::npos)
        return Status::success();
    const std::size_t end = units.find(';', at);
    return not_valid(path, units, at,
                     "the character reference " + shown_text(units.substr(at, end - at + 1), 16) +
                         " names no character a value can hold");
}

} // namespace

Status parse_xml(const std::filesystem::path& path, std::string_view bytes, pugi::xml_document& doc) {
    if (Status s = check_references(path, bytes); !s) {
        doc.reset();
        return s;
    }
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (result)
        return Status::success();
    const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0));
    return not_valid(path, bytes, offset, result.description());
}

namespace {

// Reads the file straight into a buffer that the document takes over and parses in place: no
// copies.
Status load_in_place(const std::filesystem::path& path, pugi::xml_document& doc) {
    {
        OpenedFile opened;
        if (Status s = open_regular_file(path, opened); !s)
            return s;
        if (opened.size > 0 && opened.size <= kMaxReadSize) {
            const auto bytes = static_cast<std::size_t>(opened.size);
            auto* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(bytes));
            const bool whole = buffer != nullptr && std::fread(buffer, 1, bytes, opened.file) == bytes &&
                               std::fgetc(opened.file) == EOF && !std::ferror(opened.file);
            if (whole && check_references(path, std::string_view(buffer, bytes))) {
                if (doc.load_buffer_inplace_own(buffer, bytes, kParseOptions, pugi::encoding_auto))
                    return Status::success();
                // The parse changed the buffer; read the file again for the error's place.
            } else if (buffer != nullptr) {
                pugi::get_memory_deallocation_function()(buffer);
            }
        }
    }
    std::string bytes;
    if (Status s = read_file(path, bytes); !s)
        return s;
    return parse_xml(path, bytes, doc);
}

// True when the file does not exist (the document is then emptied). When existence cannot be told,
// the file counts as present so that the load says why.
bool absent(const std::filesystem::path& path, pugi::xml_document& doc, bool& present) {
    std::error_code ec;
    present = std::filesystem::exists(path, ec) || ec;
    if (!present)
        doc.reset();
    return !present;
}

} // namespace

Status load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc) {
    return load_in_place(path, doc);
}

Status load_xml_file_if_present(const std::filesystem::path& path, pugi::xml_document& doc, bool& present) {
    if (absent(path, doc, present))
        return Status::success();
    return load_in_place(path, doc);
}

const char* xml_node_kind(const pugi::xml_node& node) {
    switch (node.type()) {
    case pugi::node_element:
        return "an element";
    case pugi::node_declaration:
        return "an XML declaration";
    case pugi::node_comment:
        return "a comment";
    case pugi::node_pi:
        return "a processing instruction";
    case pugi::node_doctype:
        return "a document type declaration";
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return "text";
    default:
        return "nothing";
    }
}

Result<pugi::xml_node> load_root_if_present(const std::filesystem::path& path, pugi::xml_document& doc) {
    bool present = false;
    if (Status s = load_xml_file_if_present(path, doc, present); !s)
        return s;
    const pugi::xml_node first = doc.first_child();
    if (!present || first.type() == pugi::node_element)
        return first;
    return Status::failure(damaged_file_sentence(path) + " It begins with " + xml_node_kind(first) +
                           " instead of its root element.");
}

Status xml_content_fault(const std::filesystem::path& path, const std::string& fault) {
    return Status::failure("The file \"" + shown_path(path) + "\" cannot be read: " + fault + ".");
}

namespace {
std::string version_comment_text() {
    return std::string("SW_VERSION = ") + kRunningVersion;
}
} // namespace

pugi::xml_node append_versioned_root(pugi::xml_document& doc, const char* name) {
    pugi::xml_node root = doc.append_child(name);
    doc.append_child(pugi::node_comment).set_value(version_comment_text().c_str());
    return root;
}

void append_version_comment(std::string& out) {
    out += "<!--";
    out += version_comment_text();
    out += "-->";
}

void append_xml_attribute(std::string& out, const char* name, const char* value) {
    out += ' ';
    out += name;
    out += "=\"";
    const char* plain = value;
    for (const char* p = value;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 32 && c != '&' && c != '<' && c != '"')
            continue;
        out.append(plain, static_cast<std::size_t>(p - plain));
        if (c == 0)
            break;
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            const char reference[] = {'&', '#', static_cast<char>('0' + c / 10),
                                      static_cast<char>('0' + c % 10), ';'};
            out.append(reference, sizeof reference);
        }
        plain = p + 1;
    }
    out += '"';
}

std::string xml_to_string(const pugi::xml_document& doc) {
    StringWriter writer;
    doc.save(writer, "", kFormatOptions, pugi::encoding_utf8);
    // pugixml writes a carriage return in element text as it is, and every reader turns it into a line
    // feed; a character reference keeps it. Attributes never hold a raw one, and the only comments this
    // program writes are fixed texts without one.
    if (writer.out.find('\r') == std::string::npos)
        return std::move(writer.out);
    std::string escaped;
    escaped.reserve(writer.out.size() + 32);
    for (char c : writer.out) {
        if (c == '\r')
            escaped += "&#13;";
        else
            escaped += c;
    }
    return escaped;
}

Status save_xml_file(const std::filesystem::path& path, const pugi::xml_document& doc) {
    return save_file_atomic(path, xml_to_string(doc));
}

std::vector<pugi::xml_node> list_rows(const pugi::xml_node& list) {
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node node = list.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_pcdata) {
            bool blank = true;
            for (const char* p = node.value(); *p && blank; ++p)
                blank = static_cast<unsigned char>(*p) <= ' ';
            if (blank)
                continue;
        }
        rows.push_back(node);
    }
    return rows;
}

std::optional<std::string> element_text(const pugi::xml_node& element) {
    if (!element)
        return std::nullopt;
    const pugi::xml_node first = element.first_child();
    if (!first)
        return std::string();
    if (first.next_sibling())
        return std::nullopt;
    if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)
        return std::nullopt;
    return std::string(first.value());
}

std::optional<std::string> child_text(const pugi::xml_node& parent, const char* name) {
    return element_text(parent.child(name));
}

} // namespace qx
