#pragma once
// XML files as this program reads and writes them: the document's first node is seen as it is
// (declaration and comments kept), and writing is raw: no declaration, no indentation, UTF-8.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "core/common/file_io.h"

namespace qx {

// Parses `bytes` into `doc`. On failure the error names `path`, the line and column and the fault.
Status parse_xml(const std::filesystem::path& path, std::string_view bytes, pugi::xml_document& doc);

// Reads and parses the file.
Status load_xml_file(const std::filesystem::path& path, pugi::xml_document& doc);

// Reads and parses a file that may not exist. An absent file is no fault: `doc` is left empty and
// `present` false. When existence cannot be told, the load is tried and its error says why.
Status load_xml_file_if_present(const std::filesystem::path& path, pugi::xml_document& doc, bool& present);

// Loads a configuration or settings file that may not exist and gives its root element, or the null
// node when the file does not exist (`doc` is then empty). A file that exists must parse and begin with
// its root element: the readers take the first node as the root, so a file opening with an XML
// declaration or a comment (as an XML editor may put first) would read as empty and a later save
// would replace the user's values with the defaults. Such a file fails with damaged_file_sentence.
Result<pugi::xml_node> load_root_if_present(const std::filesystem::path& path, pugi::xml_document& doc);

// The error for a file that parses but lacks what it must hold:
// The file "PATH" cannot be read: FAULT.
Status xml_content_fault(const std::filesystem::path& path, const std::string& fault);

// Starts a configuration file as this program writes it: the root element `name`, followed by the
// comment "SW_VERSION = 2.001". Returns the root.
pugi::xml_node append_versioned_root(pugi::xml_document& doc, const char* name);

// For a file written straight into a string rather than through a document, byte for byte as
// xml_to_string writes the same document: the comment that follows the root element, and an
// attribute (a space, `name`, then `value` up to its first NUL in double quotes, with &, <, " and
// control characters escaped).
void append_version_comment(std::string& out);
void append_xml_attribute(std::string& out, const char* name, const char* value);

// The document as this program writes it. A carriage return in element text is written as a character
// reference so that it reads back as itself.
std::string xml_to_string(const pugi::xml_document& doc);

// Writes the document through the atomic save.
Status save_xml_file(const std::filesystem::path& path, const pugi::xml_document& doc);

// The rows of a table's list element, in document order: every child node but the blanks between
// rows. Comments, processing instructions and other text count as rows too (and are no requests), so
// the windows, the check and the compiler number rows and count them alike.
std::vector<pugi::xml_node> list_rows(const pugi::xml_node& list);

// The text of a value element: empty element gives "", exactly one text or CDATA child gives its
// text; anything else (child elements, several nodes) gives nothing, as if the element were missing.
std::optional<std::string> element_text(const pugi::xml_node& element);

// The first child element named `name` of `parent` and its text, by element_text.
std::optional<std::string> child_text(const pugi::xml_node& parent, const char* name);

} // namespace qx
