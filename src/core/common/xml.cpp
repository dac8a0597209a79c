#include "common/xml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "common/damaged_file.h"
#include "shell/version.h"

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
    return "The file \"" + path_text(path) + "\" is damaged and was left as it is.";
}

Status parse_xml(const std::filesystem::path& path, std::string_view bytes, pugi::xml_document& doc) {
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_auto);
    if (result)
        return Status::success();
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)), bytes.size());
    const std::string_view before = bytes.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t column = last_newline == std::string_view::npos ? offset + 1 : offset - last_newline;
    return Status::failure(damaged_file_sentence(path) +
                           " It is not a valid XML document: " + result.description() + " at line " +
                           std::to_string(line) + ", column " + std::to_string(column) + ".");
}

namespace {

// Reads the file straight into a buffer that the document takes over and parses in place: no
// copies.
Status load_in_place(const std::filesystem::path& path, pugi::xml_document& doc) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > 0 && size < (std::uintmax_t{1} << 31)) {
        std::FILE* f = open_for_reading(path);
        if (f) {
            const auto bytes = static_cast<std::size_t>(size);
            auto* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(bytes));
            const bool whole = buffer != nullptr && std::fread(buffer, 1, bytes, f) == bytes &&
                               std::fgetc(f) == EOF && !std::ferror(f);
            std::fclose(f);
            if (whole) {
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

Status require_root_first(const std::filesystem::path& path, const pugi::xml_document& doc) {
    const pugi::xml_node first = doc.first_child();
    if (first.type() == pugi::node_element)
        return Status::success();
    return Status::failure(damaged_file_sentence(path) + " It begins with " + xml_node_kind(first) +
                           " instead of its root element.");
}

Status xml_content_fault(const std::filesystem::path& path, const std::string& fault) {
    return Status::failure("The file \"" + path_text(path) + "\" cannot be read: " + fault + ".");
}

pugi::xml_node append_versioned_root(pugi::xml_document& doc, const char* name) {
    pugi::xml_node root = doc.append_child(name);
    doc.append_child(pugi::node_comment).set_value((std::string("SW_VERSION = ") + kRunningVersion).c_str());
    return root;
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
