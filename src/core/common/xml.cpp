#include "common/xml.h"

#include <algorithm>

namespace qx {

namespace {

// Declarations, comments, processing instructions and the doctype are kept so that a reader sees the
// document's first node as it stands; a lone blank text stays a text.
constexpr unsigned parse_options =
    pugi::parse_full | pugi::parse_ws_pcdata_single;

constexpr unsigned format_options = pugi::format_raw | pugi::format_no_declaration;

struct string_writer final : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

} // namespace

Status parse_xml(const std::filesystem::path& path, std::string_view bytes, pugi::xml_document& doc) {
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), bytes.size(), parse_options, pugi::encoding_auto);
    if (result)
        return Status::success();
    const std::size_t offset =
        std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)), bytes.size());
    const std::string_view before = bytes.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t last_newline = before.rfind('\n');
    const std::size_t column = last_newline == std::string_view::npos ? offset + 1 : offset - last_newline;
    return Status::failure("The file \"" + path_text(path) + "\" is not a valid XML document: " +
                           result.description() + " at line " + std::to_string(line) + ", column " +
                           std::to_string(column) + ".");
}

Status load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc) {
    std::string bytes;
    if (Status s = read_file(path, bytes); !s)
        return s;
    return parse_xml(path, bytes, doc);
}

std::string xml_to_string(const pugi::xml_document& doc) {
    string_writer writer;
    doc.save(writer, "", format_options, pugi::encoding_utf8);
    return std::move(writer.out);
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
