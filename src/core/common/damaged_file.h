#pragma once
// Reports of a configuration or settings file that cannot be used as it stands. Every one opens with
// the same sentence, so the user learns first which file it is and that it was not touched.
#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "common/result.h"

namespace qx {

// The file "PATH" is damaged and was left as it is.
std::string damaged_file_sentence(const std::filesystem::path& path);

// What kind of node `node` is, in words ("an XML declaration", "a comment", ...), for messages.
const char* xml_node_kind(const pugi::xml_node& node);

// A document whose first node is not its root element (an XML declaration or a comment put first by an
// XML editor) fails with damaged_file_sentence: the readers take the first node as the root, so such a
// file would read as empty and a later save would replace the user's values with the defaults.
Status require_root_first(const std::filesystem::path& path, const pugi::xml_document& doc);

} // namespace qx
